#pragma once

#include "base/StorageOptions.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

// One object request as its version 2 signature sees it.
struct CanonicalRequest {
    QString method;
    // "/<bucket>/<key>", not percent-encoded, whether or not the bucket is in the path on the wire.
    QString resource;
    // The headers that go with it, Authorization aside. The Content-Type and Date values and every
    // x-amz- header are signed; the others are not.
    RequestHeaders headers;
};

// The part of a path after its last separator; the whole path when it has none.
QString GetFileName(const QString& filePath);

// RFC 1123 date of HTTP/1.1 in GMT with English names, 29 characters, whatever the locale.
QString FormatHttpDate(const QDateTime& time);

// MIME type from the file name's extension alone, or "unknown/unknown".
QString GetContentType(const QString& filePath);

// The request's x-amz- headers as signature version 2 signs them: lower-case names, sorted, values
// trimmed and those of a repeated name joined with ','; one "name:value" line each.
QString CanonicalAmzHeaders(const RequestHeaders& headers);

// The AWS signature version 2 string-to-sign: method, empty Content-MD5, content type, date, the
// x-amz- lines and the resource.
QString BuildStringToSign(const CanonicalRequest& request);

// HMAC-SHA1 of the string to sign (as UTF-8) under the secret (the low byte of each of its UTF-16
// units), in Base64.
QString SignV2(const QString& stringToSign, const QString& secretKey);

// Standard Base64 with padding and without line breaks.
QString EncodeBase64(QByteArrayView bytes);

// "AWS <key id>:<signature>".
QString FormatAuthorization(const QString& accessKey, const QString& signature);

// The Authorization value of the request: string-to-sign, signature, then the value.
QString BuildAuthorization(const CanonicalRequest& request, const QString& accessKey,
                           const QString& secretKey);
