#pragma once

#include "base/CancellationToken.h"
#include "net/HttpRequest.h"
#include "net/UploadProgress.h"

#include <QDateTime>
#include <QString>

#include <functional>

// How requests reach the bucket and how they are signed. The defaults are the behaviour of the
// first accounts: signature version 2, plain HTTP, the bucket in the host name, and the object
// made public with the public-read ACL.
struct S3Options {
    QString region = QStringLiteral("us-east-1");
    int signature = 2; // 2 or 4
    bool https = false;
    bool pathStyle = false;
    bool publicAcl = true;
};

// Where one request for an object goes.
struct ObjectAddress {
    // What the connection is made to: the server itself over plain HTTP, where the Host header names
    // the bucket; over HTTPS the host that the certificate must name.
    QString connectTo;
    // The Host header: the server, or the bucket as a subdomain of it.
    QString host;
    // The path before percent-encoding: "/<bucket>/<key>" path-style, "/<key>" otherwise.
    QString path;
};

ObjectAddress AddressOf(const QString& server, const QString& bucket, const QString& objectKey,
                        const S3Options& options);

// Stores one local file in an S3 bucket as "<folder>/<file name>", readable by everyone. With
// signature version 2 that takes two signed PUT requests, a probe without a body and then the
// file; with version 4 one PUT that waits for the server's "100 Continue" before the body. Made
// for one upload on the thread that runs it.
//
// Cancelling: give the client a CancellationToken and keep a copy; Cancel() on that copy from any
// thread ends a running PutFile within about a second with AmazonException.
class S3PutClient {
public:
    S3PutClient(const QString& server, const QString& accessKey, const QString& secretKey);

    void SetCancellationToken(const CancellationToken& token) { m_cancel = token; }
    void SetLimits(const TransferLimits& limits) { m_limits = limits; }
    void SetOptions(const S3Options& options) { m_options = options; }
    // The time that requests are signed with; the system clock unless set.
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Throws AmazonException on any failure of signing, transport or service. The callback may be
    // empty.
    void PutFile(const QString& filePath, const QString& bucket, const QString& folder,
                 const UploadProgressCallback& callback);

    // Removes "<folder>/<file name>" with a signed DELETE; throws AmazonException like PutFile.
    void DeleteFile(const QString& bucket, const QString& folder, const QString& fileName);

private:
    void PutFileV2(const QString& filePath, const QString& bucket, const QString& folder,
                   const UploadProgressCallback& callback);
    void PutFileV4(const QString& filePath, const QString& bucket, const QString& folder,
                   const UploadProgressCallback& callback);
    // A request aimed at the address, with the client's limits and cancellation.
    std::unique_ptr<HttpRequest> RequestTo(const ObjectAddress& address) const;

    QString m_access_key;
    QString m_secret_key;
    QString m_server;
    S3Options m_options;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTimeUtc(); };
    CancellationToken m_cancel;
    TransferLimits m_limits;
};

// A GET of the address without any credentials, as anyone on the web would read it; the answer
// whatever its status. Throws AmazonException when no answer comes.
HttpResponse FetchAnonymously(const QString& url, const TransferLimits& limits,
                              const CancellationToken& cancel);
