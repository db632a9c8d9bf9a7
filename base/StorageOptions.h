#pragma once

#include <QString>

#include <utility>
#include <vector>

// How requests reach a bucket and how they are signed. The defaults are the behaviour of the first
// accounts, which a store from before each option keeps: signature version 2, plain HTTP, the bucket
// as a host name, the object made public with the public-read ACL, and the region derived from the
// endpoint. An option that is a request header needs nothing else in s3/: its field here and its
// row in OptionHeaderRows (StorageOptions.cpp), besides its stored name and its dialog row.
struct StorageOptions {
    QString region; // empty: derived from the endpoint
    int signature = 2;
    bool https = false;
    bool pathStyle = false;
    bool publicAcl = true;

    bool operator==(const StorageOptions&) const = default;
};

// The canned ACL that makes an object readable by everyone: what the public ACL option sends, and
// the value of the m_acl setting.
inline constexpr const char* PublicReadAcl = "public-read";

// Header pairs of a request: names in any case, in the order they go on the wire.
using RequestHeaders = std::vector<std::pair<QString, QString>>;

// The headers that the options add to every object PUT, in the order of their rows; an option at
// its "nothing to say" value adds none.
RequestHeaders OptionHeaders(const StorageOptions& options);

// The signature versions an account can choose.
inline constexpr int SignatureVersions[] = {2, 4};

// The region of an Amazon S3 endpoint ("s3.eu-west-1.amazonaws.com", "s3-eu-west-1.amazonaws.com",
// "s3.dualstack.eu-west-1.amazonaws.com"), and "us-east-1" for any other host.
QString DerivedRegion(const QString& endpoint);

// The region that requests to the endpoint are signed for: the chosen one, or the derived one.
QString SigningRegion(const StorageOptions& options, const QString& endpoint);
