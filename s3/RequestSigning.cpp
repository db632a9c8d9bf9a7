#include "s3/RequestSigning.h"

#include "base/OutputFormat.h"
#include "s3/AmazonException.h"
#include "s3/Hmac.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QMimeDatabase>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QByteArray KeyBytes(const QString& key) {
    QByteArray bytes(key.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < key.size(); ++i)
        bytes[i] = static_cast<char>(key.at(i).unicode() & 0xFF);
    return bytes;
}

// The value of the named header, empty when the request has none.
QString HeaderValue(const RequestHeaders& headers, QLatin1StringView name) {
    const auto found = std::find_if(headers.begin(), headers.end(), [name](const auto& header) {
        return header.first.compare(name, Qt::CaseInsensitive) == 0;
    });
    return found == headers.end() ? QString() : found->second.trimmed();
}

} // namespace

QString GetFileName(const QString& filePath) {
    const QString path = QDir::fromNativeSeparators(filePath);
    // With no separator lastIndexOf gives -1, so mid starts at 0 and keeps the whole path; a path
    // ending in a separator gives an empty name.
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

QString CanonicalAmzHeaders(const RequestHeaders& headers) {
    // A map keeps the names sorted and the values of one name in the order they were given.
    QMap<QString, QStringList> amz;
    for (const auto& [name, value] : headers) {
        const QString lower = name.trimmed().toLower();
        if (lower.startsWith(QLatin1StringView("x-amz-")))
            amz[lower].append(value.trimmed());
    }
    QString lines;
    for (auto it = amz.cbegin(); it != amz.cend(); ++it)
        lines += it.key() + QLatin1Char(':') + it.value().join(QLatin1Char(',')) + QLatin1Char('\n');
    return lines;
}

QString BuildStringToSign(const CanonicalRequest& request) {
    return request.method + QStringLiteral("\n\n") + HeaderValue(request.headers, "Content-Type"_L1) +
           QLatin1Char('\n') + HeaderValue(request.headers, "Date"_L1) + QLatin1Char('\n') +
           CanonicalAmzHeaders(request.headers) + request.resource;
}

QString SignV2(const QString& stringToSign, const QString& secretKey) {
    // The key is made by KeyBytes, not as UTF-8: U+00E9 gives one byte here, but two in version
    // 4's SigningKey.
    return EncodeBase64(HmacSha("SHA1", KeyBytes(secretKey), stringToSign.toUtf8()));
}

QString EncodeBase64(QByteArrayView bytes) {
    return QString::fromLatin1(bytes.toByteArray().toBase64());
}

QString FormatAuthorization(const QString& accessKey, const QString& signature) {
    return QStringLiteral("AWS %1:%2").arg(accessKey, signature);
}

QString BuildAuthorization(const CanonicalRequest& request, const QString& accessKey,
                           const QString& secretKey) {
    const QString stringToSign = BuildStringToSign(request);
    const QString signature = SignV2(stringToSign, secretKey);
    return FormatAuthorization(accessKey, signature);
}
