#include "base/AppStrings.h"
#include "settings/SettingsStore.h"
#include "settings/StorageAccount.h"

#include "tests/support/TempUserStore.h"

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

TEST(StorageAccountOf, UnsetOptionsKeepTheFirstBehaviour) {
    Settings legacy;
    legacy.m_upload_server = "s3.eu-west-1.amazonaws.com";
    legacy.m_bucket = "bkt";
    Settings modern = legacy;
    modern.m_region = "auto";
    modern.m_signature = "4";
    modern.m_https = "1";
    modern.m_path_style = "1";
    modern.m_public_acl = "0";
    modern.m_public_url_base = "https://cdn.example.com/pics";
    Settings odd = legacy;
    odd.m_signature = "3";
    odd.m_https = "yes";
    odd.m_public_acl = "";
    const struct {
        const char* name;
        Settings settings;
        StorageAccount expected;
    } cases[] = {
        {"store from before the options",
         legacy,
         {"s3.eu-west-1.amazonaws.com", "bkt", "eu-west-1", 2, false, false, true, ""}},
        {"every option set",
         modern,
         {"s3.eu-west-1.amazonaws.com", "bkt", "auto", 4, true, true, false, "https://cdn.example.com/pics"}},
        {"values that are neither choice",
         odd,
         {"s3.eu-west-1.amazonaws.com", "bkt", "eu-west-1", 2, false, false, true, ""}},
    };
    for (const auto& c : cases) {
        const StorageAccount account = StorageAccountOf(c.settings);
        EXPECT_EQ(account.server, c.expected.server) << c.name;
        EXPECT_EQ(account.bucket, c.expected.bucket) << c.name;
        EXPECT_EQ(account.region, c.expected.region) << c.name;
        EXPECT_EQ(account.signature, c.expected.signature) << c.name;
        EXPECT_EQ(account.https, c.expected.https) << c.name;
        EXPECT_EQ(account.pathStyle, c.expected.pathStyle) << c.name;
        EXPECT_EQ(account.publicAcl, c.expected.publicAcl) << c.name;
        EXPECT_EQ(account.publicUrlBase, c.expected.publicUrlBase) << c.name;
    }
}

class StorageOptionsInTheStore : public testing::Test {
protected:
    void SetUp() override { InitAppStrings(); }
    testing_support::TempUserStore user;
};

TEST_F(StorageOptionsInTheStore, AStoreWithoutThemGainsNoneOnSave) {
    Settings settings;
    SettingsStore store(&settings);
    store.LoadSettings();
    ASSERT_FALSE(store.SaveSettings().IsError());
    for (const char* name :
         {"m_region", "m_signature", "m_https", "m_path_style", "m_public_acl", "m_public_url_base"})
        EXPECT_FALSE(user.hasValue(user.appFile(), name)) << name;
}

TEST_F(StorageOptionsInTheStore, SavedValuesComeBack) {
    Settings settings;
    SettingsStore store(&settings);
    store.LoadSettings();
    settings.m_region = "eu-central-1";
    settings.m_signature = "4";
    settings.m_https = "1";
    settings.m_path_style = "0";
    settings.m_public_acl = "0";
    settings.m_public_url_base = "https://cdn.example.com";
    ASSERT_FALSE(store.SaveSettings().IsError());
    EXPECT_EQ(user.readValue(user.appFile(), "m_path_style"), "0");

    Settings reloaded;
    SettingsStore(&reloaded).LoadSettings();
    EXPECT_EQ(reloaded.m_region, "eu-central-1");
    EXPECT_EQ(reloaded.m_signature, "4");
    EXPECT_EQ(reloaded.m_https, "1");
    EXPECT_EQ(reloaded.m_path_style, "0");
    EXPECT_EQ(reloaded.m_public_acl, "0");
    EXPECT_EQ(reloaded.m_public_url_base, "https://cdn.example.com");
}

// Emptying the region or the address base in the dialog must make it derived again, not leave the
// stored value in place.
TEST_F(StorageOptionsInTheStore, AnEmptiedOptionIsDerivedAgainAfterReloading) {
    Settings settings;
    SettingsStore store(&settings);
    store.LoadSettings();
    settings.m_region = "eu-central-1";
    settings.m_public_url_base = "https://cdn.example.com";
    ASSERT_FALSE(store.SaveSettings().IsError());
    settings.m_region.clear();
    settings.m_public_url_base.clear();
    ASSERT_FALSE(store.SaveSettings().IsError());

    Settings reloaded;
    SettingsStore(&reloaded).LoadSettings();
    EXPECT_EQ(reloaded.m_region, "");
    EXPECT_EQ(reloaded.m_public_url_base, "");
    EXPECT_FALSE(user.hasValue(user.appFile(), "m_signature")) << "one never stored stays absent";
}

} // namespace
