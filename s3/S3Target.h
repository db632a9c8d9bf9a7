#pragma once

#include "base/StorageOptions.h"

#include <QString>

struct S3Credentials {
    QString accessKey;
    QString secretKey;

    bool operator==(const S3Credentials&) const = default;
};

// The bucket that requests go to, and everything they need to reach it and to be signed: the one
// shape in which uploads, deletes and the connection check take an account.
struct S3Target {
    QString endpoint; // host or host:port
    QString bucket;
    S3Credentials credentials;
    StorageOptions options;

    bool operator==(const S3Target&) const = default;
};

// Where one request for an object goes.
struct ObjectAddress {
    // What the connection is made to: the server itself over plain HTTP, where the Host header names
    // the bucket; over HTTPS the host that the certificate must name.
    QString connectTo;
    // The Host header: the server, or the bucket as a subdomain of it.
    QString host;
    // The path before percent-encoding: "/<bucket>/<key>" path-style, "/<key>" otherwise.
    QString path;
};

ObjectAddress AddressOf(const S3Target& target, const QString& objectKey);
