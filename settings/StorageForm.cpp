#include "settings/StorageForm.h"

#include "base/BucketAddress.h"
#include "settings/StorageKeys.h"
#include "settings/StorageNames.h"

StorageForm StorageFormOf(const Settings& settings) {
    StorageForm form{settings.m_account, {}};
    form.account.optionsStored = false;
    if (IsNewStorageAccount(settings.m_account)) {
        // What today's services expect; a store from before the options keeps what it had instead.
        StorageOptions& options = form.account.options;
        options.signature = 4;
        options.https = true;
        options.pathStyle = false;
        options.publicAcl = false;
    }
    return form;
}

CError CheckStorageForm(const StorageForm& form, const QString& storedSecret, const QString& secretProblem) {
    if (CError error = CheckStorageNames(form.account.server, form.account.bucket); error.IsError())
        return error;
    if (CError error = CheckEnteredKeys(form.account.accessKey, form.secretKey, storedSecret, secretProblem);
        error.IsError())
        return error;
    const QString base = form.account.publicUrlBase.toLower();
    if (!base.isEmpty() && !base.startsWith(QStringLiteral("http://")) &&
        !base.startsWith(QStringLiteral("https://")))
        return ErrorWithText(QString::fromUtf8(
            "Public URL base is wrong.\r\nPlease enter an address that starts with http:// or "
            "https://, or leave it empty."));
    return {};
}

void ApplyStorageForm(const StorageForm& form, Settings& settings) {
    settings.m_account = form.account;
    settings.m_account.optionsStored = true;
    if (!form.secretKey.isEmpty())
        settings.m_secret_key = form.secretKey;
}

StorageTestInput StorageTestInputOf(const StorageForm& form, const Settings& settings) {
    Settings tried = settings;
    ApplyStorageForm(form, tried);
    return {tried.m_account, tried.m_secret_key, tried.m_user_id};
}

QString DerivedPublicUrlBase(const StorageForm& form) {
    const StorageAccount& account = form.account;
    const QString server = account.server.isEmpty() ? QStringLiteral("server") : account.server;
    const QString bucket = account.bucket.isEmpty() ? QStringLiteral("bucket") : account.bucket;
    return BucketAddress(bucket, server, account.options.https, account.options.pathStyle);
}
