#pragma once

#include <QString>

// Where a bucket's objects are on its server, the one rule for both addressing styles: path-style,
// the server itself with the bucket as the first segment of the path; otherwise the bucket as a
// subdomain of the server.
struct BucketLocation {
    QString host;       // host or host:port
    QString pathPrefix; // "/bucket" path-style, empty otherwise
};

BucketLocation LocateBucket(const QString& bucket, const QString& server, bool pathStyle);

// Where a bucket's objects are read when no other address is set: "scheme://bucket.server" with
// the bucket as a host name, "scheme://server/bucket" path-style.
QString BucketAddress(const QString& bucket, const QString& server, bool https, bool pathStyle);
