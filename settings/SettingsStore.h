#pragma once

#include "base/Error.h"
#include "settings/RegistryStore.h"
#include "settings/Settings.h"

#include <QRect>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <optional>

// One stored value of the record: its stored name, its field and how it is kept.
struct StoredValue;

// Loads the settings record from the per-user store and saves it back. The secret key goes to the
// keyring, never to the plain store.
class SettingsStore {
public:
    explicit SettingsStore(Settings* settings, std::unique_ptr<RegistryStore> store = nullptr,
                           std::unique_ptr<SecretStore> secrets = nullptr);

    // Reads every value, taking the default for each one that is missing, and creates the convert
    // folder when it does not exist yet. The error is that folder's, the account names' and
    // NotUnderstood's: loading goes on without them.
    CError LoadSettings();
    // Writes every value; one whose stored text the program reads as the value it has stays as
    // written, so that a value that loading did not understand is never replaced by its default.
    CError SaveSettings();
    // The values that the last loading did not understand, each with what it used instead; success
    // when there were none.
    CError NotUnderstood() const;
    // Asks the keyring for the secret key again, as loading does: for when it was locked or could not
    // be reached then. The record's m_secret_problem says why there is none.
    void ReadSecretKey();
    static QString NewUserId();

    // The main window's place on the screen, kept apart from the settings record: it is written only
    // when the window closes. A store without it, or with a value that is not a place, reads as none.
    std::optional<QRect> LoadWindowGeometry();
    CError SaveWindowGeometry(const QRect& geometry);

    CError ReadRegistryString(const QString& keyPath, const QString& name, QString& text);
    CError WriteRegistryString(const QString& keyPath, const QString& name, const QString& text);

private:
    // Reads one value; returns true and sets the text only when it exists and is not empty. A value
    // that cannot be read counts as one the store does not hold.
    bool readValue(const QString& keyPath, const char* name, QString& text);
    // Takes one value from the store into the record; one the store does not hold keeps its default.
    void loadValue(const StoredValue& value);
    // Writes one value, the one at index in the list of stored values, unless it stays as stored.
    CError saveValue(const StoredValue& value, std::size_t index, bool optionsStored);
    // What the stored text of the value at index in the list of stored values reads as, as the text
    // the program would store; empty when the store holds none.
    QString storedAs(const QString& name, std::size_t index);

    Settings* m_settings;
    std::unique_ptr<RegistryStore> m_store;
    std::unique_ptr<SecretStore> m_secrets;
    QStringList m_not_understood;
};

// The stored text of a window's place, "left,top,width,height", and back; a size must not be empty.
QString FormatWindowGeometry(const QRect& geometry);
std::optional<QRect> ParseWindowGeometry(const QString& text);

// The decimal number at the start of a text: white space, an optional sign, then digits; 0 when
// there are none.
int LeadingNumber(const QString& text);
