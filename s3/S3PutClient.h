#pragma once

#include "base/Error.h"
#include "s3/ObjectClient.h"

#include <QDateTime>
#include <QString>

#include <functional>

// Stores one local file in the target's bucket as "<folder>/<file name>", readable by everyone, and
// removes it again. Every failure of signing, transport or service comes back as a CError with the
// text the user reads: the transport's own account of it, then the service's answer. Made for one
// upload on the thread that runs it.
//
// Cancelling: give the client a CancellationToken and keep a copy; Cancel() on that copy from any
// thread ends a running PutFile within about a second with a failure.
class S3PutClient {
public:
    explicit S3PutClient(S3Target target) : m_client(std::move(target)) {}

    void SetCancellationToken(const CancellationToken& token) { m_client.SetCancellationToken(token); }
    void SetLimits(const TransferLimits& limits) { m_client.SetLimits(limits); }
    void SetRetryPolicy(const RetryPolicy& policy) { m_client.SetRetryPolicy(policy); }
    // The time that requests are signed with; the system clock unless set.
    void SetClock(std::function<QDateTime()> clock) { m_client.SetClock(std::move(clock)); }

    // The callback may be empty.
    CError PutFile(const QString& filePath, const QString& folder, const UploadProgressCallback& callback);
    // Removes "<folder>/<file name>" with a signed DELETE.
    CError DeleteFile(const QString& folder, const QString& fileName);

private:
    ObjectClient m_client;
};
