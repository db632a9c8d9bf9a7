/*
 * Computes the version 4 Authorization value in a chain: the request becomes a canonical text, its
 * hash goes into the string to sign, and a key derived from the secret, day and region signs that.
 * CanonicalHeaders feeds both the header lines and the list of names, which keeps the two in step.
 * One time must be used throughout and for the x-amz-date header, since its day appears in both
 * the scope and the key.
 */
#include "s3/SigV4.h"

#include "s3/AmazonException.h"
#include "s3/Hmac.h"

#include <QStringList>

#include <openssl/evp.h>

#include <algorithm>

namespace sigv4 {

namespace {

const QString kAlgorithm = QStringLiteral("AWS4-HMAC-SHA256");

QDateTime CheckedUtc(const QDateTime& time) {
    const QDateTime utc = time.toUTC();
    if (!utc.isValid() || utc.date().year() < 0 || utc.date().year() > 9999)
        throw AmazonException(QStringLiteral("Error converting system time to ISO time"));
    return utc;
}

// The canonical form of a header value: no outer white space, inner runs as one space.
QString TrimAll(const QString& value) {
    return value.simplified();
}

// Lower-case names with their trimmed values, sorted by name; the sort is stable so that
// repeated names keep the order they were given in.
std::vector<std::pair<QString, QString>> CanonicalHeaders(const Request& request) {
    std::vector<std::pair<QString, QString>> headers;
    headers.reserve(request.headers.size() + 1);
    headers.emplace_back(QStringLiteral("host"), TrimAll(request.host));
    for (const auto& [name, value] : request.headers)
        headers.emplace_back(name.trimmed().toLower(), TrimAll(value));
    // Sorting also puts equal names side by side, which SignedHeaders and CanonicalRequest rely on
    // to merge them.
    std::stable_sort(headers.begin(), headers.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return headers;
}

// Bytes of 0x80 and above match no range, whether char is signed or not, so they get escaped.
bool IsUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~';
}

} // namespace

QString Sha256Hex(QByteArrayView bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    size_t size = 0;
    // The one-shot call owns its context, so there is nothing to release here.
    if (EVP_Q_digest(nullptr, "SHA256", nullptr, bytes.data(), static_cast<size_t>(bytes.size()), digest,
                     &size) != 1)
        throw AmazonException(QStringLiteral("Error hashing data"));
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(size)).toHex());
}

QString FormatAmzDate(const QDateTime& time) {
    return CheckedUtc(time).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

QString CredentialScope(const QDateTime& time, const QString& region) {
    return CheckedUtc(time).toString(QStringLiteral("yyyyMMdd")) + u'/' + region +
           QStringLiteral("/s3/aws4_request");
}

QString EncodeUriPath(const QString& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString encoded;
    // Works byte by byte: U+00E9 is C3 A9 in UTF-8 and becomes "%C3%A9", a space "%20". A "%" is
    // itself escaped to "%25", so encoding a path twice changes it.
    for (const char c : path.toUtf8()) {
        if (IsUnreserved(c) || c == '/') {
            encoded += QLatin1Char(c);
        } else {
            // Made unsigned first, or a negative char would index outside kHex.
            const auto byte = static_cast<unsigned char>(c);
            encoded += u'%';
            encoded += QLatin1Char(kHex[byte >> 4]);
            encoded += QLatin1Char(kHex[byte & 0x0F]);
        }
    }
    return encoded;
}

QString SignedHeaders(const Request& request) {
    QStringList names;
    for (const auto& header : CanonicalHeaders(request)) {
        if (names.isEmpty() || names.last() != header.first)
            names.append(header.first);
    }
    return names.join(u';');
}

QString CanonicalRequest(const Request& request) {
    QString headerLines;
    const auto headers = CanonicalHeaders(request);
    // Merges a run of equal names into one line: "x-a" with the values 1 and 2 gives "x-a:1,2".
    for (auto it = headers.begin(); it != headers.end();) {
        QStringList values;
        const QString& name = it->first;
        for (; it != headers.end() && it->first == name; ++it)
            values.append(it->second);
        headerLines += name + u':' + values.join(u',') + u'\n';
    }
    // The header lines already end in a line feed and the join adds another, which gives the blank
    // line that the format needs after them. An empty query still takes its own line.
    return QStringList{request.method, request.path,           request.query,
                       headerLines,    SignedHeaders(request), request.payloadHash}
        .join(u'\n');
}

QString StringToSign(const QString& canonicalRequest, const QDateTime& time, const QString& region) {
    return QStringList{kAlgorithm, FormatAmzDate(time), CredentialScope(time, region),
                       Sha256Hex(canonicalRequest.toUtf8())}
        .join(u'\n');
}

QByteArray SigningKey(const QString& secretKey, const QDateTime& time, const QString& region) {
    const QByteArray day = CheckedUtc(time).toString(QStringLiteral("yyyyMMdd")).toUtf8();
    // Each HMAC's raw result is the key of the next, so the order of day, region and service
    // matters. The final key holds for one UTC day and region only.
    const QByteArray dateKey = HmacSha("SHA256", QByteArray("AWS4") + secretKey.toUtf8(), day);
    const QByteArray regionKey = HmacSha("SHA256", dateKey, region.toUtf8());
    const QByteArray serviceKey = HmacSha("SHA256", regionKey, "s3");
    return HmacSha("SHA256", serviceKey, "aws4_request");
}

QString Signature(const Request& request, const Credentials& credentials, const QDateTime& time) {
    const QString toSign = StringToSign(CanonicalRequest(request), time, credentials.region);
    const QByteArray key = SigningKey(credentials.secretKey, time, credentials.region);
    return QString::fromLatin1(HmacSha("SHA256", key, toSign.toUtf8()).toHex());
}

// The scope and header names written here are computed again inside Signature from the same
// arguments, so the text and the signature agree.
QString Authorization(const Request& request, const Credentials& credentials, const QDateTime& time) {
    return kAlgorithm + QStringLiteral(" Credential=") + credentials.accessKey + u'/' +
           CredentialScope(time, credentials.region) + QStringLiteral(", SignedHeaders=") +
           SignedHeaders(request) + QStringLiteral(", Signature=") + Signature(request, credentials, time);
}

} // namespace sigv4
