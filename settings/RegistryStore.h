#pragma once

#include "base/Error.h"

#include <QString>

// The per-user store: named text values under key paths such as "Software\Glintpost".
class RegistryStore {
public:
    virtual ~RegistryStore() = default;
    // Fails with an empty message when the key does not exist; the output changes only on success.
    virtual CError ReadRegistryString(const QString& keyPath, const QString& name, QString& text) = 0;
    virtual CError WriteRegistryString(const QString& keyPath, const QString& name, const QString& text) = 0;
    // Where the key's values are kept, for the user to find them.
    virtual QString Location(const QString& keyPath) const { return keyPath; }
};

// One INI file per key path, $XDG_CONFIG_HOME/<last component>/<last component>.conf, readable by the
// user only. Every write is synced and checked at once.
class IniRegistryStore final : public RegistryStore {
public:
    // The folder that holds the key folders; empty means the user's configuration folder.
    explicit IniRegistryStore(QString baseFolder = {});

    CError ReadRegistryString(const QString& keyPath, const QString& name, QString& text) override;
    CError WriteRegistryString(const QString& keyPath, const QString& name, const QString& text) override;

    QString FilePath(const QString& keyPath) const;
    QString Location(const QString& keyPath) const override { return FilePath(keyPath); }

private:
    QString m_base_folder;
};

// What the keyring answered when asked for a secret.
struct SecretLookup {
    enum class Outcome {
        Found,
        NoneStored,  // the service answered that it holds none, or an empty one
        Locked,      // the keyring holds one, and was not unlocked
        Unreachable, // no Secret Service answered
    };
    Outcome outcome = Outcome::NoneStored;
    QString secret;
    // Locked or unreachable: what the user reads, the cause and then what to do, on two lines.
    QString problem;
};

// Where the secret key lives instead of the plain store.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual SecretLookup ReadSecret(const QString& name) = 0;
    // On failure returns false and the keyring's own text.
    virtual bool WriteSecret(const QString& name, const QString& secret, QString& errorText) = 0;
};

// How long the keyring's unlock prompt waits for an answer in the window, where someone sees it.
inline constexpr int WindowUnlockWaitMs = 30000;
// The same for the command line: none (0) without a display, where the prompt would wait on a
// desktop that nobody may be at, as over SSH.
int CommandLineUnlockWaitMs();

// The Secret Service keyring (gnome-keyring, KWallet) through libsecret. A locked keyring shows its
// unlock prompt for at most unlockWaitMs, and none when that is 0.
class KeyringSecretStore final : public SecretStore {
public:
    explicit KeyringSecretStore(int unlockWaitMs = WindowUnlockWaitMs);
    SecretLookup ReadSecret(const QString& name) override;
    bool WriteSecret(const QString& name, const QString& secret, QString& errorText) override;

private:
    int m_unlock_wait_ms;
};
