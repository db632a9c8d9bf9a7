#include "base/AppStrings.h"
#include "settings/SettingsStore.h"
#include "settings/StorageAccount.h"

#include "tests/settings/AccountPrinting.h"
#include "tests/support/TempUserStore.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class StorageAccountInTheStore : public testing::Test {
protected:
    void SetUp() override { InitAppStrings(); }

    // The account as loaded, and what loading said of the values it did not understand.
    StorageAccount load(QString* said = nullptr) {
        Settings settings;
        SettingsStore store(&settings);
        store.LoadSettings();
        if (said)
            *said = store.NotUnderstood().GetText();
        return settings.m_account;
    }

    testing_support::TempUserStore user;
};

// What each stored text reads as; a value the store does not hold keeps the first behaviour.
TEST_F(StorageAccountInTheStore, UnsetOptionsKeepTheFirstBehaviour) {
    const std::vector<std::pair<const char*, const char*>> legacy = {
        {"m_upload_server", "s3.eu-west-1.amazonaws.com"}, {"m_bucket", "bkt"}, {"m_access_key", "AKID"}};
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> stored; // on top of the legacy values
        StorageAccount expected;
        const char* said = ""; // FILE for the settings file
    } cases[] = {
        {"store from before the options",
         {},
         {.server = "s3.eu-west-1.amazonaws.com", .bucket = "bkt", .accessKey = "AKID"}},
        {"every option set",
         {{"m_region", "auto"},
          {"m_signature", "4"},
          {"m_https", "1"},
          {"m_path_style", "1"},
          {"m_public_acl", "0"},
          {"m_public_url_base", "https://cdn.example.com/pics"}},
         {.server = "s3.eu-west-1.amazonaws.com",
          .bucket = "bkt",
          .accessKey = "AKID",
          .options = {.region = "auto", .signature = 4, .https = true, .pathStyle = true, .publicAcl = false},
          .publicUrlBase = "https://cdn.example.com/pics",
          .optionsStored = true}},
        {"values that are neither choice",
         {{"m_signature", "3"}, {"m_https", "yes"}, {"m_public_acl", ""}},
         {.server = "s3.eu-west-1.amazonaws.com",
          .bucket = "bkt",
          .accessKey = "AKID",
          .optionsStored = true},
         "Not understood in the settings file FILE, and left as written there:\r\n"
         "\tm_signature=3: it is 2 or 4; 2 is used.\r\n"
         "\tm_https=yes: a switch is 1 or 0 (true or false); 0 is used."},
        {"empty values are absent ones",
         {{"m_upload_server", ""}, {"m_bucket", ""}, {"m_region", ""}, {"m_public_url_base", ""}},
         {.accessKey = "AKID"}},
    };
    for (const auto& c : cases) {
        testing_support::TempUserStore own;
        for (const auto& [name, value] : legacy)
            own.writeValue(own.appFile(), name, value);
        for (const auto& [name, value] : c.stored)
            own.writeValue(own.appFile(), name, value);
        QString said;
        EXPECT_EQ(load(&said), c.expected) << c.name;
        EXPECT_EQ(said, QString::fromUtf8(c.said).replace("FILE", own.appFile())) << c.name;
    }
}

TEST_F(StorageAccountInTheStore, AStoreWithoutOptionsGainsNoneOnSave) {
    Settings settings;
    SettingsStore store(&settings);
    store.LoadSettings();
    settings.m_account.accessKey = "AKID";
    ASSERT_FALSE(store.SaveSettings().IsError());
    for (const char* name :
         {"m_region", "m_signature", "m_https", "m_path_style", "m_public_acl", "m_public_url_base"})
        EXPECT_FALSE(user.hasValue(user.appFile(), name)) << name;
    EXPECT_EQ(user.readValue(user.appFile(), "m_access_key"), "AKID");
}

// Stored texts are those the first versions wrote and read: "1"/"0" switches, the version's number.
TEST_F(StorageAccountInTheStore, SavedOptionsAreStoredAsTextsAndComeBack) {
    Settings settings;
    SettingsStore store(&settings);
    store.LoadSettings();
    StorageAccount& account = settings.m_account;
    account.options = {
        .region = "eu-central-1", .signature = 4, .https = true, .pathStyle = false, .publicAcl = false};
    account.publicUrlBase = "https://cdn.example.com";
    account.optionsStored = true;
    ASSERT_FALSE(store.SaveSettings().IsError());
    const std::pair<const char*, const char*> stored[] = {
        {"m_region", "eu-central-1"}, {"m_signature", "4"},  {"m_https", "1"},
        {"m_path_style", "0"},        {"m_public_acl", "0"}, {"m_public_url_base", "https://cdn.example.com"},
    };
    for (const auto& [name, text] : stored)
        EXPECT_EQ(user.readValue(user.appFile(), name), text) << name;
    EXPECT_EQ(load(), account);
}

// Emptying the region or the address base in the dialog must make it derived again, not leave the
// stored value in place.
TEST_F(StorageAccountInTheStore, AnEmptiedOptionIsDerivedAgainAfterReloading) {
    user.writeValue(user.appFile(), "m_region", "eu-central-1");
    user.writeValue(user.appFile(), "m_public_url_base", "https://cdn.example.com");
    Settings settings;
    SettingsStore store(&settings);
    store.LoadSettings();
    settings.m_account.options.region.clear();
    settings.m_account.publicUrlBase.clear();
    ASSERT_FALSE(store.SaveSettings().IsError());

    const StorageAccount reloaded = load();
    EXPECT_EQ(reloaded.options.region, "");
    EXPECT_EQ(reloaded.publicUrlBase, "");
    EXPECT_EQ(user.readValue(user.appFile(), "m_signature"), "2") << "the others are stored explicitly";
}

} // namespace
