/*
 * Turns the settings into a self-contained upload job, runs that job and works out the address of
 * its result. UploadJobOf copies what is needed, so the later steps read the job alone and
 * settings may change meanwhile. The address is computed from the job, not taken from the
 * service's answer.
 */
#include "session/FileUpload.h"

#include "s3/S3PutClient.h"
#include "session/StorageAccess.h"
#include "settings/Settings.h"
#include "settings/StorageNames.h"

namespace {

PublicAddress publicAddressOf(const UploadJob& job) {
    // Either a server or a base makes the job's own address count; with both empty, the target's
    // bucket and endpoint stand in and the other fields keep their defaults.
    if (!job.address.server.isEmpty() || !job.address.base.isEmpty())
        return job.address;
    PublicAddress address;
    address.bucket = job.target.bucket;
    address.server = job.target.endpoint;
    return address;
}

} // namespace

UploadJob UploadJobOf(const Settings& settings, const QString& path, unsigned generation) {
    const StorageAccount& account = settings.m_account;
    return {path, StorageTargetOf(account, settings.m_secret_key), settings.m_user_id, generation,
            PublicAddressOf(account)};
}

CError UploadConvertedFile(const UploadJob& job, const CancellationToken& cancel,
                           const UploadProgressCallback& progress, const RetryCallback& retrying) {
    // The names become a host and header lines: whatever changed the store since it was loaded, a
    // bad one never reaches a request.
    CError error = CheckStorageNames(job.target.endpoint, job.target.bucket);
    if (!error.IsError()) {
        S3PutClient client(job.target);
        client.SetCancellationToken(cancel);
        RetryPolicy retries;
        retries.onRetry = retrying;
        client.SetRetryPolicy(retries);
        error = client.PutFile(job.path, job.userId, progress);
    }
    // Also reached when the name check failed, so that error gets the path too.
    if (error.IsError())
        error.AddFormat("Upload file error.\r\n[%s]", job.path);
    return error;
}

QString UploadedUrl(const UploadJob& job) {
    return PublicUrl(publicAddressOf(job), job.userId, job.path);
}

QString RetryingText(int attempt, int attempts) {
    return QStringLiteral("Retrying (%1 of %2)\u2026").arg(attempt).arg(attempts);
}
