#include "publish/PublicUrl.h"

#include "base/BucketAddress.h"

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

QString PublicUrl(const PublicAddress& address, const QString& userId, const QString& path) {
    return baseOf(address) + u'/' + userId + u'/' + fileNameOf(path);
}

QString PublicUrl(const QString& bucket, const QString& server, const QString& userId, const QString& path) {
    PublicAddress address;
    address.bucket = bucket;
    address.server = server;
    return PublicUrl(address, userId, path);
}
