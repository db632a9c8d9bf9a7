#include "base/AppStrings.h"
#include "settings/SettingsStore.h"

#include "tests/settings/AccountPrinting.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempUserStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

#include <sys/stat.h>

namespace {

using testing_support::TempUserStore;

class StoreTest : public testing::Test {
protected:
    void SetUp() override { InitAppStrings(); }

    SettingsStore makeStore(std::unique_ptr<RegistryStore> store = nullptr) {
        return SettingsStore(&settings, std::move(store));
    }

    TempUserStore user;
    Settings settings;
};

TEST_F(StoreTest, FirstRunTakesDefaultsAndSaveCreatesBothKeys) {
    QTemporaryDir cache;
    testing_support::ScopedEnvironment environment;
    environment.set("XDG_CACHE_HOME", cache.path());
    auto store = makeStore();
    EXPECT_FALSE(store.LoadSettings().IsError());
    // The user's own cache, made for the user alone.
    EXPECT_EQ(settings.m_convert_folder, cache.path() + "/Glintpost/convert/");
    EXPECT_EQ(QFileInfo(settings.m_convert_folder).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                  QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    EXPECT_EQ(settings.m_account.server, "s3.amazonaws.com");
    EXPECT_EQ(settings.m_account.bucket.size(), 3);
    EXPECT_EQ(settings.m_jpeg_quality, 75);
    EXPECT_EQ(settings.m_max_image_size, 500);
    EXPECT_EQ(settings.m_acl, "public-read");
    EXPECT_EQ(settings.m_version, "1.21");
    EXPECT_TRUE(settings.m_message.isEmpty());
    EXPECT_TRUE(settings.m_help_url.isEmpty());
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{16}$").match(settings.m_user_id).hasMatch());

    const CError saved = store.SaveSettings();
    ASSERT_FALSE(saved.IsError()) << saved.GetText().toStdString();
    QString stored = user.readValue(user.makerFile(), "i");
    std::reverse(stored.begin(), stored.end());
    EXPECT_EQ(stored, settings.m_user_id);
    EXPECT_EQ(user.readValue(user.appFile(), "m_jpeg_quality"), "75");
    EXPECT_FALSE(user.hasValue(user.appFile(), "m_message")) << "empty fields are not written";
}

TEST_F(StoreTest, UserIdIsStoredReversed) {
    user.writeValue(user.makerFile(), "i", "fedcba9876543210");
    auto store = makeStore();
    store.LoadSettings();
    EXPECT_EQ(settings.m_user_id, "0123456789abcdef");
    ASSERT_FALSE(store.SaveSettings().IsError());
    EXPECT_EQ(user.readValue(user.makerFile(), "i"), "fedcba9876543210");
}

struct NumberCase {
    const char* stored;
    int quality;
    int size;
};

class StoredNumbers : public StoreTest, public testing::WithParamInterface<NumberCase> {};

// A stored maximum of -5 once showed "Size -5 x -3" and failed at Convert; 30000 let a tiny vector
// picture take gigabytes. Values edited by hand come into the dialog's ranges.
TEST_P(StoredNumbers, ReadAsLeadingDecimalWithinTheDialogsRanges) {
    user.writeValue(user.appFile(), "m_jpeg_quality", QString::fromUtf8(GetParam().stored));
    user.writeValue(user.appFile(), "m_max_image_size", QString::fromUtf8(GetParam().stored));
    auto store = makeStore();
    store.LoadSettings();
    EXPECT_EQ(settings.m_jpeg_quality, GetParam().quality);
    EXPECT_EQ(settings.m_max_image_size, GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(Texts, StoredNumbers,
                         testing::Values(NumberCase{"5000", 100, 2000}, NumberCase{"", 75, 500},
                                         NumberCase{"letters", 0, 1}, NumberCase{"  42px", 42, 42},
                                         NumberCase{"-5", 0, 1}, NumberCase{"+12", 12, 12},
                                         NumberCase{"30000", 100, 2000},
                                         NumberCase{"99999999999", 100, 2000}),
                         [](const auto& info) { return "case_" + std::to_string(info.index); });

// The same text written by hand into a switch and into the maximum size: what is used, what loading
// says of it, and what the file holds once the settings are saved, as the window does at every start.
struct HandWrittenCase {
    const char* name;
    const char* stored;
    bool https;
    int maxImageSize;
    const char* said; // FILE for the settings file's path; empty when nothing is said
    const char* httpsAfterSave;
    const char* sizeAfterSave;
};

void PrintTo(const HandWrittenCase& c, std::ostream* os) {
    *os << c.name;
}

class HandWrittenValues : public StoreTest, public testing::WithParamInterface<HandWrittenCase> {};

TEST_P(HandWrittenValues, AreUsedAsUnderstoodAndKeptAsWritten) {
    const HandWrittenCase& c = GetParam();
    user.writeValue(user.appFile(), "m_https", c.stored);
    user.writeValue(user.appFile(), "m_max_image_size", c.stored);
    auto store = makeStore();
    const CError loaded = store.LoadSettings();
    EXPECT_EQ(settings.m_account.options.https, c.https);
    EXPECT_EQ(settings.m_max_image_size, c.maxImageSize);
    EXPECT_EQ(loaded.GetText(), QString::fromUtf8(c.said).replace("FILE", user.appFile()));
    EXPECT_EQ(loaded.IsError(), *c.said != '\0');
    EXPECT_EQ(store.NotUnderstood().GetText(), loaded.GetText());

    ASSERT_FALSE(store.SaveSettings().IsError());
    EXPECT_EQ(user.readValue(user.appFile(), "m_https"), c.httpsAfterSave);
    EXPECT_EQ(user.readValue(user.appFile(), "m_max_image_size"), c.sizeAfterSave);
}

const HandWrittenCase handWrittenCases[] = {
    {"OldSwitchOn", "1", true, 1, "", "1", "1"},
    {"OldSwitchOff", "0", false, 1,
     "Not understood in the settings file FILE, and left as written there:\r\n"
     "\tm_max_image_size=0: the smallest size is 1, which is used.",
     "0", "0"},
    {"QSettingsTrue", "true", true, 1,
     "Not understood in the settings file FILE, and left as written there:\r\n"
     "\tm_max_image_size=true: the smallest size is 1, which is used.",
     "true", "true"},
    {"UpperCaseTrue", "TRUE", true, 1,
     "Not understood in the settings file FILE, and left as written there:\r\n"
     "\tm_max_image_size=TRUE: the smallest size is 1, which is used.",
     "TRUE", "TRUE"},
    {"MixedCaseFalse", "False", false, 1,
     "Not understood in the settings file FILE, and left as written there:\r\n"
     "\tm_max_image_size=False: the smallest size is 1, which is used.",
     "False", "False"},
    {"Yes", "yes", false, 1,
     "Not understood in the settings file FILE, and left as written there:\r\n"
     "\tm_https=yes: a switch is 1 or 0 (true or false); 0 is used.\r\n"
     "\tm_max_image_size=yes: the smallest size is 1, which is used.",
     "yes", "yes"},
    {"Two", "2", false, 2,
     "Not understood in the settings file FILE, and left as written there:\r\n"
     "\tm_https=2: a switch is 1 or 0 (true or false); 0 is used.",
     "2", "2"},
    {"Negative", "-300", false, 1,
     "Not understood in the settings file FILE, and left as written there:\r\n"
     "\tm_https=-300: a switch is 1 or 0 (true or false); 0 is used.\r\n"
     "\tm_max_image_size=-300: the smallest size is 1, which is used.",
     "-300", "-300"},
    // Empty is absent: the defaults, said by nobody, and the size written as every save writes it.
    {"Empty", "", false, 500, "", "", "500"},
};

INSTANTIATE_TEST_SUITE_P(, HandWrittenValues, testing::ValuesIn(handWrittenCases),
                         [](const testing::TestParamInfo<HandWrittenCase>& info) { return info.param.name; });

TEST_F(StoreTest, EmptyValueCountsAsMissingAndTrailingNulIsCut) {
    user.writeValue(user.appFile(), "m_upload_server", "");
    user.writeValue(user.appFile(), "m_bucket", QString("bkt") + QChar(u'\0'));
    user.writeValue(user.appFile(), "m_home_url", QString("http://home/") + QChar(u'\0') + "junk");
    auto store = makeStore();
    store.LoadSettings();
    EXPECT_EQ(settings.m_account.server, "s3.amazonaws.com");
    EXPECT_EQ(settings.m_account.bucket, "bkt");
    EXPECT_EQ(settings.m_home_url, "http://home/");
}

TEST_F(StoreTest, FixedValuesIgnoreTheStoreAndOldMessageSurvives) {
    user.writeValue(user.appFile(), "m_version", "0.1");
    user.writeValue(user.appFile(), "m_acl", "private");
    user.writeValue(user.appFile(), "m_message", "older news");
    auto store = makeStore();
    store.LoadSettings();
    EXPECT_EQ(settings.m_version, "1.21");
    EXPECT_EQ(settings.m_acl, "public-read");
    settings.m_message.clear();
    ASSERT_FALSE(store.SaveSettings().IsError());
    EXPECT_EQ(user.readValue(user.appFile(), "m_message"), "older news");
    EXPECT_EQ(user.readValue(user.appFile(), "m_acl"), "public-read");
}

// Each stored value on its own, set unlike its default: saving puts it under its own name, and
// loading brings it back into its own field and no other. A value written, read or left out under
// another value's name shows here.
TEST_F(StoreTest, EachValueIsSavedUnderItsNameAndLoadedIntoItsField) {
    enum class Where { SettingsFile, UserIdFile, Keyring };
    QTemporaryDir folders;
    const struct {
        const char* name;
        std::function<void(Settings&)> change;
        Where where;
        const char* stored;   // FOLDER for the temporary folder; nothing for the keyring
        bool readBack = true; // false: only written, and loading sets the fixed value again
    } cases[] = {
        {"m_convert_folder", [&](Settings& s) { s.m_convert_folder = folders.path() + "/pictures/"; },
         Where::SettingsFile, "FOLDER/pictures/"},
        {"m_upload_server", [](Settings& s) { s.m_account.server = "s3.example.com:9000"; },
         Where::SettingsFile, "s3.example.com:9000"},
        {"m_bucket", [](Settings& s) { s.m_account.bucket = "row-bucket"; }, Where::SettingsFile,
         "row-bucket"},
        {"m_access_key", [](Settings& s) { s.m_account.accessKey = "AKIDEXAMPLE"; }, Where::SettingsFile,
         "AKIDEXAMPLE"},
        {"m_region", [](Settings& s) { s.m_account.options.region = "eu-central-1"; }, Where::SettingsFile,
         "eu-central-1"},
        {"m_signature", [](Settings& s) { s.m_account.options.signature = 4; }, Where::SettingsFile, "4"},
        {"m_https", [](Settings& s) { s.m_account.options.https = true; }, Where::SettingsFile, "1"},
        {"m_path_style", [](Settings& s) { s.m_account.options.pathStyle = true; }, Where::SettingsFile, "1"},
        {"m_public_acl", [](Settings& s) { s.m_account.options.publicAcl = false; }, Where::SettingsFile,
         "0"},
        {"m_public_url_base", [](Settings& s) { s.m_account.publicUrlBase = "https://cdn.example.com"; },
         Where::SettingsFile, "https://cdn.example.com"},
        {"m_secret_key", [](Settings& s) { s.m_secret_key = "rowSecretKeyEXAMPLE"; }, Where::Keyring, ""},
        {"m_acl", [](Settings& s) { s.m_acl = "private"; }, Where::SettingsFile, "private", false},
        {"m_jpeg_quality", [](Settings& s) { s.m_jpeg_quality = 42; }, Where::SettingsFile, "42"},
        {"m_max_image_size", [](Settings& s) { s.m_max_image_size = 1234; }, Where::SettingsFile, "1234"},
        {"m_version_url", [](Settings& s) { s.m_version_url = "http://127.0.0.1/version.txt"; },
         Where::SettingsFile, "http://127.0.0.1/version.txt", false},
        {"m_version", [](Settings& s) { s.m_version = "0.9"; }, Where::SettingsFile, "0.9", false},
        {"m_message", [](Settings& s) { s.m_message = "news"; }, Where::SettingsFile, "news"},
        {"m_download_url", [](Settings& s) { s.m_download_url = "https://example.com/download"; },
         Where::SettingsFile, "https://example.com/download"},
        {"m_home_url", [](Settings& s) { s.m_home_url = "https://example.com/home"; }, Where::SettingsFile,
         "https://example.com/home"},
        {"m_help_url", [](Settings& s) { s.m_help_url = "https://example.com/help"; }, Where::SettingsFile,
         "https://example.com/help"},
        {"i", [](Settings& s) { s.m_user_id = "0123456789abcdef"; }, Where::UserIdFile, "fedcba9876543210"},
    };
    for (const auto& c : cases) {
        TempUserStore own;
        Settings settings;
        SettingsStore store(&settings);
        store.LoadSettings();
        settings.m_account.optionsStored = true;
        Settings expected = settings;
        c.change(settings);
        if (c.readBack)
            c.change(expected);
        ASSERT_FALSE(store.SaveSettings().IsError()) << c.name;

        const QString stored = QString::fromUtf8(c.stored).replace("FOLDER", folders.path());
        switch (c.where) {
        case Where::SettingsFile:
            EXPECT_EQ(own.readValue(own.appFile(), c.name), stored) << c.name;
            break;
        case Where::UserIdFile:
            EXPECT_EQ(own.readValue(own.makerFile(), c.name), stored) << c.name;
            break;
        case Where::Keyring:
            EXPECT_FALSE(own.hasValue(own.appFile(), c.name)) << c.name;
            break;
        }
        Settings reloaded;
        SettingsStore(&reloaded).LoadSettings();
        EXPECT_EQ(reloaded, expected) << c.name;
    }
}

TEST_F(StoreTest, StoreFilesAreReadableByTheUserOnly) {
    auto store = makeStore();
    store.LoadSettings();
    ASSERT_FALSE(store.SaveSettings().IsError());
    ASSERT_FALSE(store.SaveSettings().IsError()); // a rewrite keeps the mode too
    for (const QString& file : {user.appFile(), user.makerFile()}) {
        struct stat info {};
        ASSERT_EQ(stat(QFile::encodeName(file).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << file.toStdString();
    }
}

TEST_F(StoreTest, SecretGoesToTheKeyringNeverToTheFile) {
    const QString secret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
    auto store = makeStore();
    store.LoadSettings();
    settings.m_secret_key = secret;
    ASSERT_FALSE(store.SaveSettings().IsError());
    EXPECT_FALSE(user.hasValue(user.appFile(), "m_secret_key"));
    QFile file(user.appFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(secret.toUtf8()));

    Settings reloaded;
    SettingsStore again(&reloaded);
    again.LoadSettings();
    EXPECT_EQ(reloaded.m_secret_key, secret);
}

// Fails every write of one value name, as a full disk or a vanished folder would part-way.
class FailingStore final : public RegistryStore {
public:
    explicit FailingStore(QString failing) : m_failing(std::move(failing)) {}
    CError ReadRegistryString(const QString& key, const QString& name, QString& text) override {
        return m_real.ReadRegistryString(key, name, text);
    }
    CError WriteRegistryString(const QString& key, const QString& name, const QString& text) override {
        if (name != m_failing)
            return m_real.WriteRegistryString(key, name, text);
        CError error;
        error.SetError();
        error.AddSystemText("No space left on device");
        error.AddText("Set registry value error.");
        return error;
    }

private:
    IniRegistryStore m_real;
    QString m_failing;
};

TEST_F(StoreTest, AFailedSaveStopsAtTheValueThatFailed) {
    const struct {
        const char* name;
        const char* failingValue; // a value name whose writes fail; none: the real store
        std::function<void(const TempUserStore&)> setUp;
        QString message;        // "{file}" stands for the path of the row's key file
        bool earlierValuesKept; // the values saved before the one that failed stay in the file
    } cases[] = {
        {"write of one value fails", "m_upload_server", [](const TempUserStore&) {},
         "Save config error\r\n\tSet registry value error.\r\n\t\tNo space left on device", true},
        // A file where the key's folder belongs: no write can succeed, even for root.
        {"file in place of the key's folder", nullptr,
         [](const TempUserStore& store) {
             QFile blocker(store.configHome() + "/Glintpost");
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
         },
         "Save config error\r\n\tCreate registry key error.\r\n\t\tNot a directory", false},
        // A folder where the key's file belongs: QSettings cannot replace it.
        {"folder in place of the key's file", nullptr,
         [](const TempUserStore& store) { QDir().mkpath(store.appFile()); },
         "Save config error\r\n\tSet registry value error.\r\n\t\t"
         "The settings file cannot be written: {file}",
         false},
    };
    for (const auto& c : cases) {
        TempUserStore own; // each row starts from an empty configuration folder
        c.setUp(own);
        Settings loaded;
        SettingsStore store(&loaded,
                            c.failingValue ? std::make_unique<FailingStore>(c.failingValue) : nullptr);
        store.LoadSettings();
        const CError error = store.SaveSettings();
        EXPECT_TRUE(error.IsError()) << c.name;
        const QString expected = QString(c.message).replace("{file}", own.appFile());
        EXPECT_EQ(error.GetText(), expected) << c.name << ": " << error.GetText().toStdString();
        EXPECT_EQ(own.hasValue(own.appFile(), "m_convert_folder"), c.earlierValuesKept) << c.name;
        EXPECT_FALSE(own.hasValue(own.appFile(), "m_bucket")) << c.name;
        EXPECT_FALSE(QFileInfo::exists(own.makerFile())) << c.name;
    }
}

// Records the name of every value written to the real store, in order.
class RecordingStore final : public RegistryStore {
public:
    explicit RecordingStore(QStringList* written) : m_written(written) {}
    CError ReadRegistryString(const QString& key, const QString& name, QString& text) override {
        return m_real.ReadRegistryString(key, name, text);
    }
    CError WriteRegistryString(const QString& key, const QString& name, const QString& text) override {
        m_written->append(name);
        return m_real.WriteRegistryString(key, name, text);
    }

private:
    IniRegistryStore m_real;
    QStringList* m_written;
};

// The order the store has always been written in, which says what a save that fails part-way keeps.
// An empty text is not written, nor are the options of a store from before them; the secret goes to
// the keyring, and the user id last, under its own key.
TEST_F(StoreTest, ValuesAreWrittenInTheStoresOrder) {
    const struct {
        const char* name;
        std::function<void(Settings&)> change;
        QStringList written;
    } cases[] = {
        {"a store from before the options, with empty texts",
         [](Settings& s) { s.m_version_url.clear(); },
         {"m_convert_folder", "m_upload_server", "m_bucket", "m_acl", "m_jpeg_quality", "m_max_image_size",
          "m_version", "i"}},
        {"every value set, with the options",
         [](Settings& s) {
             s.m_account.accessKey = "AKIDEXAMPLE";
             s.m_account.options.region = "eu-central-1";
             s.m_account.publicUrlBase = "https://cdn.example.com";
             s.m_account.optionsStored = true;
             s.m_secret_key = "rowSecretKeyEXAMPLE";
             s.m_version_url = "http://127.0.0.1/version.txt";
             s.m_message = "news";
             s.m_download_url = "https://example.com/download";
             s.m_home_url = "https://example.com/home";
             s.m_help_url = "https://example.com/help";
         },
         {"m_convert_folder", "m_upload_server",   "m_bucket",   "m_access_key",
          "m_region",         "m_signature",       "m_https",    "m_path_style",
          "m_public_acl",     "m_public_url_base", "m_acl",      "m_jpeg_quality",
          "m_max_image_size", "m_version_url",     "m_version",  "m_message",
          "m_download_url",   "m_home_url",        "m_help_url", "i"}},
    };
    for (const auto& c : cases) {
        TempUserStore own;
        QStringList written;
        Settings loaded;
        SettingsStore store(&loaded, std::make_unique<RecordingStore>(&written));
        store.LoadSettings();
        c.change(loaded);
        ASSERT_FALSE(store.SaveSettings().IsError()) << c.name;
        EXPECT_EQ(written, c.written) << c.name;
    }
}

TEST_F(StoreTest, MissingValueReportsKeyAndName) {
    user.writeValue(user.appFile(), "other", "x");
    auto store = makeStore();
    QString text = "unchanged";
    const CError error = store.ReadRegistryString(RegistryRoot, "m_bucket", text);
    EXPECT_TRUE(error.IsError());
    EXPECT_EQ(
        error.GetText(),
        "Get registry value error.\r\n[HKCU\\Software\\Glintpost\\m_bucket]\r\n\tNo such file or directory");
    EXPECT_EQ(text, "unchanged");
    // A key that does not exist yet fails silently.
    const CError noKey = store.ReadRegistryString(MakerRegistryRoot, "i", text);
    EXPECT_TRUE(noKey.IsError());
    EXPECT_TRUE(noKey.GetText().isEmpty());
}

TEST_F(StoreTest, UncreatableConvertFolderIsReturnedAndLoadGoesOn) {
    QTemporaryDir dir;
    QFile blocker(dir.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    user.writeValue(user.appFile(), "m_convert_folder", dir.path() + "/file/convert/");
    user.writeValue(user.appFile(), "m_bucket", "later");
    auto store = makeStore();
    const CError error = store.LoadSettings();
    EXPECT_TRUE(error.IsError());
    EXPECT_EQ(error.GetText(), "Not a directory");
    EXPECT_EQ(settings.m_convert_folder, dir.path() + "/file/convert/");
    EXPECT_EQ(settings.m_account.bucket, "later");
}

TEST(NewUserId, SixteenLowerCaseHexDigits) {
    const QString first = SettingsStore::NewUserId();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{16}$").match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(first, SettingsStore::NewUserId());
}

// A line break in the bucket once went on the wire as extra header lines. The value stays in the
// record for the user to correct, and the load says which of the storage dialog's fields is wrong.
TEST_F(StoreTest, ABadServerOrBucketIsReportedByName) {
    const struct {
        const char* name;
        const char* value;
        const char* message;
    } cases[] = {
        {"m_bucket", "bkt\r\nX-Injected: yes",
         "Bucket is wrong.\r\nPlease enter the name of the bucket: 3 to 63 lower-case letters, digits, dots "
         "and hyphens, starting and ending with a letter or a digit."},
        {"m_upload_server", "s3.example.com/evil",
         "Endpoint is wrong.\r\nAn endpoint is a host and port only: please remove \"/evil\" from it; a "
         "bucket name goes under Bucket."},
    };
    for (const auto& c : cases) {
        user.writeValue(user.appFile(), "m_bucket", "bkt");
        user.writeValue(user.appFile(), "m_upload_server", "s3.example.com");
        user.writeValue(user.appFile(), c.name, QString::fromUtf8(c.value));
        auto store = makeStore();
        const CError error = store.LoadSettings();
        EXPECT_TRUE(error.IsError()) << c.name;
        EXPECT_EQ(error.GetText(), QString::fromUtf8(c.message)) << c.name;
    }
}

// The default folder was once /tmp/Glintpost/ for every user, and stores from then still name it.
// If another user made it first, it is never used.
TEST_F(StoreTest, AnotherUsersConvertFolderIsReplacedByTheUsersOwn) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a folder of another user needs root to make";
    QTemporaryDir temp;
    QTemporaryDir cache;
    testing_support::ScopedEnvironment environment;
    environment.set("TMPDIR", temp.path());
    environment.set("XDG_CACHE_HOME", cache.path());
    const QString shared = temp.path() + "/Glintpost/";
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_EQ(chown(QFile::encodeName(shared).constData(), 65534, 65534), 0);
    user.writeValue(user.appFile(), "m_convert_folder", shared);

    auto store = makeStore();
    const CError error = store.LoadSettings();
    const QString own = cache.path() + "/Glintpost/convert/";
    EXPECT_EQ(error.GetText(), "The convert folder " + shared + " cannot be used; " + own +
                                   " is used instead.\r\n\tThe folder " + shared +
                                   " belongs to another user, who could read or replace the files in it.");
    EXPECT_EQ(settings.m_convert_folder, own);
    EXPECT_TRUE(QFileInfo(own).isDir());
}

} // namespace
