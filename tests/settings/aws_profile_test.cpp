/*
 * Checks the way from AWS ini text to a filled storage form. Text is parsed into sections, the
 * sections of the credentials and config files are merged into one profile, and the profile is
 * laid over a form that may already hold values. The first tests work on strings alone; those on
 * the AwsFilesTest fixture go through real files and environment variables. Most are tables whose
 * row name is printed with a failure, since the rows share their assertions.
 */
#include "settings/AwsProfile.h"

#include "tests/support/ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Found by argument-dependent lookup, so beside the type's own namespace.
inline void PrintTo(const AwsIniProblem& problem, std::ostream* out) {
    *out << "line " << problem.line << ": " << problem.text.toStdString();
}

namespace {

// The s3 row shows how nesting is flattened: "s3 =" has an empty value, so it stays as the key
// "s3" with "", and the indented lines below become "s3.addressing_style" and "s3.endpoint_url".
// "output" is back at the left edge and is a plain key again. Under "ca_bundle = a", which has a
// value, the indented "region = b" is neither a key nor added to the value.
TEST(ParseAwsIni, SectionsKeysCommentsAndNestedSections) {
    const struct {
        const char* name;
        const char* text;
        AwsSections expected;
    } cases[] = {
        {"comments and blank lines",
         "# a comment\n; another\n\n[default]\n  \naws_access_key_id = AKID\n# aws_secret_access_key = no\n",
         {{"default", {{"aws_access_key_id", "AKID"}}}}},
        {"a nested s3 section ends where the indentation does",
         "[profile work]\nregion = eu-west-1\ns3 =\n  addressing_style = path\n  endpoint_url = "
         "http://h:9000\n"
         "output = json\n",
         {{"profile work",
           {{"region", "eu-west-1"},
            {"s3", ""},
            {"s3.addressing_style", "path"},
            {"s3.endpoint_url", "http://h:9000"},
            {"output", "json"}}}}},
        {"lines indented under a key with a value continue it",
         "[p]\nca_bundle = a\n  region = b\n",
         {{"p", {{"ca_bundle", "a"}}}}},
        {"keys indented alike are keys of the section",
         "[p]\n  region = r\n  output = json\n",
         {{"p", {{"region", "r"}, {"output", "json"}}}}},
        {"colon as delimiter, keys in any case, a value with '='",
         "[Default]\nAWS_Access_Key_ID: AKID\nsecret = ab=cd\n",
         {{"Default", {{"aws_access_key_id", "AKID"}, {"secret", "ab=cd"}}}}},
        {"CRLF, lines before any header, spaces in the header",
         "region = nowhere\r\n[ profile   p ]\r\nregion=us-west-2\r\n",
         {{"profile p", {{"region", "us-west-2"}}}}},
        {"a broken header ends the section", "[a]\nx = 1\n[b\ny = 2\n", {{"a", {{"x", "1"}}}}},
    };
    // The whole map is compared, so a key or section too many fails as surely as a missing one.
    // That is what proves that "y = 2" under the broken header "[b" does not end up in section
    // "a".
    for (const auto& c : cases)
        EXPECT_EQ(ParseAwsIni(QString::fromUtf8(c.text)), c.expected) << c.name;
}

// A malformed line is named by its number, without its text (it may hold a key), and what it takes
// along is said: a section with a broken line is left out whole, so that no profile comes in with
// half of its keys.
TEST(ReadAwsIni, NamesTheLineOfAMalformedHeaderOrKey) {
    const struct {
        const char* name;
        const char* text;
        AwsSections sections;
        // A broken header is reported once, at its own line; the lines skipped under it add no
        // problems of their own.
        QList<AwsIniProblem> problems;
    } cases[] = {
        {"a key without \"=\" leaves its section out",
         "[default]\naws_access_key_id AKID\naws_secret_access_key = s\n[work]\nregion = r\n",
         {{"work", {{"region", "r"}}}},
         {{2, "a line that is not \"key = value\"; the section [default] is skipped."}}},
        {"a header without \"]\" takes its lines along",
         "[default\naws_access_key_id = AKID\n[work]\nregion = r\n",
         {{"work", {{"region", "r"}}}},
         {{1, "the header \"[default\" has no closing \"]\"; the lines under it are skipped."}}},
        {"keys before the first header",
         "\n# settings\nregion = r\n[default]\n",
         {{"default", {}}},
         {{3, "a line before the first [section] belongs to no profile; it is skipped."}}},
        {"a malformed sub-key",
         "[profile p]\ns3 =\n  addressing_style\n",
         {},
         {{3, "a line that is not \"key = value\"; the section [profile p] is skipped."}}},
        {"a continued value needs no \"=\"",
         "[p]\nca_bundle = a\n  more of it\n",
         {{"p", {{"ca_bundle", "a"}}}},
         {}},
    };
    for (const auto& c : cases) {
        // Sections and problems come from the same call, so a row checks both what was kept and
        // what was said about the rest. The last row expects an empty problem list, as a
        // continuation line without "=" is valid.
        const AwsIni ini = ReadAwsIni(QString::fromUtf8(c.text));
        EXPECT_EQ(ini.sections, c.sections) << c.name;
        EXPECT_EQ(ini.problems, c.problems) << c.name;
    }
}

TEST(AwsProfileIn, TakesKeysRegionEndpointAndAddressing) {
    // Profiles have bare names in the credentials file, whereas the config file below writes
    // [profile work]; "default" is bare in both. Looking up "work" has to match the two spellings.
    const char* credentials = "[default]\n"
                              "aws_access_key_id = AKDEFAULT\n"
                              "aws_secret_access_key = secret/default\n"
                              "[work]\n"
                              "aws_access_key_id = AKWORK\n"
                              "aws_secret_access_key = secret+work\n";
    // Profile work has two endpoints, and the one nested under s3 must win over the general one.
    // Profiles tls and plain have no section in the credentials, so what they hold comes from
    // here.
    const char* config = "[default]\n"
                         "region = eu-west-3\n"
                         "[profile work]\n"
                         "region = eu-central-1\n"
                         "endpoint_url = https://ignored.example.com\n"
                         "s3 =\n"
                         "    endpoint_url = http://minio.local:9000\n"
                         "    addressing_style = path\n"
                         "[profile tls]\n"
                         "endpoint_url = HTTPS://S3.Example.com:443/\n"
                         "aws_access_key_id = AKCONFIG\n"
                         "s3 =\n"
                         "    addressing_style = virtual\n"
                         "[profile plain]\n"
                         "endpoint_url = http://storage.example.net:80\n"
                         "s3 =\n"
                         "    addressing_style = auto\n";
    const struct {
        const char* name;
        const char* profile;
        AwsProfile expected;
    } cases[] = {
        {"default", "default", {"AKDEFAULT", "secret/default", "eu-west-3", "", true, std::nullopt}},
        {"s3 endpoint before the general one",
         "work",
         {"AKWORK", "secret+work", "eu-central-1", "minio.local:9000", false, true}},
        {"keys from the config file, the scheme's own port dropped",
         "tls",
         {"AKCONFIG", "", "", "S3.Example.com", true, false}},
        {"port 80 over http dropped, auto addressing is no choice",
         "plain",
         {"", "", "", "storage.example.net", false, std::nullopt}},
    };
    const AwsSections fromCredentials = ParseAwsIni(QString::fromUtf8(credentials));
    const AwsSections fromConfig = ParseAwsIni(QString::fromUtf8(config));
    for (const auto& c : cases) {
        // A new profile for each row, so that no value of the row before can pass for a result.
        AwsProfile profile;
        const CError error = AwsProfileIn(fromCredentials, fromConfig, QString::fromUtf8(c.profile), profile);
        ASSERT_FALSE(error.IsError()) << c.name << ": " << error.GetText().toStdString();
        EXPECT_EQ(profile.accessKeyId, c.expected.accessKeyId) << c.name;
        EXPECT_EQ(profile.secretAccessKey, c.expected.secretAccessKey) << c.name;
        EXPECT_EQ(profile.region, c.expected.region) << c.name;
        EXPECT_EQ(profile.server, c.expected.server) << c.name;
        // Without an endpoint the server is empty and https describes nothing, so it is compared
        // only where a server is expected.
        if (!c.expected.server.isEmpty()) {
            EXPECT_EQ(profile.https, c.expected.https) << c.name;
        }
        EXPECT_EQ(profile.pathStyle, c.expected.pathStyle) << c.name;
    }
}

// The merge goes key by key, not file by file: the access key is in both files and comes from the
// credentials, while the region, which only the config has, is still taken. The config section is
// written [profile default] here and must count like [default].
TEST(AwsProfileIn, CredentialsFileWinsAndProfileDefaultCounts) {
    AwsProfile profile;
    ASSERT_FALSE(AwsProfileIn(ParseAwsIni("[default]\naws_access_key_id = FROMCREDENTIALS\n"),
                              ParseAwsIni("[profile default]\naws_access_key_id = FROMCONFIG\nregion = r1\n"),
                              "default", profile)
                     .IsError());
    EXPECT_EQ(profile.accessKeyId, "FROMCREDENTIALS");
    EXPECT_EQ(profile.region, "r1");
}

TEST(AwsProfileIn, RefusesAnAbsentProfileOrAnEndpointItCannotUse) {
    const struct {
        const char* name;
        // The credentials are passed empty, so the config text alone decides whether the profile
        // exists.
        const char* config;
        const char* profile;
        const char* message;
    } cases[] = {
        {"absent profile", "[default]\nregion = r\n", "nope",
         "The AWS profile \"nope\" is neither in credentials nor in config."},
        {"a section without the profile prefix is no profile", "[work]\nregion = r\n", "work",
         "The AWS profile \"work\" is neither in credentials nor in config."},
        {"endpoint with a path", "[default]\nendpoint_url = https://h.example.com/prefix\n", "default",
         "The endpoint_url of the AWS profile \"default\" is not an http or https address of a host with an "
         "optional port: https://h.example.com/prefix"},
        {"endpoint without a scheme", "[default]\nendpoint_url = minio.local:9000\n", "default",
         "The endpoint_url of the AWS profile \"default\" is not an http or https address of a host with an "
         "optional port: minio.local:9000"},
        {"endpoint of another scheme", "[default]\nendpoint_url = ftp://h\n", "default",
         "The endpoint_url of the AWS profile \"default\" is not an http or https address of a host with an "
         "optional port: ftp://h"},
    };
    for (const auto& c : cases) {
        AwsProfile profile;
        // A marker to show that a refusal leaves the caller's profile alone. In the [work] row the
        // section does hold "region = r", which must not get through.
        profile.region = "untouched";
        const CError error =
            AwsProfileIn({}, ParseAwsIni(QString::fromUtf8(c.config)), QString::fromUtf8(c.profile), profile);
        EXPECT_TRUE(error.IsError()) << c.name;
        EXPECT_EQ(error.GetText(), QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(profile.region, "untouched") << c.name;
    }
}

// Sections without keys still count as profiles. "default" and "work" occur in both files and are
// listed once; [sso-session corp] and [services local] are other kinds of section and give no
// name.
TEST(AwsProfileNamesIn, ProfilesOfBothFilesOnceAndSorted) {
    const AwsSections credentials = ParseAwsIni("[work]\n[default]\n");
    const AwsSections config =
        ParseAwsIni("[default]\n[profile work]\n[profile other]\n[sso-session corp]\n[services local]\n");
    EXPECT_EQ(AwsProfileNamesIn(credentials, config), (QStringList{"default", "other", "work"}));
}

TEST(ImportAwsProfile, FillsWhatTheProfileHasAndKeepsTheRest) {
    // The starting values differ from those of the "everything" profile, so a field that is
    // wrongly kept or wrongly overwritten shows. The bucket stays "bkt" in all rows, as an AWS
    // profile has none.
    const StorageForm before{{.server = "old.example.com",
                              .bucket = "bkt",
                              .accessKey = "OLDKEY",
                              .options = {.region = "old-region", .https = false, .pathStyle = true}},
                             ""};
    // Each expected form is built on the one before: the keys change first, then the server and
    // its options as well.
    StorageForm keysOnly = before;
    keysOnly.account.accessKey = "AK";
    keysOnly.secretKey = "SK";
    StorageForm everything = keysOnly;
    everything.account.server = "minio.local:9000";
    everything.account.options = {.region = "eu-west-1", .https = true, .pathStyle = false};
    // The "keys only" row carries https true with an empty server, yet the form must keep its
    // https false: the flag is taken along with a server. The unset path style likewise leaves the
    // form's true in place.
    const struct {
        const char* name;
        AwsProfile profile;
        StorageForm expected;
    } cases[] = {
        {"nothing", {}, before},
        {"keys only", {"AK", "SK", "", "", true, std::nullopt}, keysOnly},
        {"everything", {"AK", "SK", "eu-west-1", "minio.local:9000", true, false}, everything},
    };
    for (const auto& c : cases) {
        // The import changes the form in place, so each row starts from a new copy.
        StorageForm form = before;
        ImportAwsProfile(c.profile, form);
        EXPECT_TRUE(form == c.expected) << c.name;
    }
}

// The files themselves: where they are looked for, and a file that is missing or cannot be read.
class AwsFilesTest : public testing::Test {
protected:
    // Opening for writing empties an existing file, so a second call with the same name replaces
    // the text. The file is closed when the function returns, before the caller can read it.
    // EXPECT is used because GoogleTest's ASSERT macros need a function that returns void.
    QString write(const char* name, const char* text) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    testing_support::ScopedEnvironment environment;
    // GoogleTest builds a new fixture for each test, so each gets an empty folder, which is
    // removed with its files afterwards.
    QTemporaryDir dir;
};

TEST_F(AwsFilesTest, VariablesNameTheFilesOtherwiseTheHomeFolder) {
    environment.set("HOME", dir.path());
    // Both variables are cleared first, as the machine running the test may have them set, and
    // they would take precedence over the home folder.
    environment.unset("AWS_SHARED_CREDENTIALS_FILE");
    environment.unset("AWS_CONFIG_FILE");
    AwsFiles files = AwsFiles::FromEnvironment();
    EXPECT_EQ(files.credentials, dir.path() + "/.aws/credentials");
    EXPECT_EQ(files.config, dir.path() + "/.aws/config");

    // An absolute path is taken as it is, while a leading "~" stands for HOME. None of these files
    // has to exist, since only the paths are compared.
    environment.set("AWS_SHARED_CREDENTIALS_FILE", "/etc/aws/keys");
    environment.set("AWS_CONFIG_FILE", "~/elsewhere/config");
    files = AwsFiles::FromEnvironment();
    EXPECT_EQ(files.credentials, "/etc/aws/keys");
    EXPECT_EQ(files.config, dir.path() + "/elsewhere/config");
}

TEST_F(AwsFilesTest, MissingFilesHoldNoProfilesUnreadableOnesFail) {
    // This path is never created; it stands for an absent file.
    const QString missing = dir.filePath("missing");
    const QString credentials = write("credentials", "[work]\naws_access_key_id = AKWORK\n");
    const QString config = write("config", "[profile work]\nregion = eu-north-1\n");
    // A folder cannot be read as a file whatever rights the user has, so the failure does not
    // depend on permissions.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const QString folder = dir.filePath("folder");

    const struct {
        const char* name;
        AwsFiles files;
        // The folder row expects no names although its config holds a usable profile: one
        // unreadable file fails the whole listing, whereas one missing file counts as empty.
        QStringList names;
        QString message;
    } cases[] = {
        {"both files", {credentials, config}, {"work"}, ""},
        {"credentials only", {credentials, missing}, {"work"}, ""},
        {"config only", {missing, config}, {"work"}, ""},
        {"neither",
         {missing, missing},
         {},
         "No AWS profile was found in " + missing + " or " + missing + "."},
        {"a folder in place of a file", {folder, config}, {}, "Cannot read " + folder + "."},
    };
    for (const auto& c : cases) {
        QStringList names;
        const CError error = c.files.ProfileNames(names);
        EXPECT_EQ(names, c.names) << c.name;
        // An empty message in the table means success. This check carries those rows, since the
        // comparison of the text below then looks at zero characters.
        EXPECT_EQ(error.IsError(), !c.message.isEmpty()) << c.name;
        // Only the start of the text is compared, so that a reason following "Cannot read ..." may
        // differ between systems.
        EXPECT_EQ(error.GetText().left(c.message.size()), c.message) << c.name;
    }

    AwsProfile profile;
    // The extra parentheses keep the preprocessor from splitting the macro's argument at the comma
    // inside the braces. The key comes from one file and the region from the other, so both must
    // have been read.
    ASSERT_FALSE((AwsFiles{credentials, config}.ReadProfile("work", profile).IsError()));
    EXPECT_EQ(profile.accessKeyId, "AKWORK");
    EXPECT_EQ(profile.region, "eu-north-1");
    // A missing file is still named in the message, so the user sees where the profile was looked
    // for.
    const CError absent = AwsFiles{credentials, missing}.ReadProfile("home", profile);
    EXPECT_EQ(absent.GetText(),
              "The AWS profile \"home\" is neither in " + credentials + " nor in " + missing + ".");
}

// Import names the file and line of what it could not take: in the message when no profile is left,
// and beside the list of profiles otherwise.
TEST_F(AwsFilesTest, WhatWasSkippedIsNamedWithItsFileAndLine) {
    const struct {
        const char* name;
        const char* credentials;
        const char* config;
        QStringList names;
        QString message; // with {c} and {k} for the files' paths
        QStringList skipped;
    } cases[] = {
        {"nothing left",
         "[default]\naws_access_key_id AKID\n",
         "[default\nregion = r\n",
         {},
         "No AWS profile was found in {c} or {k}.\r\n"
         "\t{c}, line 2: a line that is not \"key = value\"; the section [default] is skipped.\r\n"
         "\t{k}, line 1: the header \"[default\" has no closing \"]\"; the lines under it are skipped.",
         {}},
        {"a bare profile name in the config file",
         "[home]\naws_access_key_id = AKHOME\n",
         "[sso-session corp]\nsso_region = r\n[plugins]\n[work]\nregion = r\n",
         {"home"},
         "",
         {"{k}, line 4: [work] is no profile in the config file, which names it [profile work]; it is "
          "skipped."}},
        {"one profile of two",
         "[home]\naws_access_key_id = AKHOME\n[work]\n= AKWORK\n",
         "",
         {"home"},
         "",
         {"{c}, line 4: a line that is not \"key = value\"; the section [work] is skipped."}},
    };
    for (const auto& c : cases) {
        const QString credentials = write("credentials", c.credentials);
        const QString config = write("config", c.config);
        // Takes the text by value because replace changes the string it is called on, and the
        // table's rows are const. The paths are known only at run time, hence the marks in the
        // table.
        auto paths = [&](QString text) { return text.replace("{c}", credentials).replace("{k}", config); };
        QStringList names, skipped;
        // The list of skipped lines is an optional second argument; the test above leaves it out.
        const CError error = AwsFiles{credentials, config}.ProfileNames(names, &skipped);
        EXPECT_EQ(names, c.names) << c.name;
        EXPECT_EQ(error.GetText(), paths(c.message)) << c.name;
        QStringList expectedSkipped;
        for (const QString& line : c.skipped)
            expectedSkipped << paths(line);
        // Order and number are compared too, so a problem reported twice would fail.
        EXPECT_EQ(skipped, expectedSkipped) << c.name;
    }
}

} // namespace
