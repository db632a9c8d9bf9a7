#include "settings/StorageNames.h"

#include <QRegularExpression>

#include <utility>

namespace {

constexpr int MaxPort = 65535;

constexpr int HttpPort = 80;
constexpr int HttpsPort = 443;

// Anchored at the very start and end: "$" alone also matches before a final line break, which let
// "bkt\n" through as a name.
QRegularExpression wholeText(const char* pattern) {
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)));
}

// The endpoint text without the scheme and the final slash that providers show around it.
struct EndpointParts {
    QString rest;
    std::optional<bool> https;
};

EndpointParts splitEndpoint(const QString& text) {
    EndpointParts parts{text, std::nullopt};
    for (const auto& [scheme, https] : {std::pair{u"https://", true}, std::pair{u"http://", false}}) {
        if (parts.rest.startsWith(QStringView(scheme), Qt::CaseInsensitive)) {
            parts.rest.remove(0, QStringView(scheme).size());
            parts.https = https;
            break;
        }
    }
    if (parts.rest.endsWith(u'/'))
        parts.rest.chop(1);
    return parts;
}

// A host and port followed by a path is told apart from a text that is no endpoint at all: the path
// is often the bucket, copied with the address.
CError wrongEndpoint(const QString& rest) {
    const qsizetype slash = rest.indexOf(u'/');
    if (slash > 0 && IsEndpoint(rest.left(slash)))
        return ErrorWithText(FormatText("Endpoint is wrong.\r\nAn endpoint is a host and port only: please "
                                        "remove \"%s\" from it; a bucket name goes under Bucket.",
                                        rest.mid(slash)));
    return ErrorWithText(QString::fromUtf8(
        "Endpoint is wrong.\r\nPlease enter a host name, or host:port with a port from 1 to 65535."));
}

// "host:443" after "https://" is the host alone, as "host:80" after "http://".
QString withoutOwnPort(const QString& server, bool https) {
    const QString ownPort = u':' + QString::number(https ? HttpsPort : HttpPort);
    return server.endsWith(ownPort) ? server.chopped(ownPort.size()) : server;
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
        return wrongEndpoint(splitEndpoint(server).rest);
    if (!IsBucketName(bucket))
        return ErrorWithText(QString::fromUtf8(
            "Bucket is wrong.\r\nPlease enter the name of the bucket: 3 to 63 lower-case letters, digits, "
            "dots and hyphens, starting and ending with a letter or a digit."));
    return {};
}

CError ParseEnteredEndpoint(const QString& text, EnteredEndpoint& endpoint) {
    const EndpointParts parts = splitEndpoint(text);
    if (!IsEndpoint(parts.rest))
        return wrongEndpoint(parts.rest);
    endpoint = {parts.https ? withoutOwnPort(parts.rest, *parts.https) : parts.rest, parts.https};
    return {};
}
