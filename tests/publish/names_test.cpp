/*
 * Pins the public address of a stored picture and the file names of the convert folder, using
 * tables of literal inputs and expected results. One PublicUrl overload takes bucket and server
 * directly, the other a PublicAddress that also selects scheme, path-style and a custom base; both
 * append the user id and the last part of the local path. NewConvertFileName and IsOwnConvertFile
 * are tested together, because a generated name has to be one that the recogniser accepts. The
 * tests share no state.
 */
#include "publish/FileNames.h"
#include "publish/PublicUrl.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

TEST(PublicUrl, BucketAsHostThenUserThenTheFileNameAlone) {
    const struct {
        const char* name;
        // The user id keeps '/' as a separator, while other reserved characters and non-ASCII text
        // are percent-encoded as UTF-8 bytes. A percent sign is data, not the start of an escape:
        // "u%d" becomes "u%25d".
        QString bucket, server, userId, path;
        QString url;
    } cases[] = {
        {"converted file", "bkt", "s3.amazonaws.com", "0123456789abcdef",
         "/home/u/.glintpost/convert/6b29fc40ca471067b31d00dd010662da.png",
         "http://bkt.s3.amazonaws.com/0123456789abcdef/6b29fc40ca471067b31d00dd010662da.png"},
        {"server with a port", "glintpost-test", "s3.localhost:4569", "u", "/tmp/c/a.jpg",
         "http://glintpost-test.s3.localhost:4569/u/a.jpg"},
        {"bare file name", "b", "s", "u", "a.png", "http://b.s/u/a.png"},
        // Only '/' separates folders: the name is everything after the last one.
        {"backslash is part of the name", "b", "s", "u", "/c/x\\a.png", "http://b.s/u/x%5Ca.png"},
        {"folder path", "b", "s", "u", "/c/", "http://b.s/u/"},
        {"empty user", "b", "s", "", "/c/a.png", "http://b.s//a.png"},
        // The path as it went on the wire: a '?' or '#' in the user id once made an address that did
        // not point at the stored object.
        {"percent and non-ASCII", "b", "s", "u%d", QString::fromUtf8("/c/\xc3\xa4%s.png"),
         "http://b.s/u%25d/%C3%A4%25s.png"},
        {"query and fragment characters", "b", "s", "a?b#c", "/c/x.png", "http://b.s/a%3Fb%23c/x.png"},
        {"markup in the user id", "b", "s", "\"><img src=x onerror=alert(1)>", "/c/x.png",
         "http://b.s/%22%3E%3Cimg%20src%3Dx%20onerror%3Dalert%281%29%3E/x.png"},
        {"a slash keeps its folder", "b", "s", "team/alice", "/c/x.png", "http://b.s/team/alice/x.png"},
    };
    // Empty parts keep their separators: a path of "/c/" leaves the address ending in "u/", and an
    // empty user id gives "b.s//a.png".
    for (const auto& c : cases)
        EXPECT_EQ(PublicUrl(c.bucket, c.server, c.userId, c.path), c.url) << c.name;
}

TEST(PublicUrl, FollowsTheAccountsAddressing) {
    const QString file = QStringLiteral("/c/6b29fc40ca471067b31d00dd010662da.png");
    const struct {
        const char* name;
        PublicAddress address;
        QString url;
    } cases[] = {
        {"first accounts",
         {"bkt", "s3.amazonaws.com", false, false, ""},
         "http://bkt.s3.amazonaws.com/u/6b29fc40ca471067b31d00dd010662da.png"},
        {"HTTPS virtual-hosted",
         {"bkt", "s3.eu-west-1.amazonaws.com", true, false, ""},
         "https://bkt.s3.eu-west-1.amazonaws.com/u/6b29fc40ca471067b31d00dd010662da.png"},
        {"path-style with a port",
         {"my.bucket", "s3.localhost:7480", false, true, ""},
         "http://s3.localhost:7480/my.bucket/u/6b29fc40ca471067b31d00dd010662da.png"},
        {"HTTPS path-style",
         {"b", "minio.example", true, true, ""},
         "https://minio.example/b/u/6b29fc40ca471067b31d00dd010662da.png"},
        {"custom base wins",
         {"b", "s3.example", true, true, "https://img.example"},
         "https://img.example/u/6b29fc40ca471067b31d00dd010662da.png"},
        {"custom base with a path and a slash",
         {"b", "s", false, false, "https://cdn.example/pics/"},
         "https://cdn.example/pics/u/6b29fc40ca471067b31d00dd010662da.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PublicUrl(c.address, QStringLiteral("u"), file), c.url) << c.name;
}

// A converted picture's name is one the clean-up of the convert folder recognises, in every format.
TEST(NewConvertFileName, GuidDigitsAndTheFormatsExtensionThatTheCleanUpKnows) {
    const struct {
        OutputFormat format;
        // Anchored at both ends, so extra characters around the 32 digits fail. Jpeg must give
        // ".jpg", since the recogniser refuses ".jpeg".
        const char* pattern;
    } cases[] = {
        {OutputFormat::Png, "^[0-9a-f]{32}\\.png$"},
        {OutputFormat::Jpeg, "^[0-9a-f]{32}\\.jpg$"},
    };
    for (const auto& c : cases) {
        const QString first = NewConvertFileName(c.format);
        EXPECT_TRUE(QRegularExpression(c.pattern).match(first).hasMatch()) << first.toStdString();
        // A second call with the same format must give another name, so the name cannot depend on
        // the format alone.
        EXPECT_NE(NewConvertFileName(c.format), first) << c.pattern;
        EXPECT_TRUE(IsOwnConvertFile(first)) << first.toStdString();
    }
}

// A name counts as own when it is exactly 32 lower-case hex digits plus ".png" or ".jpg", or is
// "version_info.txt" in full. The refused rows are mostly near misses in length, case, extension
// or surrounding text. "cafe.png" and "2024.jpg" consist of hex digits too, but are too short, so
// ordinary picture names like these are not claimed.
TEST(IsOwnConvertFile, OnlyTheProgramsOwnNames) {
    const struct {
        const char* name;
        bool own;
    } cases[] = {
        {"0123456789abcdef0123456789abcdef.png", true},
        {"0123456789abcdef0123456789abcdef.jpg", true},
        {"version_info.txt", true},
        {"cafe.png", false},
        {"2024.jpg", false},
        {"0123456789abcdef0123456789abcde.png", false},   // 31 digits
        {"0123456789abcdef0123456789abcdef0.png", false}, // 33 digits
        {"0123456789ABCDEF0123456789ABCDEF.png", false},
        {"0123456789abcdef0123456789abcdeg.png", false},
        {"0123456789abcdef0123456789abcdef.jpeg", false},
        {"0123456789abcdef0123456789abcdef.PNG", false},
        {"0123456789abcdef0123456789abcdef.JPG", false},
        {"0123456789abcdef0123456789abcdef", false},
        {"0123456789abcdef0123456789abcdef_png", false},
        {"x0123456789abcdef0123456789abcdef.png", false},
        {"0123456789abcdef0123456789abcdef.png.bak", false},
        {"version_info.txt.orig", false},
        {"old_version_info.txt", false},
        {"version_info_txt", false},
        {"notes.txt", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsOwnConvertFile(QString::fromLatin1(c.name)), c.own) << c.name;
}

} // namespace
