#pragma once

#include "base/CancellationToken.h"
#include "net/HttpHeaderList.h"
#include "net/HttpRequest.h"
#include "net/UploadProgress.h"
#include "s3/S3Target.h"

#include <QDateTime>
#include <QString>

#include <functional>

// The key under which a file is stored: "<folder>/<file name>".
QString ObjectKey(const QString& folder, const QString& fileName);

// One request for an object before it is signed.
struct ObjectRequest {
    QString method;
    QString objectKey;
    // The file that goes as the body; empty for a request without one.
    QString filePath;
    // What goes after the signature's own headers and before the Authorization, in this order.
    RequestHeaders headers;
};

// The header lines of the request in the order they go on the wire, signed as the target's
// signature version says at the time: Date and Host for version 2; Host, x-amz-date and the
// payload's hash for version 4; then the request's own; then the Authorization.
HttpHeaderList SignedObjectHeaders(const S3Target& target, const ObjectRequest& request,
                                   const QDateTime& time);

// The object requests of S3PutClient, failing with AmazonException: for s3/ itself, where the
// connection check tells the failures apart. Everything outside s3/ uses S3PutClient.
//
// Stores one local file in the target's bucket as "<folder>/<file name>", readable by everyone. With
// signature version 2 that takes two signed PUT requests, a probe without a body and then the file;
// with version 4 one PUT that waits for the server's "100 Continue" before the body. Made for one
// upload on the thread that runs it.
class ObjectClient {
public:
    explicit ObjectClient(S3Target target) : m_target(std::move(target)) {}

    void SetCancellationToken(const CancellationToken& token) { m_cancel = token; }
    void SetLimits(const TransferLimits& limits) { m_limits = limits; }
    // Each request is tried again as the policy says, with the service's own codes for "not now"
    // added to it.
    void SetRetryPolicy(const RetryPolicy& policy) { m_retries = policy; }
    // The time that requests are signed with; the system clock unless set.
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Throws AmazonException on any failure of signing, transport or service. The callback may be
    // empty.
    void PutFile(const QString& filePath, const QString& folder, const UploadProgressCallback& callback);

    // Removes "<folder>/<file name>" with a signed DELETE; throws AmazonException like PutFile.
    void DeleteFile(const QString& folder, const QString& fileName);

private:
    // A request aimed at the address, with the client's limits and cancellation.
    std::unique_ptr<HttpRequest> RequestTo(const ObjectAddress& address) const;
    bool signsV4() const { return m_target.options.signature == 4; }

    S3Target m_target;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTimeUtc(); };
    CancellationToken m_cancel;
    TransferLimits m_limits;
    RetryPolicy m_retries;
};

// A GET of the address without any credentials, as anyone on the web would read it; the answer
// whatever its status, after the retries of the policy. Throws AmazonException when no answer comes.
HttpResponse FetchAnonymously(const QString& url, const TransferLimits& limits,
                              const CancellationToken& cancel, const RetryPolicy& retries = {});
