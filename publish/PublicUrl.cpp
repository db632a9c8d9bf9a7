#include "publish/PublicUrl.h"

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
    const QString scheme = address.https ? QStringLiteral("https://") : QStringLiteral("http://");
    return address.pathStyle ? scheme + address.server + u'/' + address.bucket
                             : scheme + address.bucket + u'.' + address.server;
}

} // namespace

QString PublicUrl(const PublicAddress& address, const QString& userId, const QString& path) {
    return baseOf(address) + u'/' + userId + u'/' + fileNameOf(path);
}

QString PublicUrl(const QString& bucket, const QString& server, const QString& userId, const QString& path) {
    PublicAddress address;
    address.bucket = bucket;
    address.server = server;
    return PublicUrl(address, userId, path);
}
