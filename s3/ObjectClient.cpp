#include "s3/ObjectClient.h"

#include "base/BucketAddress.h"
#include "net/HttpHeaderList.h"
#include "s3/AmazonException.h"
#include "s3/RequestSigning.h"
#include "s3/SigV4.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

constexpr int32_t kSuccess = 200;

// Only 200 counts: any other answer's body is the service's explanation, and so is an error
// document that comes with the 200.
void RequireSuccess(const HttpResponse& response) {
    if (response.statusCode != kSuccess || IsErrorDocument(response.body))
        throw AmazonException::Refused(response);
}

void RequireAnySuccess(const HttpResponse& response) {
    if (response.statusCode < 200 || response.statusCode > 299 || IsErrorDocument(response.body))
        throw AmazonException::Refused(response);
}

// The file's SHA-256 in lower-case hex, read once before anything is sent.
QString Sha256OfFile(const QString& filePath) {
    QFile file(filePath);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw AmazonException(QStringLiteral("Error reading from file"));
    return QString::fromLatin1(hash.result().toHex());
}

// The request signed with version 4 for the target's region: the signed headers in the order they go
// on the wire, then the Authorization.
HttpHeaderList SignedV4Headers(const sigv4::Request& request, const S3Target& target, const QDateTime& time) {
    const sigv4::Credentials credentials{target.credentials.accessKey, target.credentials.secretKey,
                                         SigningRegion(target.options, target.endpoint)};
    HttpHeaderList headers;
    headers.Add(QStringLiteral("Host"), request.host);
    for (const auto& [name, value] : request.headers)
        headers.Add(name, value);
    headers.Add(QStringLiteral("Authorization"), sigv4::Authorization(request, credentials, time));
    return headers;
}

} // namespace

QString ObjectKey(const QString& folder, const QString& fileName) {
    return folder + QLatin1Char('/') + fileName;
}

ObjectAddress AddressOf(const S3Target& target, const QString& objectKey) {
    const BucketLocation location = LocateBucket(target.bucket, target.endpoint, target.options.pathStyle);
    ObjectAddress address;
    address.host = location.host;
    address.path = location.pathPrefix + QLatin1Char('/') + objectKey;
    address.connectTo = target.options.https ? address.host : target.endpoint;
    return address;
}

std::unique_ptr<HttpRequest> ObjectClient::RequestTo(const ObjectAddress& address) const {
    const bool v4 = signsV4();
    // Version 4 signs the path exactly as it goes on the wire, so it is encoded here once.
    auto request = std::make_unique<HttpRequest>(address.connectTo,
                                                 v4 ? sigv4::EncodeUriPath(address.path) : address.path);
    request->SetPathEncoded(v4);
    request->SetHttps(m_target.options.https);
    request->SetCancellationToken(m_cancel);
    request->SetLimits(m_limits);
    request->SetRetryPolicy(WithServiceCodes(m_retries));
    return request;
}

void ObjectClient::PutFile(const QString& filePath, const QString& folder,
                           const UploadProgressCallback& callback) {
    if (signsV4())
        PutFileV4(filePath, folder, callback);
    else
        PutFileV2(filePath, folder, callback);
}

void ObjectClient::PutFileV2(const QString& filePath, const QString& folder,
                             const UploadProgressCallback& callback) {
    // Signed once, before any network activity; both requests carry the same values.
    CanonicalPut put;
    put.fileName = GetFileName(filePath);
    put.date = FormatHttpDate(m_clock());
    put.contentType = GetContentType(filePath);
    put.bucket = m_target.bucket;
    put.folder = folder;
    put.publicRead = m_target.options.publicAcl;
    const S3Credentials& credentials = m_target.credentials;
    const QString authorization = BuildAuthorization(put, credentials.accessKey, credentials.secretKey);

    const ObjectAddress address = AddressOf(m_target, ObjectKey(folder, put.fileName));
    const auto request = RequestTo(address);
    request->SetCallback(callback);

    HttpHeaderList headers;
    headers.Add(QStringLiteral("Date"), put.date);
    headers.Add(QStringLiteral("Host"), address.host);
    if (put.publicRead)
        headers.Add(QStringLiteral("x-amz-acl"), QStringLiteral("public-read"));
    headers.Add(QStringLiteral("Content-Type"), put.contentType);
    headers.Add(QStringLiteral("Authorization"), authorization);
    // Only the probe says it; the file goes without.
    const QString probeOnly = QStringLiteral("Expects");
    headers.Add(probeOnly, QStringLiteral("100"));

    RequireSuccess(OverTransport([&] { return request->SendHeaders(headers); }));
    headers.Remove(probeOnly);
    RequireSuccess(OverTransport([&] { return request->SendFile(filePath, headers); }));
}

void ObjectClient::PutFileV4(const QString& filePath, const QString& folder,
                             const UploadProgressCallback& callback) {
    const QString fileName = GetFileName(filePath);
    const ObjectAddress address = AddressOf(m_target, ObjectKey(folder, fileName));
    const QDateTime time = m_clock();

    sigv4::Request put;
    put.method = QStringLiteral("PUT");
    put.host = address.host;
    put.path = sigv4::EncodeUriPath(address.path);
    put.payloadHash = Sha256OfFile(filePath);
    put.headers = {{QStringLiteral("x-amz-date"), sigv4::FormatAmzDate(time)},
                   {QStringLiteral("x-amz-content-sha256"), put.payloadHash}};
    if (m_target.options.publicAcl)
        put.headers.emplace_back(QStringLiteral("x-amz-acl"), QStringLiteral("public-read"));
    put.headers.emplace_back(QStringLiteral("Content-Type"), GetContentType(filePath));
    HttpHeaderList headers = SignedV4Headers(put, m_target, time);
    // The server refuses a bad request before the body is sent, so no probe object is needed.
    headers.Add(QStringLiteral("Expect"), QStringLiteral("100-continue"));

    const auto request = RequestTo(address);
    request->SetCallback(callback);
    RequireSuccess(OverTransport([&] { return request->SendFile(filePath, headers); }));
}

void ObjectClient::DeleteFile(const QString& folder, const QString& fileName) {
    const QString key = ObjectKey(folder, fileName);
    const ObjectAddress address = AddressOf(m_target, key);
    const QDateTime time = m_clock();
    const S3Credentials& credentials = m_target.credentials;
    HttpHeaderList headers;
    if (signsV4()) {
        sigv4::Request erase;
        erase.method = QStringLiteral("DELETE");
        erase.host = address.host;
        erase.path = sigv4::EncodeUriPath(address.path);
        erase.payloadHash = sigv4::Sha256Hex({});
        erase.headers = {{QStringLiteral("x-amz-date"), sigv4::FormatAmzDate(time)},
                         {QStringLiteral("x-amz-content-sha256"), erase.payloadHash}};
        headers = SignedV4Headers(erase, m_target, time);
    } else {
        const QString date = FormatHttpDate(time);
        const QString signature =
            SignV2(BuildDeleteStringToSign(date, m_target.bucket, key), credentials.secretKey);
        headers.Add(QStringLiteral("Date"), date);
        headers.Add(QStringLiteral("Host"), address.host);
        headers.Add(QStringLiteral("Authorization"), FormatAuthorization(credentials.accessKey, signature));
    }
    const auto request = RequestTo(address);
    request->SetMethod(QByteArrayLiteral("DELETE"));
    RequireAnySuccess(OverTransport([&] { return request->SendHeaders(headers); }));
}

HttpResponse FetchAnonymously(const QString& url, const TransferLimits& limits,
                              const CancellationToken& cancel, const RetryPolicy& retries) {
    return OverTransport([&] { return FetchUrl(url, limits, cancel, {}, WithServiceCodes(retries)); });
}
