#include "base/StorageOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(DerivedRegion, FromAmazonHostsOtherwiseUsEast1) {
    const struct {
        const char* server;
        const char* region;
    } cases[] = {
        {"s3.amazonaws.com", "us-east-1"},
        {"s3.eu-west-1.amazonaws.com", "eu-west-1"},
        {"s3-ap-southeast-2.amazonaws.com", "ap-southeast-2"},
        {"s3.dualstack.us-west-2.amazonaws.com", "us-west-2"},
        {"bkt.s3.eu-central-1.amazonaws.com", "eu-central-1"},
        {"s3.us-gov-west-1.amazonaws.com", "us-gov-west-1"},
        {"S3.EU-WEST-3.AMAZONAWS.COM:443", "eu-west-3"},
        {"s3-accelerate.amazonaws.com", "us-east-1"},
        {"s3-external-1.amazonaws.com", "us-east-1"},
        {"s3.localhost:4569", "us-east-1"},
        {"eu-west-1.example.com", "us-east-1"},
        {"amazonaws.com.example.org", "us-east-1"},
        {"", "us-east-1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DerivedRegion(QString::fromLatin1(c.server)), QString::fromLatin1(c.region)) << c.server;
}

// A region left empty is derived; a chosen one is used as it is, whatever the endpoint says.
TEST(SigningRegion, TheChosenOneOrTheDerivedOne) {
    EXPECT_EQ(SigningRegion({}, "s3.eu-west-1.amazonaws.com"), "eu-west-1");
    EXPECT_EQ(SigningRegion({.region = "auto"}, "s3.eu-west-1.amazonaws.com"), "auto");
}

} // namespace
