#include "settings/StorageNames.h"

#include <QRegularExpression>

namespace {

constexpr int MaxPort = 65535;

// The bucket-name rule in the words of both messages.
constexpr char BucketNameRule[] = "3 to 63 lower-case letters, digits, dots and hyphens";

// Anchored at the very start and end: "$" alone also matches before a final line break, which let
// "bkt\n" through as a name.
QRegularExpression wholeText(const char* pattern) {
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)));
}

} // namespace

bool IsEndpoint(const QString& server) {
    static const QRegularExpression endpoint =
        wholeText("(?:[A-Za-z0-9_](?:[A-Za-z0-9._-]*[A-Za-z0-9_])?|\\[[0-9A-Fa-f:.]+\\])(?::([0-9]{1,5}))?");
    const QRegularExpressionMatch match = endpoint.match(server);
    if (!match.hasMatch())
        return false;
    if (!match.hasCaptured(1))
        return true;
    const int port = match.captured(1).toInt();
    return port >= 1 && port <= MaxPort;
}

bool IsBucketName(const QString& bucket) {
    static const QRegularExpression name = wholeText("[a-z0-9][a-z0-9.-]{1,61}[a-z0-9]");
    static const QRegularExpression address = wholeText("[0-9]{1,3}(\\.[0-9]{1,3}){3}");
    return name.match(bucket).hasMatch() && !bucket.contains(QStringLiteral("..")) &&
           !address.match(bucket).hasMatch();
}

CError CheckStorageNames(const QString& server, const QString& bucket) {
    if (!IsEndpoint(server))
        return ErrorWithText(QString::fromUtf8(
            "The upload server setting (m_upload_server) is wrong.\r\nIt must be a host name or "
            "address, optionally followed by :port with a port from 1 to 65535."));
    if (!IsBucketName(bucket))
        return ErrorWithText(
            FormatText("The bucket setting (m_bucket) is wrong.\r\nA bucket name has %s, and "
                       "starts and ends with a letter or a digit.",
                       BucketNameRule));
    return {};
}

CError CheckEnteredNames(const QString& server, const QString& bucket) {
    if (!IsEndpoint(server))
        return ErrorWithText(QString::fromUtf8(
            "Endpoint is wrong.\r\nPlease enter a host name, or host:port with a port from 1 to "
            "65535."));
    if (!IsBucketName(bucket))
        return ErrorWithText(FormatText("Bucket is wrong.\r\nPlease enter the name of the bucket: %s, "
                                        "starting and ending with a letter or a digit.",
                                        BucketNameRule));
    return {};
}
