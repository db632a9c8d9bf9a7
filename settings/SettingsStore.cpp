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
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace {
const QString SecretKeyName = QStringLiteral("m_secret_key");

QString reversed(QString text) {
    std::reverse(text.begin(), text.end());
    return text;
}

// A number that takes only some values, stored as its decimal text.
struct ChoiceField {
    int* field;
    std::span<const int> choices;
};

// A field of the account: a text, a switch stored as "1" or "0" (read as QSettings' "true" and
// "false" too), or a choice.
using AccountField = std::variant<QString*, bool*, ChoiceField>;

struct AccountValue {
    const char* name;
    AccountField field;
    // One of the newer options: stored only while the store holds the options at all, and an
    // emptied one is blanked instead of left as it was, so that it reads as derived again.
    bool option = false;
};

// The storage account by its stored names, the one list that loading and saving walk. A value that
// the store does not hold, holds empty or holds as none of the field's values keeps the account's
// default: the behaviour of a store from before it.
std::array<AccountValue, 9> accountValues(StorageAccount& a) {
    return {{
        {"m_upload_server", &a.server},
        {"m_bucket", &a.bucket},
        {"m_access_key", &a.accessKey},
        {"m_region", &a.options.region, true},
        {"m_signature", ChoiceField{&a.options.signature, SignatureVersions}, true},
        {"m_https", &a.options.https, true},
        {"m_path_style", &a.options.pathStyle, true},
        {"m_public_acl", &a.options.publicAcl, true},
        {"m_public_url_base", &a.publicUrlBase, true},
    }};
}

QString storedText(const AccountField& field) {
    if (const auto* text = std::get_if<QString*>(&field))
        return **text;
    if (const auto* on = std::get_if<bool*>(&field))
        return **on ? QStringLiteral("1") : QStringLiteral("0");
    return QString::number(*std::get<ChoiceField>(field).field);
}

std::optional<bool> switchOf(const QString& text) {
    if (text == u"1" || text.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (text == u"0" || text.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

// Takes a stored text into the field; false when the text is none of the field's forms, which
// leaves the field as it was.
bool takeStoredText(const AccountField& field, const QString& text) {
    if (const auto* value = std::get_if<QString*>(&field)) {
        **value = text;
        return true;
    }
    if (const auto* on = std::get_if<bool*>(&field)) {
        const std::optional<bool> stored = switchOf(text);
        if (stored)
            **on = *stored;
        return stored.has_value();
    }
    const ChoiceField& choice = std::get<ChoiceField>(field);
    for (const int value : choice.choices)
        if (text == QString::number(value)) {
            *choice.field = value;
            return true;
        }
    return false;
}

// The line that says which stored value was not understood, and what is used instead.
QString notUnderstoodLine(const char* name, const QString& text, const AccountField& field) {
    if (std::holds_alternative<bool*>(field))
        return FormatText("%s=%s: a switch is 1 or 0 (true or false); %s is used.", name, text,
                          storedText(field));
    QStringList choices;
    for (const int value : std::get<ChoiceField>(field).choices)
        choices.append(QString::number(value));
    return FormatText("%s=%s: it is %s; %s is used.", name, text, choices.join(QStringLiteral(" or ")),
                      storedText(field));
}

// What the program makes of a stored text of the account's value at index, as the text it would
// store: a switch or choice that is not understood stands for the account's default.
QString accountValueReadAs(std::size_t index, const QString& text) {
    StorageAccount fresh;
    const AccountField field = accountValues(fresh)[index].field;
    takeStoredText(field, text);
    return storedText(field);
}

struct NumberValue {
    int fallback;
    int min;
    int max;
};
constexpr NumberValue JpegQualityValue{defaults::JpegQuality, limits::MinJpegQuality, limits::MaxJpegQuality};
constexpr NumberValue MaxImageSizeValue{defaults::MaxImageSize, limits::MinImageSize, limits::MaxImageSize};

// A stored number: its leading decimal brought into the range the dialog takes, which Convert
// relies on; the default when the store holds none.
int storedNumber(const QString& text, const NumberValue& value) {
    if (text.isEmpty())
        return value.fallback;
    return std::clamp(LeadingNumber(text), value.min, value.max);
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
        const SecretLookup lookup = m_secrets->ReadSecret(name);
        CError error;
        if (lookup.secret.isEmpty()) {
            error.SetError();
            error.AddText(lookup.problem);
        } else {
            text = lookup.secret;
        }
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

void SettingsStore::ReadSecretKey() {
    const SecretLookup lookup = m_secrets->ReadSecret(SecretKeyName);
    m_settings->m_secret_key = lookup.secret;
    m_settings->m_secret_problem = lookup.problem;
}

bool SettingsStore::readValue(const QString& keyPath, const char* name, QString& text) {
    QString value;
    if (ReadRegistryString(keyPath, QString::fromUtf8(name), value).IsError() || value.isEmpty())
        return false;
    text = value;
    return true;
}

QString SettingsStore::readText(const char* name) {
    QString text;
    readValue(RegistryRoot, name, text);
    return text;
}

CError SettingsStore::LoadSettings() {
    Settings& s = *m_settings;
    s = Settings{};

    if (!readValue(RegistryRoot, "m_convert_folder", s.m_convert_folder))
        s.m_convert_folder = DefaultConvertFolder();
    CError folderError = PrepareConvertFolder(s.m_convert_folder);

    // Values edited by hand that the program cannot take as written; it says so once, here.
    m_not_understood.clear();
    StorageAccount& account = s.m_account;
    for (const AccountValue& value : accountValues(account)) {
        QString text;
        if (!readValue(RegistryRoot, value.name, text))
            continue;
        if (!takeStoredText(value.field, text))
            m_not_understood.append(notUnderstoodLine(value.name, text, value.field));
        account.optionsStored = account.optionsStored || value.option;
    }
    s.m_jpeg_quality = storedNumber(readText("m_jpeg_quality"), JpegQualityValue);
    const QString maxImageSize = readText("m_max_image_size");
    s.m_max_image_size = storedNumber(maxImageSize, MaxImageSizeValue);
    // Every picture would be fitted into nothing; a size above the largest only costs time.
    if (!maxImageSize.isEmpty() && LeadingNumber(maxImageSize) < limits::MinImageSize)
        m_not_understood.append(FormatText("m_max_image_size=%s: the smallest size is %d, which is used.",
                                           maxImageSize, limits::MinImageSize));
    ReadSecretKey();

    s.m_acl = QString::fromUtf8(defaults::Acl);
    s.m_version_url = DefaultVersionUrl();
    s.m_version = QString::fromUtf8(defaults::Version);

    readValue(RegistryRoot, "m_message", s.m_message);
    readValue(RegistryRoot, "m_home_url", s.m_home_url);
    readValue(RegistryRoot, "m_download_url", s.m_download_url);
    readValue(RegistryRoot, "m_help_url", s.m_help_url);

    QString storedUserId;
    s.m_user_id = readValue(MakerRegistryRoot, "i", storedUserId) ? reversed(storedUserId) : NewUserId();
    // A bad name stays as stored, so that the user sees what to correct; no upload uses it.
    const CError namesError = CheckStorageNames(account.server, account.bucket);
    if (namesError.IsError()) {
        folderError.SetError();
        folderError.AddText(namesError.GetText());
    }
    if (const CError notUnderstood = NotUnderstood(); notUnderstood.IsError()) {
        folderError.SetError();
        folderError.AddText(notUnderstood.GetText());
    }
    return folderError;
}

CError SettingsStore::NotUnderstood() const {
    if (m_not_understood.isEmpty())
        return {};
    CError error = ErrorWithText(m_not_understood.join(QStringLiteral("\r\n")));
    error.AddFormat("Not understood in the settings file %s, and left as written there:",
                    m_store->Location(RegistryRoot));
    return error;
}

CError SettingsStore::SaveSettings() {
    const Settings& s = *m_settings;
    struct Stored {
        const char* name;
        QString text;
        bool option = false;
        // What the program makes of a stored text, as the text it would store; where that is the
        // field's text already, the value stays as written, by hand perhaps. Only switches, choices
        // and numbers have one: a text reads as itself.
        std::function<QString(const QString&)> readAs = nullptr;
    };
    std::vector<Stored> values = {{"m_convert_folder", s.m_convert_folder}};
    StorageAccount account = s.m_account;
    const auto accountList = accountValues(account);
    for (std::size_t i = 0; i < accountList.size(); ++i) {
        const AccountValue& value = accountList[i];
        // A store from before the options gains none; one that holds them gets every one explicitly.
        if (value.option && !account.optionsStored)
            continue;
        std::function<QString(const QString&)> readAs = nullptr;
        if (!std::holds_alternative<QString*>(value.field))
            readAs = [i](const QString& text) { return accountValueReadAs(i, text); };
        values.push_back({value.name, storedText(value.field), value.option, readAs});
    }
    const auto numberReadAs = [](NumberValue number) {
        return [number](const QString& text) { return FormatText("%d", storedNumber(text, number)); };
    };
    values.insert(values.end(), {
                                    {"m_secret_key", s.m_secret_key},
                                    {"m_acl", s.m_acl},
                                    {"m_jpeg_quality", FormatText("%d", s.m_jpeg_quality), false,
                                     numberReadAs(JpegQualityValue)},
                                    {"m_max_image_size", FormatText("%d", s.m_max_image_size), false,
                                     numberReadAs(MaxImageSizeValue)},
                                    {"m_version_url", s.m_version_url},
                                    {"m_version", s.m_version},
                                    {"m_message", s.m_message},
                                    {"m_download_url", s.m_download_url},
                                    {"m_home_url", s.m_home_url},
                                    {"m_help_url", s.m_help_url},
                                });

    CError error;
    for (const auto& [name, text, option, readAs] : values) {
        if (error.IsError())
            break;
        const QString key = QString::fromUtf8(name);
        if (readAs && storedAs(key, readAs) == text)
            continue;
        if (!text.isEmpty()) {
            error = WriteRegistryString(RegistryRoot, key, text);
            continue;
        }
        // An empty field leaves the stored value as it was; but an emptied option goes back to being
        // derived: a stored value is blanked, which reads as absent. One never stored stays absent.
        QString stored;
        if (option && !m_store->ReadRegistryString(RegistryRoot, key, stored).IsError() && !stored.isEmpty())
            error = WriteRegistryString(RegistryRoot, key, QString());
    }
    if (!error.IsError() && !s.m_user_id.isEmpty())
        error = WriteRegistryString(MakerRegistryRoot, QStringLiteral("i"), reversed(s.m_user_id));
    if (error.IsError())
        error.AddText(QStringLiteral("Save config error"));
    return error;
}

QString SettingsStore::storedAs(const QString& name, const std::function<QString(const QString&)>& readAs) {
    QString stored;
    if (m_store->ReadRegistryString(RegistryRoot, name, stored).IsError() || stored.isEmpty())
        return {}; // nothing to keep: the value is written
    return readAs(stored);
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
