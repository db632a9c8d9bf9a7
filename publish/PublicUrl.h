#pragma once

#include <QString>

// What decides where uploaded files can be read.
struct PublicAddress {
    QString bucket;
    QString server; // host or host:port
    bool https = false;
    bool pathStyle = false;
    // A custom domain or CDN address, which may carry a path; empty derives the address from the
    // server and the addressing style.
    QString base;
};

// "<base>/user/file": "http://bucket.server/user/file" virtual-hosted, "http://server/bucket/user/file"
// path-style, or the custom base followed by the user and the file name.
QString PublicUrl(const PublicAddress& address, const QString& userId, const QString& path);

// The address of the first accounts: "http://bucket.server/user/file".
QString PublicUrl(const QString& bucket, const QString& server, const QString& userId, const QString& path);
