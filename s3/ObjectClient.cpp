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

// The header lines in the order given, the Authorization last.
HttpHeaderList HeaderLines(const RequestHeaders& headers, const QString& authorization) {
    HttpHeaderList lines;
    for (const auto& [name, value] : headers)
        lines.Add(name, value);
    lines.Add(QStringLiteral("Authorization"), authorization);
    return lines;
}

// Version 2 signs the Date, the content type and the x-amz- headers under the bucket and key.
HttpHeaderList SignedV2Headers(const S3Target& target, const ObjectRequest& request, const QString& host,
                               const QDateTime& time) {
    CanonicalRequest canonical{
        request.method,
        QLatin1Char('/') + target.bucket + QLatin1Char('/') + request.objectKey,
        {{QStringLiteral("Date"), FormatHttpDate(time)}, {QStringLiteral("Host"), host}}};
    canonical.headers.insert(canonical.headers.end(), request.headers.begin(), request.headers.end());
    const S3Credentials& credentials = target.credentials;
    return HeaderLines(canonical.headers,
                       BuildAuthorization(canonical, credentials.accessKey, credentials.secretKey));
}

// Version 4 signs every header, the body's hash among them, for the target's region.
HttpHeaderList SignedV4Headers(const S3Target& target, const ObjectRequest& request,
                               const ObjectAddress& address, const QDateTime& time) {
    sigv4::Request signedRequest;
    signedRequest.method = request.method;
    signedRequest.host = address.host;
    signedRequest.path = sigv4::EncodeUriPath(address.path);
    signedRequest.payloadHash =
        request.filePath.isEmpty() ? sigv4::Sha256Hex({}) : Sha256OfFile(request.filePath);
    signedRequest.headers = {{QStringLiteral("x-amz-date"), sigv4::FormatAmzDate(time)},
                             {QStringLiteral("x-amz-content-sha256"), signedRequest.payloadHash}};
    signedRequest.headers.insert(signedRequest.headers.end(), request.headers.begin(), request.headers.end());
    const sigv4::Credentials credentials{target.credentials.accessKey, target.credentials.secretKey,
                                         SigningRegion(target.options, target.endpoint)};
    RequestHeaders lines{{QStringLiteral("Host"), signedRequest.host}};
    lines.insert(lines.end(), signedRequest.headers.begin(), signedRequest.headers.end());
    return HeaderLines(lines, sigv4::Authorization(signedRequest, credentials, time));
}

} // namespace

QString ObjectKey(const QString& folder, const QString& fileName) {
    return folder + QLatin1Char('/') + fileName;
}

ObjectAddress AddressOf(const S3Target& target, const QString& objectKey) {
    const BucketLocation location = LocateBucket(target.bucket, target.endpoint, target.options.pathStyle);
    ObjectAddress address;
    address.host = location.host;
    // The key follows the prefix: with "/b" and "u/a.png" the path is "/b/u/a.png"; with an empty
    // prefix it is "/u/a.png".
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

HttpHeaderList SignedObjectHeaders(const S3Target& target, const ObjectRequest& request,
                                   const QDateTime& time) {
    const ObjectAddress address = AddressOf(target, request.objectKey);
    return target.options.signature == 4 ? SignedV4Headers(target, request, address, time)
                                         : SignedV2Headers(target, request, address.host, time);
}

void ObjectClient::PutFile(const QString& filePath, const QString& folder,
                           const UploadProgressCallback& callback) {
    // Signed once, before any network activity.
    ObjectRequest put{QStringLiteral("PUT"), ObjectKey(folder, GetFileName(filePath)), filePath,
                      OptionHeaders(m_target.options)};
    put.headers.emplace_back(QStringLiteral("Content-Type"), GetContentType(filePath));
    HttpHeaderList headers = SignedObjectHeaders(m_target, put, m_clock());

    const auto request = RequestTo(AddressOf(m_target, put.objectKey));
    request->SetCallback(callback);
    if (signsV4()) {
        // The server refuses a bad request before the body is sent, so no probe object is needed.
        headers.Add(QStringLiteral("Expect"), QStringLiteral("100-continue"));
    } else {
        // Version 2 sends a probe without a body first, with the same signed values. Only the probe
        // says it; the file goes without.
        const QString probeOnly = QStringLiteral("Expects");
        headers.Add(probeOnly, QStringLiteral("100"));
        RequireSuccess(OverTransport([&] { return request->SendHeaders(headers); }));
        headers.Remove(probeOnly);
    }
    RequireSuccess(OverTransport([&] { return request->SendFile(filePath, headers); }));
}

void ObjectClient::DeleteFile(const QString& folder, const QString& fileName) {
    const ObjectRequest erase{QStringLiteral("DELETE"), ObjectKey(folder, fileName), {}, {}};
    const HttpHeaderList headers = SignedObjectHeaders(m_target, erase, m_clock());
    const auto request = RequestTo(AddressOf(m_target, erase.objectKey));
    request->SetMethod(QByteArrayLiteral("DELETE"));
    RequireAnySuccess(OverTransport([&] { return request->SendHeaders(headers); }));
}

HttpResponse FetchAnonymously(const QString& url, const TransferLimits& limits,
                              const CancellationToken& cancel, const RetryPolicy& retries) {
    return OverTransport([&] { return FetchUrl(url, limits, cancel, {}, WithServiceCodes(retries)); });
}
