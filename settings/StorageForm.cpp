#include "settings/StorageForm.h"

#include "base/BucketAddress.h"
#include "settings/StorageAccount.h"
#include "settings/StorageNames.h"

#include <QRegularExpression>

namespace {

QString switchText(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

bool IsNewStorageAccount(const Settings& settings) {
    return settings.m_access_key.isEmpty() && settings.m_region.isEmpty() && settings.m_signature.isEmpty() &&
           settings.m_https.isEmpty() && settings.m_path_style.isEmpty() && settings.m_public_acl.isEmpty() &&
           settings.m_public_url_base.isEmpty();
}

StorageForm StorageFormOf(const Settings& settings) {
    const StorageAccount account = StorageAccountOf(settings);
    StorageForm form;
    form.server = account.server;
    form.bucket = account.bucket;
    form.accessKey = settings.m_access_key;
    form.region = settings.m_region;
    form.signature = account.signature;
    form.https = account.https;
    form.pathStyle = account.pathStyle;
    form.publicAcl = account.publicAcl;
    form.publicUrlBase = account.publicUrlBase;
    if (IsNewStorageAccount(settings)) {
        // What today's services expect; a store from before the options keeps what it had instead.
        form.signature = 4;
        form.https = true;
        form.pathStyle = false;
        form.publicAcl = false;
    }
    return form;
}

CError CheckStorageForm(const StorageForm& form) {
    if (!IsEndpoint(form.server))
        return ErrorWithText(QString::fromUtf8(
            "Endpoint is wrong.\r\nPlease enter a host name, or host:port with a port from 1 to "
            "65535."));
    if (!IsBucketName(form.bucket))
        return ErrorWithText(QString::fromUtf8(
            "Bucket is wrong.\r\nPlease enter the name of the bucket: 3 to 63 lower-case letters, "
            "digits, dots and hyphens, starting and ending with a letter or a digit."));
    const QString base = form.publicUrlBase.toLower();
    if (!base.isEmpty() && !base.startsWith(QStringLiteral("http://")) &&
        !base.startsWith(QStringLiteral("https://")))
        return ErrorWithText(QString::fromUtf8(
            "Public URL base is wrong.\r\nPlease enter an address that starts with http:// or "
            "https://, or leave it empty."));
    return {};
}

void ApplyStorageForm(const StorageForm& form, Settings& settings) {
    settings.m_upload_server = form.server;
    settings.m_bucket = form.bucket;
    settings.m_access_key = form.accessKey;
    if (!form.secretKey.isEmpty())
        settings.m_secret_key = form.secretKey;
    settings.m_region = form.region;
    settings.m_signature = form.signature == 4 ? QStringLiteral("4") : QStringLiteral("2");
    settings.m_https = switchText(form.https);
    settings.m_path_style = switchText(form.pathStyle);
    settings.m_public_acl = switchText(form.publicAcl);
    settings.m_public_url_base = form.publicUrlBase;
}

StorageTestInput StorageTestInputOf(const StorageForm& form, const Settings& settings) {
    Settings tried = settings;
    ApplyStorageForm(form, tried);
    return {StorageAccountOf(tried), tried.m_access_key, tried.m_secret_key, tried.m_user_id};
}

QString DerivedPublicUrlBase(const StorageForm& form) {
    const QString server = form.server.isEmpty() ? QStringLiteral("server") : form.server;
    const QString bucket = form.bucket.isEmpty() ? QStringLiteral("bucket") : form.bucket;
    return BucketAddress(bucket, server, form.https, form.pathStyle);
}
