#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <utility>
#include <vector>

// AWS Signature Version 4 for S3 requests signed in the Authorization header. Every function is
// pure: the signing time is passed in and nothing is read from the clock, the network or files.
namespace sigv4 {

// One request as it goes on the wire.
struct Request {
    QString method;
    // Signed as the "host" header; `headers` should not repeat it.
    QString host;
    // The path already percent-encoded (see EncodeUriPath), e.g. "/bucket/a%20b.png".
    QString path;
    // The canonical query string, empty when there is none.
    QString query;
    // Every other header to sign, in any order and case. Repeated names are joined with ','.
    std::vector<std::pair<QString, QString>> headers;
    // Lower-case hex SHA-256 of the body, the same text as the x-amz-content-sha256 header.
    QString payloadHash;
};

struct Credentials {
    QString accessKey;
    QString secretKey;
    QString region;
};

// Lower-case hex SHA-256 of the bytes.
QString Sha256Hex(QByteArrayView bytes);

// The x-amz-date value, "YYYYMMDD'T'HHMMSS'Z'" in UTC. Throws AmazonException for a time
// without one (invalid, or outside the years 0..9999).
QString FormatAmzDate(const QDateTime& time);

// "YYYYMMDD/<region>/s3/aws4_request" for the UTC day of the time.
QString CredentialScope(const QDateTime& time, const QString& region);

// An object path as S3 expects it in the canonical request and on the wire: the UTF-8 bytes
// with A-Z a-z 0-9 - _ . ~ and '/' kept, and every other byte as %XX in upper-case hex.
QString EncodeUriPath(const QString& path);

// The lower-case names of the signed headers, sorted and joined with ';'.
QString SignedHeaders(const Request& request);

// Method, path, query, canonical headers, signed headers and payload hash, one per line.
QString CanonicalRequest(const Request& request);

// "AWS4-HMAC-SHA256", the x-amz-date, the scope and the hex SHA-256 of the canonical request.
QString StringToSign(const QString& canonicalRequest, const QDateTime& time, const QString& region);

// The key derived from the secret for one day, region and the s3 service.
QByteArray SigningKey(const QString& secretKey, const QDateTime& time, const QString& region);

// Lower-case hex of the HMAC-SHA256 of the string to sign under the signing key.
QString Signature(const Request& request, const Credentials& credentials, const QDateTime& time);

// "AWS4-HMAC-SHA256 Credential=<key>/<scope>, SignedHeaders=<names>, Signature=<hex>".
QString Authorization(const Request& request, const Credentials& credentials, const QDateTime& time);

} // namespace sigv4
