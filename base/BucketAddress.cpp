#include "base/BucketAddress.h"

QString BucketAddress(const QString& bucket, const QString& server, bool https, bool pathStyle) {
    const QString scheme = https ? QStringLiteral("https://") : QStringLiteral("http://");
    return pathStyle ? scheme + server + u'/' + bucket : scheme + bucket + u'.' + server;
}
