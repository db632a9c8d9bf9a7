#pragma once

#include "base/CancellationToken.h"
#include "base/Error.h"
#include "net/Retry.h"
#include "net/UploadProgress.h"
#include "publish/PublicUrl.h"
#include "s3/S3Target.h"

#include <QString>

struct Settings;

// What one upload works on, copied when it starts.
struct UploadJob {
    QString path;
    S3Target target;
    QString userId;
    unsigned generation;
    // Where the uploaded file can be read; the first accounts' address when left empty.
    PublicAddress address{};
};

// The job that uploads the converted file at path with the settings' account, secret and user id.
UploadJob UploadJobOf(const Settings& settings, const QString& path, unsigned generation);

// Stores the job's file in its bucket, on the calling thread. A failure carries the whole message for
// the user, "Upload file error." and the path on top. A transient failure is tried again, the file
// from its first byte, and `retrying` hears of each new attempt. The callbacks may be empty.
CError UploadConvertedFile(const UploadJob& job, const CancellationToken& cancel,
                           const UploadProgressCallback& progress, const RetryCallback& retrying = {});

// What the progress display says while an attempt after the first runs.
QString RetryingText(int attempt, int attempts);

// Where the job's file can be read once it is uploaded.
QString UploadedUrl(const UploadJob& job);
