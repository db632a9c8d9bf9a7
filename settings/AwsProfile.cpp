#include "settings/AwsProfile.h"

#include "settings/StorageNames.h"

#include <QDir>
#include <QFile>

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

// host[:port] and the scheme of an endpoint_url, by the storage dialog's rule for its endpoint
// field; the AWS tools take only an address with its scheme.
bool serverOf(const QString& address, QString& server, bool& https) {
    EnteredEndpoint endpoint;
    if (ParseEnteredEndpoint(address, endpoint).IsError() || !endpoint.https)
        return false;
    server = endpoint.server;
    https = *endpoint.https;
    return true;
}

CError readFile(const QString& path, AwsIni& ini) {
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
    ini = ReadAwsIni(QString::fromUtf8(file.readAll()));
    return error;
}

CError readBoth(const AwsFiles& files, AwsIni& credentials, AwsIni& config) {
    CError error = readFile(files.credentials, credentials);
    if (!error.IsError())
        error = readFile(files.config, config);
    return error;
}

// A section of the config file that was meant as a profile: the config file, unlike the credentials
// file, names one "[profile name]", and the AWS tools skip a bare "[name]" there as well. Names with a
// space ("sso-session x", "services x") and the tools' own sections are something else.
bool isBareProfileName(const QString& header) {
    static const QStringList ToolSections = {DefaultProfile, QStringLiteral("plugins"),
                                             QStringLiteral("preview")};
    return !header.isEmpty() && !header.contains(u' ') && !ToolSections.contains(header);
}

QStringList problemsOf(const QString& path, const AwsIni& ini) {
    QStringList lines;
    for (const AwsIniProblem& problem : ini.problems)
        lines << FormatText("%s, line %d: %s", path, problem.line, problem.text);
    return lines;
}

QStringList bareProfilesOf(const QString& path, const AwsIni& config) {
    QStringList lines;
    for (auto header = config.headerLines.begin(); header != config.headerLines.end(); ++header)
        if (isBareProfileName(header.key()))
            lines << FormatText("%s, line %d: [%s] is no profile in the config file, which names it "
                                "[profile %s]; it is skipped.",
                                path, header.value(), header.key(), header.key());
    return lines;
}

QString expandHome(const QString& path) {
    if (path == u"~" || path.startsWith(QStringLiteral("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

} // namespace

AwsIni ReadAwsIni(const QString& text) {
    AwsIni ini;
    QMap<QString, QString>* section = nullptr;
    QString sectionName;
    bool seenHeader = false;
    QStringList malformed; // sections with a line that is not "key = value"
    QString key;           // the last key at the section's level
    qsizetype keyIndent = 0;
    bool nested = false; // the last key has no value: the lines under it are its sub-keys
    int number = 0;
    for (QString line : text.split(u'\n')) {
        ++number;
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#') || trimmed.startsWith(u';'))
            continue;
        const qsizetype indent = indentOf(line);
        const bool continues = section && !key.isEmpty() && indent > keyIndent;
        if (!continues && trimmed.startsWith(u'[')) {
            seenHeader = true;
            section = nullptr;
            key.clear();
            if (!trimmed.endsWith(u']')) {
                ini.problems.append({number, FormatText("the header \"%s\" has no closing \"]\"; the lines "
                                                        "under it are skipped.",
                                                        trimmed)});
                continue;
            }
            sectionName = trimmed.mid(1, trimmed.size() - 2).simplified();
            section = &ini.sections[sectionName];
            if (!ini.headerLines.contains(sectionName))
                ini.headerLines.insert(sectionName, number);
            continue;
        }
        if (!section) {
            // Lines under a broken header went with it; the line itself is not quoted, as it may be a key.
            if (!seenHeader)
                ini.problems.append({number, QStringLiteral("a line before the first [section] belongs to no "
                                                            "profile; it is skipped.")});
            continue;
        }
        if (continues && !nested)
            continue; // a continued value, which no setting here uses
        const qsizetype equals = trimmed.indexOf(u'=');
        const qsizetype colon = trimmed.indexOf(u':');
        const qsizetype split = equals < 0 ? colon : colon < 0 ? equals : std::min(equals, colon);
        if (split <= 0) {
            ini.problems.append({number, FormatText("a line that is not \"key = value\"; the section [%s] is "
                                                    "skipped.",
                                                    sectionName)});
            malformed << sectionName;
            continue;
        }
        const QString name = trimmed.left(split).trimmed().toLower();
        const QString value = trimmed.mid(split + 1).trimmed();
        if (continues) {
            section->insert(key + u'.' + name, value);
            continue;
        }
        key = name;
        keyIndent = indent;
        nested = value.isEmpty();
        section->insert(name, value);
    }
    for (const QString& name : malformed)
        ini.sections.remove(name);
    return ini;
}

AwsSections ParseAwsIni(const QString& text) {
    return ReadAwsIni(text).sections;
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

CError AwsFiles::ProfileNames(QStringList& names, QStringList* skipped) const {
    AwsIni fromCredentials, fromConfig;
    CError error = readBoth(*this, fromCredentials, fromConfig);
    if (error.IsError())
        return error;
    const QStringList problems = problemsOf(credentials, fromCredentials) + problemsOf(config, fromConfig) +
                                 bareProfilesOf(config, fromConfig);
    names = AwsProfileNamesIn(fromCredentials.sections, fromConfig.sections);
    if (names.isEmpty()) {
        error.SetError();
        if (!problems.isEmpty())
            error.AddText(problems.join(QStringLiteral("\r\n")));
        error.AddFormat("No AWS profile was found in %s or %s.", credentials, config);
    } else if (skipped) {
        *skipped = problems;
    }
    return error;
}

CError AwsFiles::ReadProfile(const QString& name, AwsProfile& profile) const {
    AwsIni fromCredentials, fromConfig;
    CError error = readBoth(*this, fromCredentials, fromConfig);
    if (!error.IsError())
        error =
            AwsProfileIn(fromCredentials.sections, fromConfig.sections, name, profile, credentials, config);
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
