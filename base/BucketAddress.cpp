#include "base/BucketAddress.h"

BucketLocation LocateBucket(const QString& bucket, const QString& server, bool pathStyle) {
    if (pathStyle)
        return {server, u'/' + bucket};
    return {bucket + u'.' + server, QString()};
}

QString BucketAddress(const QString& bucket, const QString& server, bool https, bool pathStyle) {
    const QString scheme = https ? QStringLiteral("https://") : QStringLiteral("http://");
    const BucketLocation location = LocateBucket(bucket, server, pathStyle);
    return scheme + location.host + location.pathPrefix;
}
