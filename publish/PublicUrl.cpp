#include "publish/PublicUrl.h"

#include "base/BucketAddress.h"

#include <QUrl>

namespace {

QString fileNameOf(const QString& path) {
    return path.section(u'/', -1);
}

QString baseOf(const PublicAddress& address) {
    if (!address.base.isEmpty()) {
        QString base = address.base;
        // "https://cdn.example/" and "https://cdn.example" name the same place.
        while (base.endsWith(u'/'))
            base.chop(1);
        return base;
    }
    return BucketAddress(address.bucket, address.server, address.https, address.pathStyle);
}

} // namespace

namespace {

// As the path went on the wire: every byte but the unreserved characters and '/' percent-encoded,
// so that '?' or '#' in a user id still names the stored object.
QString encodedSegment(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("/")));
}

} // namespace

QString PublicUrl(const PublicAddress& address, const QString& userId, const QString& path) {
    return baseOf(address) + u'/' + encodedSegment(userId) + u'/' + encodedSegment(fileNameOf(path));
}

QString PublicUrl(const QString& bucket, const QString& server, const QString& userId, const QString& path) {
    PublicAddress address;
    address.bucket = bucket;
    address.server = server;
    return PublicUrl(address, userId, path);
}
