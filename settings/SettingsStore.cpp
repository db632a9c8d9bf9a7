#include "settings/SettingsStore.h"

#include "base/AppStrings.h"
#include "base/Folders.h"
#include "base/Guid.h"
#include "settings/StorageNames.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <limits>

namespace {
const QString SecretKeyName = QStringLiteral("m_secret_key");

QString reversed(QString text) {
    std::reverse(text.begin(), text.end());
    return text;
}

// The newer storage options by their stored names; each is written only once it has a value.
template <typename Record> auto storageOptions(Record& s) {
    return std::array<std::pair<const char*, decltype(&s.m_region)>, 6>{
        {{"m_region", &s.m_region},
         {"m_signature", &s.m_signature},
         {"m_https", &s.m_https},
         {"m_path_style", &s.m_path_style},
         {"m_public_acl", &s.m_public_acl},
         {"m_public_url_base", &s.m_public_url_base}}};
}

} // namespace

QString DefaultVersionUrl() {
    return QStringLiteral(GLINTPOST_VERSION_URL);
}

QString DefaultConvertFolder() {
    // Per user: a shared temporary folder let another user plant links or read the pictures.
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u'/' + AppName +
           QStringLiteral("/convert/");
}

namespace {

// The folder that once was every user's default, and that stores from then may still name.
QString SharedTemporaryFolder() {
    QString temp = QDir::tempPath();
    if (!temp.endsWith(u'/'))
        temp += u'/';
    return temp + AppName + u'/';
}

} // namespace

CError PrepareConvertFolder(QString& folder) {
    if (folder.isEmpty())
        return {};
    const bool ownFolder = folder == DefaultConvertFolder() || folder == SharedTemporaryFolder();
    if (!QFileInfo::exists(folder))
        return MakeConvertFolder(folder);
    CError error = CheckPrivateFolder(folder, ownFolder);
    if (!error.IsError() || folder == DefaultConvertFolder())
        return error;
    // Another user's folder is never used: pictures go to the user's own default instead.
    const QString fallback = DefaultConvertFolder();
    CError fallbackError = MakeConvertFolder(fallback);
    if (!fallbackError.IsError())
        fallbackError = CheckPrivateFolder(fallback, true);
    if (fallbackError.IsError())
        return fallbackError;
    error.AddFormat("The convert folder %s cannot be used; %s is used instead.", folder, fallback);
    folder = fallback;
    return error;
}

int LeadingNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        negative = text.at(i++) == u'-';
    long long value = 0;
    constexpr long long limit = std::numeric_limits<int>::max();
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i)
        value = std::min(value * 10 + (text.at(i).unicode() - u'0'), limit + 1);
    if (negative)
        return static_cast<int>(-value);
    return static_cast<int>(std::min(value, limit));
}

SettingsStore::SettingsStore(Settings* settings, std::unique_ptr<RegistryStore> store,
                             std::unique_ptr<SecretStore> secrets)
    : m_settings(settings), m_store(store ? std::move(store) : std::make_unique<IniRegistryStore>()),
      m_secrets(secrets ? std::move(secrets) : std::make_unique<KeyringSecretStore>()) {}

CError SettingsStore::ReadRegistryString(const QString& keyPath, const QString& name, QString& text) {
    if (keyPath == RegistryRoot && name == SecretKeyName) {
        const QString secret = m_secrets->ReadSecret(name);
        CError error;
        if (secret.isEmpty())
            error.SetError();
        else
            text = secret;
        return error;
    }
    return m_store->ReadRegistryString(keyPath, name, text);
}

CError SettingsStore::WriteRegistryString(const QString& keyPath, const QString& name, const QString& text) {
    if (keyPath == RegistryRoot && name == SecretKeyName) {
        CError error;
        QString keyringText;
        if (!m_secrets->WriteSecret(name, text, keyringText)) {
            error.SetError();
            error.AddSystemText(keyringText);
            error.AddText(QStringLiteral("Set registry value error."));
        }
        return error;
    }
    return m_store->WriteRegistryString(keyPath, name, text);
}

bool SettingsStore::readValue(const QString& keyPath, const char* name, QString& text, CError& error) {
    QString value;
    error = ReadRegistryString(keyPath, QString::fromUtf8(name), value);
    if (error.IsError() || value.isEmpty())
        return false;
    text = value;
    return true;
}

bool SettingsStore::readNumber(const char* name, int& number, CError& error) {
    QString text;
    if (!readValue(RegistryRoot, name, text, error))
        return false;
    number = LeadingNumber(text);
    return true;
}

CError SettingsStore::LoadSettings() {
    CError error;
    Settings& s = *m_settings;
    s = Settings{};

    if (!readValue(RegistryRoot, "m_convert_folder", s.m_convert_folder, error))
        s.m_convert_folder = DefaultConvertFolder();
    CError folderError = PrepareConvertFolder(s.m_convert_folder);

    if (!readValue(RegistryRoot, "m_upload_server", s.m_upload_server, error))
        s.m_upload_server = QString::fromUtf8(defaults::UploadServer);
    if (!readNumber("m_jpeg_quality", s.m_jpeg_quality, error))
        s.m_jpeg_quality = defaults::JpegQuality;
    if (!readNumber("m_max_image_size", s.m_max_image_size, error))
        s.m_max_image_size = defaults::MaxImageSize;
    // A value edited by hand is brought into the ranges the dialog takes, which Convert relies on.
    s.m_jpeg_quality = std::clamp(s.m_jpeg_quality, limits::MinJpegQuality, limits::MaxJpegQuality);
    s.m_max_image_size = std::clamp(s.m_max_image_size, limits::MinImageSize, limits::MaxImageSize);
    if (!readValue(RegistryRoot, "m_bucket", s.m_bucket, error)) {
        s.m_bucket = QString::fromUtf8(defaults::Bucket);
        error.ClearText();
        error.SetOk();
    }
    readValue(RegistryRoot, "m_access_key", s.m_access_key, error);
    readValue(RegistryRoot, "m_secret_key", s.m_secret_key, error);

    s.m_acl = QString::fromUtf8(defaults::Acl);
    s.m_version_url = DefaultVersionUrl();
    s.m_version = QString::fromUtf8(defaults::Version);

    readValue(RegistryRoot, "m_message", s.m_message, error);
    readValue(RegistryRoot, "m_home_url", s.m_home_url, error);
    readValue(RegistryRoot, "m_download_url", s.m_download_url, error);
    readValue(RegistryRoot, "m_help_url", s.m_help_url, error);
    for (const auto& [name, value] : storageOptions(s))
        readValue(RegistryRoot, name, *value, error);

    QString storedUserId;
    if (readValue(MakerRegistryRoot, "i", storedUserId, error)) {
        s.m_user_id = reversed(storedUserId);
    } else {
        error.ClearText();
        error.SetOk();
        s.m_user_id = NewUserId();
    }
    // A bad name stays as stored, so that the user sees what to correct; no upload uses it.
    const CError namesError = CheckStorageNames(s.m_upload_server, s.m_bucket);
    if (namesError.IsError()) {
        folderError.SetError();
        folderError.AddText(namesError.GetText());
    }
    return folderError;
}

CError SettingsStore::SaveSettings() {
    const Settings& s = *m_settings;
    const QString quality = FormatText("%d", s.m_jpeg_quality);
    const QString maxSize = FormatText("%d", s.m_max_image_size);
    const std::pair<const char*, const QString*> values[] = {
        {"m_convert_folder", &s.m_convert_folder},
        {"m_upload_server", &s.m_upload_server},
        {"m_bucket", &s.m_bucket},
        {"m_access_key", &s.m_access_key},
        {"m_secret_key", &s.m_secret_key},
        {"m_acl", &s.m_acl},
        {"m_jpeg_quality", &quality},
        {"m_max_image_size", &maxSize},
        {"m_version_url", &s.m_version_url},
        {"m_version", &s.m_version},
        {"m_message", &s.m_message},
        {"m_download_url", &s.m_download_url},
        {"m_home_url", &s.m_home_url},
        {"m_help_url", &s.m_help_url},
    };

    CError error;
    auto write = [&](const char* name, const QString& text) {
        if (error.IsError() || text.isEmpty())
            return; // an empty field leaves the stored value as it was
        error = WriteRegistryString(RegistryRoot, QString::fromUtf8(name), text);
    };
    for (const auto& [name, text] : values)
        write(name, *text);
    for (const auto& [name, text] : storageOptions(s)) {
        write(name, *text);
        // An emptied option goes back to being derived: a stored value is blanked, which reads as
        // absent, instead of being left as it was. One never stored stays absent.
        QString stored;
        const QString key = QString::fromUtf8(name);
        if (!error.IsError() && text->isEmpty() &&
            !m_store->ReadRegistryString(RegistryRoot, key, stored).IsError() && !stored.isEmpty())
            error = WriteRegistryString(RegistryRoot, key, QString());
    }
    if (!error.IsError() && !s.m_user_id.isEmpty())
        error = WriteRegistryString(MakerRegistryRoot, QStringLiteral("i"), reversed(s.m_user_id));
    if (error.IsError())
        error.AddText(QStringLiteral("Save config error"));
    return error;
}

namespace {
const QString WindowGeometryName = QStringLiteral("m_window_geometry");
} // namespace

std::optional<QRect> SettingsStore::LoadWindowGeometry() {
    QString text;
    if (m_store->ReadRegistryString(RegistryRoot, WindowGeometryName, text).IsError())
        return std::nullopt; // never saved, or unreadable: the window takes its first-run place
    return ParseWindowGeometry(text);
}

CError SettingsStore::SaveWindowGeometry(const QRect& geometry) {
    CError error = WriteRegistryString(RegistryRoot, WindowGeometryName, FormatWindowGeometry(geometry));
    if (error.IsError())
        error.AddText(QStringLiteral("Save config error"));
    return error;
}

QString FormatWindowGeometry(const QRect& geometry) {
    return FormatText("%d,%d,%d,%d", geometry.x(), geometry.y(), geometry.width(), geometry.height());
}

std::optional<QRect> ParseWindowGeometry(const QString& text) {
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (numbers[2] <= 0 || numbers[3] <= 0)
        return std::nullopt;
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

QString SettingsStore::NewUserId() {
    // A GUID's first three fields.
    return NewGuidHex().left(16);
}
