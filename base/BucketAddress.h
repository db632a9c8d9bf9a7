#pragma once

#include <QString>

// Where a bucket's objects are read when no other address is set: "scheme://bucket.server" with
// the bucket as a host name, "scheme://server/bucket" path-style.
QString BucketAddress(const QString& bucket, const QString& server, bool https, bool pathStyle);
