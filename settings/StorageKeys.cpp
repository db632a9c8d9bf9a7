#include "settings/StorageKeys.h"

StorageKey MissingKeyOf(const QString& accessKey, const QString& secretKey) {
    if (accessKey.isEmpty())
        return StorageKey::AccessKeyId;
    if (secretKey.isEmpty())
        return StorageKey::SecretKey;
    return StorageKey::None;
}

CError CheckStorageKeys(const Settings& settings) {
    switch (MissingKeyOf(settings.m_account.accessKey, settings.m_secret_key)) {
    case StorageKey::AccessKeyId:
        return ErrorWithText(QString::fromUtf8("The storage account has no access key id.\r\nPlease choose "
                                               "Storage\u2026 in the menu and enter the access key id."));
    case StorageKey::SecretKey:
        if (!settings.m_secret_problem.isEmpty())
            return ErrorWithText(settings.m_secret_problem);
        return ErrorWithText(QString::fromUtf8("The storage account has no secret key in the keyring.\r\n"
                                               "Please choose Storage\u2026 in the menu and enter the "
                                               "secret key."));
    case StorageKey::None:
        break;
    }
    return {};
}

CError CheckEnteredKeys(const QString& accessKey, const QString& typedSecret, const QString& storedSecret,
                        const QString& secretProblem) {
    switch (MissingKeyOf(accessKey, typedSecret.isEmpty() ? storedSecret : typedSecret)) {
    case StorageKey::AccessKeyId:
        return ErrorWithText(QString::fromUtf8(
            "Access key id is empty.\r\nPlease enter the access key id of your storage account."));
    case StorageKey::SecretKey:
        if (!secretProblem.isEmpty())
            return ErrorWithText(secretProblem);
        return ErrorWithText(QString::fromUtf8("Secret key is empty, and the keyring holds none.\r\nPlease "
                                               "enter the secret key that belongs to the access key id."));
    case StorageKey::None:
        break;
    }
    return {};
}
