#include "settings/AwsProfile.h"

#include "settings/StorageNames.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <algorithm>

namespace {

const QString ProfilePrefix = QStringLiteral("profile ");
const QString DefaultProfile = QStringLiteral("default");

qsizetype indentOf(const QString& line) {
    qsizetype indent = 0;
    while (indent < line.size() && line.at(indent).isSpace())
        ++indent;
    return indent;
}

// The config file names a profile "[profile name]", except the default one, which may also stand
// as "[default]".
const QMap<QString, QString>* configSection(const AwsSections& config, const QString& name) {
    auto found = config.find(ProfilePrefix + name);
    if (found == config.end() && name == DefaultProfile)
        found = config.find(DefaultProfile);
    return found == config.end() ? nullptr : &found.value();
}

// host[:port] and the scheme of an endpoint address; the port only when it is not the scheme's own.
bool serverOf(const QString& address, QString& server, bool& https) {
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const QString path = url.path();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty() ||
        !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment() || (!path.isEmpty() && path != u"/"))
        return false;
    https = scheme == u"https";
    server = url.host();
    const int port = url.port();
    if (port != -1 && port != (https ? 443 : 80))
        server += u':' + QString::number(port);
    return IsEndpoint(server);
}

CError readSections(const QString& path, AwsSections& sections) {
    CError error;
    QFile file(path);
    if (!file.exists())
        return error;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error.SetError();
        error.AddSystemText(file.errorString());
        error.AddFormat("Cannot read %s.", path);
        return error;
    }
    sections = ParseAwsIni(QString::fromUtf8(file.readAll()));
    return error;
}

CError readBoth(const AwsFiles& files, AwsSections& credentials, AwsSections& config) {
    CError error = readSections(files.credentials, credentials);
    if (!error.IsError())
        error = readSections(files.config, config);
    return error;
}

QString expandHome(const QString& path) {
    if (path == u"~" || path.startsWith(QStringLiteral("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

} // namespace

AwsSections ParseAwsIni(const QString& text) {
    AwsSections sections;
    QMap<QString, QString>* section = nullptr;
    QString key; // the last key at the section's level
    qsizetype keyIndent = 0;
    bool nested = false; // the last key has no value: the lines under it are its sub-keys
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#') || trimmed.startsWith(u';'))
            continue;
        const qsizetype indent = indentOf(line);
        const bool continues = section && !key.isEmpty() && indent > keyIndent;
        if (!continues && trimmed.startsWith(u'[')) {
            section = nullptr;
            key.clear();
            if (trimmed.endsWith(u']'))
                section = &sections[trimmed.mid(1, trimmed.size() - 2).simplified()];
            continue;
        }
        if (!section)
            continue; // lines before the first header belong to no profile
        const qsizetype equals = trimmed.indexOf(u'=');
        const qsizetype colon = trimmed.indexOf(u':');
        const qsizetype split = equals < 0 ? colon : colon < 0 ? equals : std::min(equals, colon);
        if (split <= 0)
            continue;
        const QString name = trimmed.left(split).trimmed().toLower();
        const QString value = trimmed.mid(split + 1).trimmed();
        if (continues) {
            if (nested)
                section->insert(key + u'.' + name, value);
            continue;
        }
        key = name;
        keyIndent = indent;
        nested = value.isEmpty();
        section->insert(name, value);
    }
    return sections;
}

QStringList AwsProfileNamesIn(const AwsSections& credentials, const AwsSections& config) {
    QStringList names = credentials.keys();
    for (const QString& header : config.keys()) {
        if (header == DefaultProfile)
            names << header;
        else if (header.startsWith(ProfilePrefix))
            names << header.mid(ProfilePrefix.size());
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

CError AwsProfileIn(const AwsSections& credentials, const AwsSections& config, const QString& name,
                    AwsProfile& profile, const QString& credentialsName, const QString& configName) {
    CError error;
    const auto keys = credentials.find(name);
    const QMap<QString, QString>* options = configSection(config, name);
    if (keys == credentials.end() && !options) {
        error.SetError();
        error.AddFormat("The AWS profile \"%s\" is neither in %s nor in %s.", name, credentialsName,
                        configName);
        return error;
    }
    const QMap<QString, QString> none;
    const QMap<QString, QString>& fromKeys = keys == credentials.end() ? none : keys.value();
    const QMap<QString, QString>& fromConfig = options ? *options : none;
    // Keys in the credentials file win over keys in the config file, as with the AWS tools.
    auto value = [&](const char* key) {
        const QString k = QString::fromUtf8(key);
        return fromKeys.value(k, fromConfig.value(k));
    };

    AwsProfile read;
    read.accessKeyId = value("aws_access_key_id");
    read.secretAccessKey = value("aws_secret_access_key");
    read.region = fromConfig.value(QStringLiteral("region"));
    const QString endpoint =
        fromConfig.value(QStringLiteral("s3.endpoint_url"), fromConfig.value(QStringLiteral("endpoint_url")));
    if (!endpoint.isEmpty() && !serverOf(endpoint, read.server, read.https)) {
        error.SetError();
        error.AddFormat("The endpoint_url of the AWS profile \"%s\" is not an http or https address of a "
                        "host with an optional port: %s",
                        name, endpoint);
        return error;
    }
    const QString style = fromConfig.value(QStringLiteral("s3.addressing_style")).toLower();
    if (style == u"path")
        read.pathStyle = true;
    else if (style == u"virtual")
        read.pathStyle = false;
    profile = read;
    return error;
}

AwsFiles AwsFiles::FromEnvironment() {
    auto fileOf = [](const char* variable, const char* fallback) {
        const QString set = qEnvironmentVariable(variable);
        return expandHome(set.isEmpty() ? QString::fromUtf8(fallback) : set);
    };
    return {fileOf("AWS_SHARED_CREDENTIALS_FILE", "~/.aws/credentials"),
            fileOf("AWS_CONFIG_FILE", "~/.aws/config")};
}

CError AwsFiles::ProfileNames(QStringList& names) const {
    AwsSections fromCredentials, fromConfig;
    CError error = readBoth(*this, fromCredentials, fromConfig);
    if (error.IsError())
        return error;
    names = AwsProfileNamesIn(fromCredentials, fromConfig);
    if (names.isEmpty()) {
        error.SetError();
        error.AddFormat("No AWS profile was found in %s or %s.", credentials, config);
    }
    return error;
}

CError AwsFiles::ReadProfile(const QString& name, AwsProfile& profile) const {
    AwsSections fromCredentials, fromConfig;
    CError error = readBoth(*this, fromCredentials, fromConfig);
    if (!error.IsError())
        error = AwsProfileIn(fromCredentials, fromConfig, name, profile, credentials, config);
    return error;
}

void ImportAwsProfile(const AwsProfile& profile, StorageForm& form) {
    StorageAccount& account = form.account;
    if (!profile.accessKeyId.isEmpty())
        account.accessKey = profile.accessKeyId;
    if (!profile.secretAccessKey.isEmpty())
        form.secretKey = profile.secretAccessKey;
    if (!profile.region.isEmpty())
        account.options.region = profile.region;
    if (!profile.server.isEmpty()) {
        account.server = profile.server;
        account.options.https = profile.https;
    }
    if (profile.pathStyle)
        account.options.pathStyle = *profile.pathStyle;
}
