#include "settings/StorageForm.h"
#include "settings/StorageKeys.h"
#include "settings/StorageNames.h"

#include "tests/settings/AccountPrinting.h"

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
        {"host\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsEndpoint(QString::fromUtf8(c.server)), c.valid) << '"' << c.server << '"';
}

// A bucket becomes a host name and a header line: a line break in it once went on the wire as
// extra header lines, and one at the end passed the rule until the transport refused it.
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
        {"bkt\n", false},
        {"b/c", false},
        {"b c", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsBucketName(c.bucket), c.valid) << '"' << c.bucket.toStdString() << '"';
}

// Stored or typed, a wrong name is said in the words of the dialog's field where it is corrected.
TEST(CheckStorageNames, NamesTheFieldThatIsWrong) {
    const struct {
        const char* server;
        const char* bucket;
        const char* message;
    } cases[] = {
        {"s3.example.com:9000", "bkt", ""},
        {"s3.example.com\r\nX-Injected: yes", "bkt",
         "Endpoint is wrong.\r\nPlease enter a host name, or host:port with a port from 1 to 65535."},
        {"s3.example.com", "bkt\nX-Injected: yes",
         "Bucket is wrong.\r\nPlease enter the name of the bucket: 3 to 63 lower-case letters, digits, dots "
         "and hyphens, starting and ending with a letter or a digit."},
        {"https://h", "bkt",
         "Endpoint is wrong.\r\nPlease enter a host name, or host:port with a port from 1 to 65535."},
        {"h.example.com/bkt", "bkt",
         "Endpoint is wrong.\r\nAn endpoint is a host and port only: please remove \"/bkt\" from it; a "
         "bucket name goes under Bucket."},
        {"h", "b/c",
         "Bucket is wrong.\r\nPlease enter the name of the bucket: 3 to 63 lower-case letters, digits, dots "
         "and hyphens, starting and ending with a letter or a digit."},
    };
    for (const auto& c : cases) {
        const CError error = CheckStorageNames(QString::fromUtf8(c.server), QString::fromUtf8(c.bucket));
        EXPECT_EQ(error.IsError(), *c.message != '\0') << c.message;
        EXPECT_EQ(error.GetText(), QString::fromUtf8(c.message));
    }
}

// The endpoint field takes what providers show; the scheme it had sets the HTTPS box.
TEST(ParseEnteredEndpoint, TakesTheSchemeAndTheFinalSlashOffAndRefusesAPath) {
    constexpr char NoEndpoint[] =
        "Endpoint is wrong.\r\nPlease enter a host name, or host:port with a port from 1 to 65535.";
    constexpr std::optional<bool> NoScheme;
    const struct {
        const char* text;
        EnteredEndpoint expected;
        const char* message; // empty when taken
    } cases[] = {
        {"s3.example.com", {"s3.example.com", NoScheme}, ""},
        {"s3.example.com:443", {"s3.example.com:443", NoScheme}, ""},
        {"https://s3.example.com", {"s3.example.com", true}, ""},
        {"HTTP://minio.local:9000/", {"minio.local:9000", false}, ""},
        {"https://s3.example.com:443/", {"s3.example.com", true}, ""},
        {"http://s3.example.com:80", {"s3.example.com", false}, ""},
        {"http://s3.example.com:443", {"s3.example.com:443", false}, ""},
        {"https://s3.example.com:8443", {"s3.example.com:8443", true}, ""},
        {"https://[::1]:443", {"[::1]", true}, ""},
        {"s3.example.com/", {"s3.example.com", NoScheme}, ""},
        {"https://s3.example.com/bkt",
         {},
         "Endpoint is wrong.\r\nAn endpoint is a host and port only: please remove \"/bkt\" from it; a "
         "bucket name goes under Bucket."},
        {"h.example.com:9000/a/b/",
         {},
         "Endpoint is wrong.\r\nAn endpoint is a host and port only: please remove \"/a/b\" from it; a "
         "bucket name goes under Bucket."},
        {"", {}, NoEndpoint},
        {"https://", {}, NoEndpoint},
        {"https://https://h", {}, NoEndpoint},
        {"s3://bkt", {}, NoEndpoint},
        {"https://user@h", {}, NoEndpoint},
        {"https://h?x=1", {}, NoEndpoint},
        {"https://h:0", {}, NoEndpoint},
    };
    for (const auto& c : cases) {
        EnteredEndpoint endpoint{"untouched", false};
        const CError error = ParseEnteredEndpoint(QString::fromUtf8(c.text), endpoint);
        EXPECT_EQ(error.GetText(), QString::fromUtf8(c.message)) << '"' << c.text << '"';
        const EnteredEndpoint expected = *c.message ? EnteredEndpoint{"untouched", false} : c.expected;
        EXPECT_EQ(endpoint.server, expected.server) << '"' << c.text << '"';
        EXPECT_EQ(endpoint.https, expected.https) << '"' << c.text << '"';
    }
}

StorageAccount oldAccount() {
    return {.server = "s3.eu-west-1.amazonaws.com", .bucket = "bkt", .accessKey = "AKID"};
}

Settings oldStore() {
    Settings settings;
    settings.m_account = oldAccount();
    settings.m_secret_key = "stored secret";
    settings.m_user_id = "0123456789abcdef";
    return settings;
}

// What the dialog shows for a record; and OK without changes must give the account it read, with
// its options stored.
TEST(StorageFormOf, ShowsTheAccountOrProposalsForANewOne) {
    Settings fresh = oldStore();
    fresh.m_account.accessKey.clear();
    Settings optionOnly = fresh;
    optionOnly.m_account.publicUrlBase = "https://cdn.example.com";
    optionOnly.m_account.optionsStored = true;
    Settings everything = oldStore();
    everything.m_account.options = {
        .region = "auto", .signature = 4, .https = true, .pathStyle = true, .publicAcl = false};
    everything.m_account.publicUrlBase = "https://cdn.example.com";
    everything.m_account.optionsStored = true;
    const StorageOptions proposals{.signature = 4, .https = true, .pathStyle = false, .publicAcl = false};
    const struct {
        const char* name;
        Settings settings;
        StorageForm expected;
    } cases[] = {
        {"store from before the options", oldStore(), {.account = oldAccount()}},
        {"new account: no access key, no option",
         fresh,
         {.account = {.server = "s3.eu-west-1.amazonaws.com", .bucket = "bkt", .options = proposals}}},
        {"one option stored is no new account",
         optionOnly,
         {.account = {.server = "s3.eu-west-1.amazonaws.com",
                      .bucket = "bkt",
                      .publicUrlBase = "https://cdn.example.com"}}},
        {"every option stored",
         everything,
         {.account = {.server = "s3.eu-west-1.amazonaws.com",
                      .bucket = "bkt",
                      .accessKey = "AKID",
                      .options = everything.m_account.options,
                      .publicUrlBase = "https://cdn.example.com"}}},
    };
    for (const auto& c : cases) {
        const StorageForm form = StorageFormOf(c.settings);
        EXPECT_EQ(form, c.expected) << c.name;

        Settings taken = c.settings;
        ApplyStorageForm(form, taken);
        EXPECT_EQ(taken.m_secret_key, "stored secret") << c.name << ": no secret typed";
        StorageAccount stored = c.expected.account;
        stored.optionsStored = true;
        EXPECT_EQ(taken.m_account, stored) << c.name;
    }
}

TEST(ApplyStorageForm, TakesTheAccountWithItsOptionsStoredAndATypedSecret) {
    const StorageAccount minio{
        .server = "minio.local:9000",
        .bucket = "pics",
        .accessKey = "AK2",
        .options = {.signature = 4, .https = true, .pathStyle = true, .publicAcl = false}};
    const struct {
        const char* name;
        StorageForm form;
        const char* secret; // afterwards
    } cases[] = {
        {"typed secret", {.account = minio, .secretKey = "typed"}, "typed"},
        {"no secret typed", {.account = oldAccount()}, "stored secret"},
    };
    for (const auto& c : cases) {
        Settings settings = oldStore();
        ApplyStorageForm(c.form, settings);
        StorageAccount expected = c.form.account;
        expected.optionsStored = true;
        EXPECT_EQ(settings.m_account, expected) << c.name;
        EXPECT_EQ(settings.m_secret_key, c.secret) << c.name;
        EXPECT_EQ(settings.m_user_id, "0123456789abcdef") << c.name;
    }
}

TEST(CheckStorageForm, FieldsInTheOrderTheDialogShowsThem) {
    constexpr char BaseMessage[] = "Public URL base is wrong.\r\nPlease enter an address that starts with "
                                   "http:// or https://, or leave it empty.";
    const struct {
        const char* name;
        StorageAccount account;
        const char* message; // none when the values can be taken
    } cases[] = {
        {"good",
         {.server = "h:9000", .bucket = "bkt", .accessKey = "AK", .publicUrlBase = "HTTPS://cdn.example.com"},
         nullptr},
        {"no endpoint", {.server = "", .bucket = "bkt", .accessKey = "AK"}, "Endpoint is wrong.\r\n"},
        {"no bucket", {.server = "h", .bucket = "", .accessKey = "AK"}, "Bucket is wrong.\r\n"},
        {"no access key id before the address base",
         {.server = "h", .bucket = "bkt", .publicUrlBase = "cdn.example.com"},
         "Access key id is empty.\r\n"},
        {"address base without a scheme",
         {.server = "h", .bucket = "bkt", .accessKey = "AK", .publicUrlBase = "cdn.example.com"},
         BaseMessage},
    };
    for (const auto& c : cases) {
        const CError error = CheckStorageForm({.account = c.account}, "stored secret");
        EXPECT_EQ(error.IsError(), c.message != nullptr) << c.name;
        if (c.message) {
            EXPECT_TRUE(error.GetText().startsWith(QString::fromUtf8(c.message)))
                << c.name << ": " << error.GetText().toStdString();
        }
    }
}

// Both keys sign every request. The dialog's check takes a typed secret or else the keyring's; the
// check before an upload takes only what the record holds. Each names the key that is missing, the
// access key id first, where the user enters it.
TEST(StorageKeys, NameTheMissingKeyWhereItIsEntered) {
    constexpr char EnteredAccessKey[] =
        "Access key id is empty.\r\nPlease enter the access key id of your storage account.";
    constexpr char EnteredSecret[] = "Secret key is empty, and the keyring holds none.\r\nPlease enter the "
                                     "secret key that belongs to the access key id.";
    constexpr char StoredAccessKey[] = "The storage account has no access key id.\r\nPlease choose "
                                       "Storage\u2026 in the menu and enter the access key id.";
    constexpr char StoredSecret[] = "The storage account has no secret key in the keyring.\r\nPlease "
                                    "choose Storage\u2026 in the menu and enter the secret key.";
    // Why the keyring gave no secret, as loading puts it into the record.
    constexpr char Locked[] =
        "The keyring is locked: its unlock prompt was not answered within 30 seconds.\r\n"
        "Please unlock the keyring, then try again.";
    const struct {
        const char* name;
        const char* accessKey;
        const char* typedSecret;
        const char* storedSecret;
        const char* entered; // the dialog's message; empty when the keys can be taken
        const char* stored;  // the message before an upload of the record's account
        const char* secretProblem = "";
    } cases[] = {
        {"both keys, the secret in the keyring", "AKID", "", "stored", "", ""},
        {"a typed secret is not yet the record's", "AKID", "typed", "", "", StoredSecret},
        {"no secret anywhere", "AKID", "", "", EnteredSecret, StoredSecret},
        {"no access key id", "", "typed", "stored", EnteredAccessKey, StoredAccessKey},
        {"neither key: the access key id is named", "", "", "", EnteredAccessKey, StoredAccessKey},
        {"the keyring did not say whether it holds one", "AKID", "", "", Locked, Locked, Locked},
        {"a typed secret, the keyring locked", "AKID", "typed", "", "", Locked, Locked},
        {"no access key id, the keyring locked", "", "", "", EnteredAccessKey, StoredAccessKey, Locked},
    };
    for (const auto& c : cases) {
        const CError entered = CheckEnteredKeys(c.accessKey, c.typedSecret, c.storedSecret, c.secretProblem);
        EXPECT_EQ(entered.IsError(), *c.entered != '\0') << c.name;
        EXPECT_EQ(entered.GetText(), QString::fromUtf8(c.entered)) << c.name;

        Settings record;
        record.m_account.accessKey = c.accessKey;
        record.m_secret_key = c.storedSecret;
        record.m_secret_problem = c.secretProblem;
        const CError stored = CheckStorageKeys(record);
        EXPECT_EQ(stored.IsError(), *c.stored != '\0') << c.name;
        EXPECT_EQ(stored.GetText(), QString::fromUtf8(c.stored)) << c.name;
    }
}

TEST(StorageTestInputOf, TheFormsValuesWithTheStoredSecretWhenNoneIsTyped) {
    const Settings settings = oldStore();
    const StorageAccount minio{
        .server = "minio.local:9000",
        .bucket = "pics",
        .accessKey = "AK2",
        .options = {.signature = 4, .https = true, .pathStyle = true, .publicAcl = false},
        .optionsStored = true};
    const struct {
        const char* name;
        StorageForm form;
        const char* secret;
    } cases[] = {
        {"no secret typed", {.account = minio}, "stored secret"},
        {"typed secret", {.account = minio, .secretKey = "typed"}, "typed"},
    };
    for (const auto& c : cases) {
        const StorageTestInput input = StorageTestInputOf(c.form, settings);
        EXPECT_EQ(input.account, minio) << c.name;
        EXPECT_EQ(input.secretKey, c.secret) << c.name;
        EXPECT_EQ(input.userId, "0123456789abcdef") << c.name;
    }
}

TEST(DerivedPublicUrlBase, SchemeAndAddressingStyle) {
    const struct {
        StorageAccount account;
        const char* expected;
    } cases[] = {
        {{.server = "s3.amazonaws.com", .bucket = "bkt"}, "http://bkt.s3.amazonaws.com"},
        {{.server = "s3.amazonaws.com", .bucket = "bkt", .options = {.https = true}},
         "https://bkt.s3.amazonaws.com"},
        {{.server = "minio.local:9000", .bucket = "bkt", .options = {.https = true, .pathStyle = true}},
         "https://minio.local:9000/bkt"},
        {{.server = "", .bucket = "", .options = {.pathStyle = true}}, "http://server/bucket"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DerivedPublicUrlBase({.account = c.account}), c.expected);
}

} // namespace
