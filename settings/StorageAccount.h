#pragma once

#include "settings/Settings.h"

#include <QString>

// Where and how uploads go, read from the settings. An option the store does not hold takes the
// behaviour of a store from before it: signature version 2, plain HTTP, the bucket as a host name,
// the public-read ACL sent, and the address derived from the server.
struct StorageAccount {
    QString server; // host or host:port
    QString bucket;
    QString region;
    int signature = 2;
    bool https = false;
    bool pathStyle = false;
    bool publicAcl = true;
    QString publicUrlBase; // empty: derived from the server and the addressing style

    bool operator==(const StorageAccount&) const = default;
};

StorageAccount StorageAccountOf(const Settings& settings);

// The region of an Amazon S3 endpoint ("s3.eu-west-1.amazonaws.com", "s3-eu-west-1.amazonaws.com",
// "s3.dualstack.eu-west-1.amazonaws.com"), and "us-east-1" for any other host.
QString DerivedRegion(const QString& server);
