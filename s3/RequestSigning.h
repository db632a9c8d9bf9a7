#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

// What identifies one object PUT in its signature.
struct CanonicalPut {
    QString contentType;
    QString date;
    QString bucket;
    QString folder;
    QString fileName;
    // Whether the x-amz-acl: public-read header goes with the request; the account decides.
    bool publicRead = false;
};

// The part of a path after its last separator; the whole path when it has none.
QString GetFileName(const QString& filePath);

// RFC 1123 date of HTTP/1.1 in GMT with English names, 29 characters, whatever the locale.
QString FormatHttpDate(const QDateTime& time);

// MIME type from the file name's extension alone, or "unknown/unknown".
QString GetContentType(const QString& filePath);

// The AWS signature version 2 string-to-sign of an object PUT.
QString BuildStringToSign(const CanonicalPut& put);

// The AWS signature version 2 string-to-sign of an object DELETE.
QString BuildDeleteStringToSign(const QString& date, const QString& bucket, const QString& objectKey);

// HMAC-SHA1 of the string to sign (as UTF-8) under the secret (the low byte of each of its UTF-16
// units), in Base64.
QString SignV2(const QString& stringToSign, const QString& secretKey);

// Standard Base64 with padding and without line breaks.
QString EncodeBase64(QByteArrayView bytes);

// "AWS <key id>:<signature>".
QString FormatAuthorization(const QString& accessKey, const QString& signature);

// The Authorization value of the PUT: string-to-sign, signature, then the value.
QString BuildAuthorization(const CanonicalPut& put, const QString& accessKey, const QString& secretKey);
