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
#include <optional>
#include <span>
#include <variant>

namespace {
constexpr char SecretKeyName[] = "m_secret_key";

QString reversed(QString text) {
    std::reverse(text.begin(), text.end());
    return text;
}

// The kinds of stored value. Each is stored as a text under RegistryRoot unless it says otherwise;
// a value that the store does not hold, or holds empty, keeps the record's default unless the kind
// says what it takes instead.

// A text, taken as stored. missing gives the value for a store without it, where the record's
// default (empty) is not the one.
struct TextField {
    QString* field;
    QString (*missing)() = nullptr;
};
// Written for whoever reads the file, never read: loading sets it to fixed() whatever is stored.
struct FixedField {
    QString* field;
    QString (*fixed)();
};
// Stored as "1" or "0"; read as QSettings' "true" and "false" too, in any case.
struct SwitchField {
    bool* field;
};
// A number that takes only some values, stored as its decimal text.
struct ChoiceField {
    int* field;
    std::span<const int> choices;
};
// A number stored as decimal text and read as its leading decimal, brought into the range the
// dialog takes, which Convert relies on; the fallback for a store without it. belowMinimum, where
// there is one, is what loading says of a stored number under min.
struct NumberField {
    int* field;
    int fallback;
    int min;
    int max;
    const char* belowMinimum = nullptr;
};
// The account's secret key: in the keyring, never in the file.
struct SecretField {
    QString* field;
};
// The user id: under MakerRegistryRoot, its characters in reverse order; a new one where the store
// holds none.
struct UserIdField {
    QString* field;
};

using StoredField =
    std::variant<TextField, FixedField, SwitchField, ChoiceField, NumberField, SecretField, UserIdField>;

} // namespace

struct StoredValue {
    const char* name;
    StoredField field;
    // One of the account's newer options: stored only while the store holds the options at all, and
    // an emptied one is blanked instead of left as it was, so that it reads as derived again.
    bool option = false;
};

namespace {

QString fixedAcl() {
    return QString::fromUtf8(defaults::Acl);
}

QString fixedVersion() {
    return QString::fromUtf8(defaults::Version);
}

// Every stored value of the record by its stored name, the one list that loading and saving walk,
// in the order in which they are written.
auto storedValues(Settings& s) {
    StorageAccount& a = s.m_account;
    return std::to_array<StoredValue>({
        {"m_convert_folder", TextField{&s.m_convert_folder, DefaultConvertFolder}},
        {"m_upload_server", TextField{&a.server}},
        {"m_bucket", TextField{&a.bucket}},
        {"m_access_key", TextField{&a.accessKey}},
        {"m_region", TextField{&a.options.region}, true},
        {"m_signature", ChoiceField{&a.options.signature, SignatureVersions}, true},
        {"m_https", SwitchField{&a.options.https}, true},
        {"m_path_style", SwitchField{&a.options.pathStyle}, true},
        {"m_public_acl", SwitchField{&a.options.publicAcl}, true},
        {"m_public_url_base", TextField{&a.publicUrlBase}, true},
        {SecretKeyName, SecretField{&s.m_secret_key}},
        {"m_acl", FixedField{&s.m_acl, fixedAcl}},
        {"m_jpeg_quality", NumberField{&s.m_jpeg_quality, defaults::JpegQuality, limits::MinJpegQuality,
                                       limits::MaxJpegQuality}},
        // Every picture would be fitted into nothing; a size above the largest only costs time.
        {"m_max_image_size", NumberField{&s.m_max_image_size, defaults::MaxImageSize, limits::MinImageSize,
                                         limits::MaxImageSize, "the smallest size is %d, which is used."}},
        {"m_version_url", FixedField{&s.m_version_url, DefaultVersionUrl}},
        {"m_version", FixedField{&s.m_version, fixedVersion}},
        {"m_message", TextField{&s.m_message}},
        {"m_download_url", TextField{&s.m_download_url}},
        {"m_home_url", TextField{&s.m_home_url}},
        {"m_help_url", TextField{&s.m_help_url}},
        {"i", UserIdField{&s.m_user_id}},
    });
}

QString keyPathOf(const StoredField& field) {
    return std::holds_alternative<UserIdField>(field) ? MakerRegistryRoot : RegistryRoot;
}

// Switches, choices and numbers are read as what they mean; every other kind reads as its text.
bool readAsMeaning(const StoredField& field) {
    return std::holds_alternative<SwitchField>(field) || std::holds_alternative<ChoiceField>(field) ||
           std::holds_alternative<NumberField>(field);
}

// The text that saving stores for the field.
QString storedText(const StoredField& field) {
    if (const auto* on = std::get_if<SwitchField>(&field))
        return *on->field ? QStringLiteral("1") : QStringLiteral("0");
    if (const auto* choice = std::get_if<ChoiceField>(&field))
        return QString::number(*choice->field);
    if (const auto* number = std::get_if<NumberField>(&field))
        return QString::number(*number->field);
    if (const auto* id = std::get_if<UserIdField>(&field))
        return reversed(*id->field);
    if (const auto* text = std::get_if<TextField>(&field))
        return *text->field;
    if (const auto* fixed = std::get_if<FixedField>(&field))
        return *fixed->field;
    return *std::get<SecretField>(field).field;
}

std::optional<bool> switchOf(const QString& text) {
    if (text == u"1" || text.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (text == u"0" || text.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

// Takes a stored text, not empty, into the field; false when the program does not understand it. A
// switch or choice that is none of its values leaves the field as it was; a number is brought into
// its range.
bool takeStoredText(const StoredField& field, const QString& text) {
    if (const auto* on = std::get_if<SwitchField>(&field)) {
        const std::optional<bool> stored = switchOf(text);
        if (stored)
            *on->field = *stored;
        return stored.has_value();
    }
    if (const auto* choice = std::get_if<ChoiceField>(&field)) {
        for (const int value : choice->choices)
            if (text == QString::number(value)) {
                *choice->field = value;
                return true;
            }
        return false;
    }
    if (const auto* number = std::get_if<NumberField>(&field)) {
        const int value = LeadingNumber(text);
        *number->field = std::clamp(value, number->min, number->max);
        return !number->belowMinimum || value >= number->min;
    }
    if (const auto* id = std::get_if<UserIdField>(&field))
        *id->field = reversed(text);
    else if (const auto* value = std::get_if<TextField>(&field))
        *value->field = text;
    return true;
}

// What a value takes when the store holds none.
void takeMissing(const StoredField& field) {
    if (const auto* text = std::get_if<TextField>(&field); text && text->missing)
        *text->field = text->missing();
    else if (const auto* number = std::get_if<NumberField>(&field))
        *number->field = number->fallback;
    else if (const auto* id = std::get_if<UserIdField>(&field))
        *id->field = SettingsStore::NewUserId();
}

// The line that says which stored value was not understood, and what is used instead.
QString notUnderstoodLine(const char* name, const QString& text, const StoredField& field) {
    if (std::holds_alternative<SwitchField>(field))
        return FormatText("%s=%s: a switch is 1 or 0 (true or false); %s is used.", name, text,
                          storedText(field));
    if (const auto* number = std::get_if<NumberField>(&field))
        return FormatText("%s=%s: ", name, text) + FormatText(number->belowMinimum, number->min);
    QStringList choices;
    for (const int value : std::get<ChoiceField>(field).choices)
        choices.append(QString::number(value));
    return FormatText("%s=%s: it is %s; %s is used.", name, text, choices.join(QStringLiteral(" or ")),
                      storedText(field));
}

// What the program makes of a stored text of the value at index, as the text it would store: a
// switch or choice that is not understood stands for the record's default.
QString storedValueReadAs(std::size_t index, const QString& text) {
    Settings fresh;
    const StoredField field = storedValues(fresh)[index].field;
    takeStoredText(field, text);
    return storedText(field);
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

void SettingsStore::loadValue(const StoredValue& value) {
    if (std::holds_alternative<SecretField>(value.field)) {
        ReadSecretKey();
        return;
    }
    if (const auto* fixed = std::get_if<FixedField>(&value.field)) {
        *fixed->field = fixed->fixed();
        return;
    }
    QString text;
    if (!readValue(keyPathOf(value.field), value.name, text)) {
        takeMissing(value.field);
        return;
    }
    if (!takeStoredText(value.field, text))
        m_not_understood.append(notUnderstoodLine(value.name, text, value.field));
    StorageAccount& account = m_settings->m_account;
    account.optionsStored = account.optionsStored || value.option;
}

CError SettingsStore::LoadSettings() {
    Settings& s = *m_settings;
    s = Settings{};
    // Values edited by hand that the program cannot take as written; it says so once, here.
    m_not_understood.clear();
    for (const StoredValue& value : storedValues(s))
        loadValue(value);

    CError error = PrepareConvertFolder(s.m_convert_folder);
    // A bad name stays as stored, so that the user sees what to correct; no upload uses it.
    const CError namesError = CheckStorageNames(s.m_account.server, s.m_account.bucket);
    if (namesError.IsError()) {
        error.SetError();
        error.AddText(namesError.GetText());
    }
    if (const CError notUnderstood = NotUnderstood(); notUnderstood.IsError()) {
        error.SetError();
        error.AddText(notUnderstood.GetText());
    }
    return error;
}

CError SettingsStore::NotUnderstood() const {
    if (m_not_understood.isEmpty())
        return {};
    CError error = ErrorWithText(m_not_understood.join(QStringLiteral("\r\n")));
    error.AddFormat("Not understood in the settings file %s, and left as written there:",
                    m_store->Location(RegistryRoot));
    return error;
}

CError SettingsStore::saveValue(const StoredValue& value, std::size_t index, bool optionsStored) {
    // A store from before the options gains none; one that holds them gets every one explicitly.
    if (value.option && !optionsStored)
        return {};
    const QString keyPath = keyPathOf(value.field);
    const QString name = QString::fromUtf8(value.name);
    const QString text = storedText(value.field);
    // Where the program reads what is stored as the value it has, the value stays as written, by
    // hand perhaps: one that loading did not understand is never replaced by its default.
    if (readAsMeaning(value.field) && storedAs(name, index) == text)
        return {};
    if (!text.isEmpty())
        return WriteRegistryString(keyPath, name, text);
    // An empty field leaves the stored value as it was; but an emptied option goes back to being
    // derived: a stored value is blanked, which reads as absent. One never stored stays absent.
    QString stored;
    if (value.option && !m_store->ReadRegistryString(keyPath, name, stored).IsError() && !stored.isEmpty())
        return WriteRegistryString(keyPath, name, QString());
    return {};
}

CError SettingsStore::SaveSettings() {
    // The list points at the fields it stores; a copy keeps the record as it is.
    Settings s = *m_settings;
    const auto values = storedValues(s);
    CError error;
    for (std::size_t i = 0; i < values.size() && !error.IsError(); ++i)
        error = saveValue(values[i], i, s.m_account.optionsStored);
    if (error.IsError())
        error.AddText(QStringLiteral("Save config error"));
    return error;
}

QString SettingsStore::storedAs(const QString& name, std::size_t index) {
    QString stored;
    if (m_store->ReadRegistryString(RegistryRoot, name, stored).IsError() || stored.isEmpty())
        return {}; // nothing to keep: the value is written
    return storedValueReadAs(index, stored);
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
