#include "settings/StorageAccount.h"
#include "settings/StorageForm.h"
#include "settings/StorageNames.h"

#include <gtest/gtest.h>

namespace {

TEST(IsEndpoint, HostOrHostAndPort) {
    const struct {
        const char* server;
        bool valid;
    } cases[] = {
        {"s3.amazonaws.com", true},
        {"localhost:9000", true},
        {"127.0.0.1:1", true},
        {"storage.example.net:65535", true},
        {"my_host", true},
        {"", false},
        {"http://s3.amazonaws.com", false},
        {"s3.amazonaws.com/bucket", false},
        {"host:", false},
        {"host:0", false},
        {"host:65536", false},
        {"host:123456", false},
        {"host:80:80", false},
        {":80", false},
        {"two words", false},
        {"[::1]:9000", true},
        {"host\r\nX-Injected: yes", false},
        {".example.com", false},
        {"user@host", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsEndpoint(QString::fromUtf8(c.server)), c.valid) << '"' << c.server << '"';
}

// A bucket becomes a host name and a header line: a line break in it once went on the wire as
// extra header lines.
TEST(IsBucketName, S3sNamingRule) {
    const struct {
        QString bucket;
        bool valid;
    } cases[] = {
        {"bkt", true},
        {"my.bucket-01", true},
        {QString(63, u'a'), true},
        {"ab", false},
        {QString(64, u'a'), false},
        {"Bucket", false},
        {"under_score", false},
        {"-start", false},
        {"end-", false},
        {"two..dots", false},
        {"192.168.1.1", false},
        {"bkt\r\nX-Injected: yes\r\nAuthorization: AWS forged", false},
        {"bkt\"><script>", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsBucketName(c.bucket), c.valid) << '"' << c.bucket.toStdString() << '"';
}

TEST(CheckStorageNames, NamesTheSettingThatIsWrong) {
    const struct {
        const char* server;
        const char* bucket;
        const char* message;
    } cases[] = {
        {"s3.example.com:9000", "bkt", ""},
        {"s3.example.com\r\nX-Injected: yes", "bkt",
         "The upload server setting (m_upload_server) is wrong.\r\nIt must be a host name or address, "
         "optionally "
         "followed by :port with a port from 1 to 65535."},
        {"s3.example.com", "bkt\nX-Injected: yes",
         "The bucket setting (m_bucket) is wrong.\r\nA bucket name has 3 to 63 lower-case letters, digits, "
         "dots "
         "and hyphens, and starts and ends with a letter or a digit."},
    };
    for (const auto& c : cases) {
        const CError error = CheckStorageNames(QString::fromUtf8(c.server), QString::fromUtf8(c.bucket));
        EXPECT_EQ(error.IsError(), *c.message != '\0') << c.message;
        EXPECT_EQ(error.GetText(), QString::fromUtf8(c.message));
    }
}

Settings oldStore() {
    Settings settings;
    settings.m_upload_server = "s3.eu-west-1.amazonaws.com";
    settings.m_bucket = "bkt";
    settings.m_access_key = "AKID";
    settings.m_secret_key = "stored secret";
    settings.m_user_id = "0123456789abcdef";
    return settings;
}

// What the dialog shows for a record; and OK without changes must give the account it read.
TEST(StorageFormOf, ShowsTheAccountOrProposalsForANewOne) {
    Settings fresh = oldStore();
    fresh.m_access_key.clear();
    Settings optionOnly = fresh;
    optionOnly.m_public_url_base = "https://cdn.example.com";
    Settings everything = oldStore();
    everything.m_region = "auto";
    everything.m_signature = "4";
    everything.m_https = "1";
    everything.m_path_style = "1";
    everything.m_public_acl = "0";
    everything.m_public_url_base = "https://cdn.example.com";
    const struct {
        const char* name;
        Settings settings;
        StorageForm expected;
    } cases[] = {
        {"store from before the options",
         oldStore(),
         {"s3.eu-west-1.amazonaws.com", "bkt", "AKID", "", "", 2, false, false, true, ""}},
        {"new account: no access key, no option",
         fresh,
         {"s3.eu-west-1.amazonaws.com", "bkt", "", "", "", 4, true, false, false, ""}},
        {"one option stored is no new account",
         optionOnly,
         {"s3.eu-west-1.amazonaws.com", "bkt", "", "", "", 2, false, false, true, "https://cdn.example.com"}},
        {"every option stored",
         everything,
         {"s3.eu-west-1.amazonaws.com", "bkt", "AKID", "", "auto", 4, true, true, false,
          "https://cdn.example.com"}},
    };
    for (const auto& c : cases) {
        const StorageForm form = StorageFormOf(c.settings);
        EXPECT_TRUE(form == c.expected) << c.name;

        Settings taken = c.settings;
        ApplyStorageForm(form, taken);
        EXPECT_EQ(taken.m_secret_key, "stored secret") << c.name << ": no secret typed";
        const StorageAccount account = StorageAccountOf(taken);
        EXPECT_EQ(account.region, c.expected.region.isEmpty() ? "eu-west-1" : c.expected.region) << c.name;
        EXPECT_EQ(account.signature, c.expected.signature) << c.name;
        EXPECT_EQ(account.https, c.expected.https) << c.name;
        EXPECT_EQ(account.pathStyle, c.expected.pathStyle) << c.name;
        EXPECT_EQ(account.publicAcl, c.expected.publicAcl) << c.name;
    }
}

TEST(ApplyStorageForm, WritesExplicitOptionsAndATypedSecret) {
    Settings settings = oldStore();
    ApplyStorageForm({"minio.local:9000", "pics", "AK2", "typed", "", 4, true, true, false, ""}, settings);
    EXPECT_EQ(settings.m_upload_server, "minio.local:9000");
    EXPECT_EQ(settings.m_bucket, "pics");
    EXPECT_EQ(settings.m_access_key, "AK2");
    EXPECT_EQ(settings.m_secret_key, "typed");
    EXPECT_EQ(settings.m_region, "");
    EXPECT_EQ(settings.m_signature, "4");
    EXPECT_EQ(settings.m_https, "1");
    EXPECT_EQ(settings.m_path_style, "1");
    EXPECT_EQ(settings.m_public_acl, "0");
    EXPECT_EQ(settings.m_public_url_base, "");
    EXPECT_EQ(settings.m_user_id, "0123456789abcdef");

    ApplyStorageForm({"h", "b", "", "", "r", 2, false, false, true, ""}, settings);
    EXPECT_EQ(settings.m_signature, "2");
    EXPECT_EQ(settings.m_https, "0");
    EXPECT_EQ(settings.m_path_style, "0");
    EXPECT_EQ(settings.m_public_acl, "1");
}

StorageForm at(const char* server, const char* bucket) {
    StorageForm form;
    form.server = server;
    form.bucket = bucket;
    return form;
}

TEST(CheckStorageForm, EndpointBucketAndAddressBase) {
    constexpr char EndpointMessage[] =
        "Endpoint is wrong.\r\nPlease enter a host name, or host:port with a port from 1 to 65535.";
    constexpr char BucketMessage[] = "Bucket is wrong.\r\nPlease enter the name of the bucket: 3 to 63 "
                                     "lower-case letters, digits, dots and "
                                     "hyphens, starting and ending with a letter or a digit.";
    constexpr char BaseMessage[] = "Public URL base is wrong.\r\nPlease enter an address that starts with "
                                   "http:// or https://, or leave it empty.";
    const struct {
        const char* name;
        StorageForm form;
        const char* message; // none when the values can be taken
    } cases[] = {
        {"good", {"h:9000", "bkt", "", "", "", 4, true, false, false, "HTTPS://cdn.example.com"}, nullptr},
        {"no endpoint", at("", "bkt"), EndpointMessage},
        {"endpoint with a scheme", at("https://h", "bkt"), EndpointMessage},
        {"port out of range", at("h:70000", "bkt"), EndpointMessage},
        {"no bucket", at("h", ""), BucketMessage},
        {"bucket with a slash", at("h", "b/c"), BucketMessage},
        {"bucket with a space", at("h", "b c"), BucketMessage},
        {"address base without a scheme",
         {"h", "bkt", "", "", "", 2, false, false, true, "cdn.example.com"},
         BaseMessage},
    };
    for (const auto& c : cases) {
        const CError error = CheckStorageForm(c.form);
        EXPECT_EQ(error.IsError(), c.message != nullptr) << c.name;
        EXPECT_EQ(error.GetText(), c.message ? QString::fromUtf8(c.message) : QString()) << c.name;
    }
}

TEST(StorageTestInputOf, TheFormsValuesWithTheStoredSecretWhenNoneIsTyped) {
    const Settings settings = oldStore();
    const StorageForm untyped{"minio.local:9000", "pics", "AK2", "", "", 4, true, true, false, ""};
    StorageForm typed = untyped;
    typed.secretKey = "typed";
    typed.region = "eu-south-2";

    const StorageTestInput a = StorageTestInputOf(untyped, settings);
    EXPECT_EQ(a.account.server, "minio.local:9000");
    EXPECT_EQ(a.account.bucket, "pics");
    EXPECT_EQ(a.account.region, "us-east-1");
    EXPECT_EQ(a.account.signature, 4);
    EXPECT_TRUE(a.account.https);
    EXPECT_TRUE(a.account.pathStyle);
    EXPECT_FALSE(a.account.publicAcl);
    EXPECT_EQ(a.accessKey, "AK2");
    EXPECT_EQ(a.secretKey, "stored secret");
    EXPECT_EQ(a.userId, "0123456789abcdef");

    const StorageTestInput b = StorageTestInputOf(typed, settings);
    EXPECT_EQ(b.secretKey, "typed");
    EXPECT_EQ(b.account.region, "eu-south-2");
}

TEST(DerivedPublicUrlBase, SchemeAndAddressingStyle) {
    const struct {
        StorageForm form;
        const char* expected;
    } cases[] = {
        {{"s3.amazonaws.com", "bkt", "", "", "", 2, false, false, true, ""}, "http://bkt.s3.amazonaws.com"},
        {{"s3.amazonaws.com", "bkt", "", "", "", 2, true, false, true, ""}, "https://bkt.s3.amazonaws.com"},
        {{"minio.local:9000", "bkt", "", "", "", 2, true, true, true, ""}, "https://minio.local:9000/bkt"},
        {{"", "", "", "", "", 2, false, true, true, ""}, "http://server/bucket"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DerivedPublicUrlBase(c.form), c.expected);
}

} // namespace
