#include "s3/RequestSigning.h"

#include "base/OutputFormat.h"
#include "s3/AmazonException.h"
#include "s3/Hmac.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>

namespace {

QByteArray KeyBytes(const QString& key) {
    QByteArray bytes(key.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < key.size(); ++i)
        bytes[i] = static_cast<char>(key.at(i).unicode() & 0xFF);
    return bytes;
}

} // namespace

QString GetFileName(const QString& filePath) {
    const QString path = QDir::fromNativeSeparators(filePath);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FormatHttpDate(const QDateTime& time) {
    const QDateTime utc = time.toUTC();
    // Outside four-digit years the text would not have its fixed 29 characters.
    if (!utc.isValid() || utc.date().year() < 1 || utc.date().year() > 9999)
        throw AmazonException(QStringLiteral("Error converting system time to RFC time"));
    // The C locale gives the English day and month names that HTTP requires.
    return QLocale::c().toString(utc, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
}

QString GetContentType(const QString& filePath) {
    // A converted picture is served as the type it was encoded as, whatever the system's types say.
    if (const OutputFormatRow* row = OutputFormatOfExtension(QFileInfo(filePath).suffix()))
        return QString::fromLatin1(row->mime);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(filePath, QMimeDatabase::MatchExtension);
    return type.isDefault() ? QStringLiteral("unknown/unknown") : type.name();
}

QString BuildStringToSign(const CanonicalPut& put) {
    const QString acl = put.publicRead ? QStringLiteral("x-amz-acl:public-read\n") : QString();
    return QStringLiteral("PUT\n") + QLatin1Char('\n') + put.contentType + QLatin1Char('\n') + put.date +
           QLatin1Char('\n') + acl + QStringLiteral("/%1/%2/%3").arg(put.bucket, put.folder, put.fileName);
}

QString BuildDeleteStringToSign(const QString& date, const QString& bucket, const QString& objectKey) {
    return QStringLiteral("DELETE\n\n\n") + date + QStringLiteral("\n/") + bucket + QLatin1Char('/') +
           objectKey;
}

QString SignV2(const QString& stringToSign, const QString& secretKey) {
    return EncodeBase64(HmacSha("SHA1", KeyBytes(secretKey), stringToSign.toUtf8()));
}

QString EncodeBase64(QByteArrayView bytes) {
    return QString::fromLatin1(bytes.toByteArray().toBase64());
}

QString FormatAuthorization(const QString& accessKey, const QString& signature) {
    return QStringLiteral("AWS %1:%2").arg(accessKey, signature);
}

QString BuildAuthorization(const CanonicalPut& put, const QString& accessKey, const QString& secretKey) {
    const QString stringToSign = BuildStringToSign(put);
    const QString signature = SignV2(stringToSign, secretKey);
    return FormatAuthorization(accessKey, signature);
}
