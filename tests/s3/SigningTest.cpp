#include "s3/AmazonException.h"
#include "s3/HmacSigner.h"
#include "s3/RequestSigning.h"
#include "tests/s3/S3TestSupport.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

QDateTime Utc(int year, int month, int day, int hour, int minute, int second) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

// The HTTP date must not follow the user's language.
class HttpDateTest : public testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(HttpDateTest, IsRfc1123InGmtWithEnglishNames) {
    const struct {
        QDateTime time;
        const char* text;
    } cases[] = {
        {Utc(2007, 3, 27, 21, 15, 45), "Tue, 27 Mar 2007 21:15:45 GMT"},
        {Utc(2024, 2, 9, 3, 4, 5), "Fri, 09 Feb 2024 03:04:05 GMT"},
        {Utc(1999, 12, 31, 23, 59, 59), "Fri, 31 Dec 1999 23:59:59 GMT"},
        // A local time is given in GMT.
        {QDateTime(QDate(2021, 6, 1), QTime(1, 30, 0), Qt::OffsetFromUTC, 2 * 3600),
         "Mon, 31 May 2021 23:30:00 GMT"},
    };
    for (const auto& c : cases) {
        const QString date = FormatHttpDate(c.time);
        EXPECT_EQ(date, QString::fromLatin1(c.text));
        EXPECT_EQ(date.size(), 29);
    }
}

TEST_F(HttpDateTest, FailsForTimesWithoutAnRfcDate) {
    for (const QDateTime& time : {QDateTime(), Utc(10000, 1, 1, 0, 0, 0)}) {
        try {
            FormatHttpDate(time);
            ADD_FAILURE() << "no exception for " << time.toString().toStdString();
        } catch (const AmazonException& e) {
            EXPECT_EQ(e.GetMessage(), "Error converting system time to RFC time");
        }
    }
}

TEST(FileNameTest, IsThePartAfterTheLastSeparator) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/tmp/Glintpost/0123456789abcdef0123456789abcdef.png", "0123456789abcdef0123456789abcdef.png"},
        {"picture.jpg", "picture.jpg"},
        {"/tmp/folder/", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFileName(QString::fromLatin1(c.path)), QString::fromLatin1(c.name)) << c.path;
}

TEST(ContentTypeTest, FollowsTheFileNameOnly) {
    // None of these files exist: only the name counts.
    const struct {
        const char* path;
        const char* type;
    } cases[] = {
        {"/nowhere/a.png", "image/png"},
        {"/nowhere/a.jpg", "image/jpeg"},
        {"/nowhere/A.JPG", "image/jpeg"},
        {"/nowhere/no-extension", "unknown/unknown"},
        {"/nowhere/a.glintpost-unknown", "unknown/unknown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetContentType(QString::fromLatin1(c.path)), QString::fromLatin1(c.type)) << c.path;
}

TEST(StringToSignTest, HasTheFiveLinesOfAPublicReadPut) {
    const CanonicalPut put{
        "unknown/unknown", "Tue, 27 Mar 2007 21:15:45 GMT", "bkt", "user42", "0123abcd", true};
    EXPECT_EQ(BuildStringToSign(put), "PUT\n\nunknown/unknown\nTue, 27 Mar 2007 21:15:45 GMT\n"
                                      "x-amz-acl:public-read\n/bkt/user42/0123abcd");
}

TEST(AuthorizationTest, SignsWithTheSecretAndNamesTheKeyId) {
    // Expected value from Python's hmac module over the same string-to-sign.
    const CanonicalPut put{
        "image/png", "Tue, 27 Mar 2007 21:15:45 GMT", "awsexamplebucket1", "photos", "puppy.png", true};
    EXPECT_EQ(BuildAuthorization(put, kAccessKey, kSecretKey),
              "AWS AKIAIOSFODNN7EXAMPLE:h2bqIdCdqqmKNvYypwn/8keM6jI=");
}

TEST(HmacSignerTest, MatchesHmacSha1) {
    // RFC 2202 test cases 1, 2 and 6, and an empty key, which leaves both pads as they are.
    const struct {
        QString key;
        const char* text;
        const char* signature;
    } cases[] = {
        {QString(20, QChar(0x0b)), "Hi There", "thcxhlUFcmTii8C2+zeMjvFGvgA="},
        {"Jefe", "what do ya want for nothing?", "7/zfauXrL6LSdBbV8YTfnCWafHk="},
        {QString(80, QChar(0xaa)), "Test Using Larger Than Block-Size Key - Hash Key First",
         "qkrl4VJy0A6VcFY3zoo7Ve1AIRI="},
        {"", "", "+9sdGxiqbAgyS31ktx+3Y3BpDh0="},
        {"",
         "PUT\n\nimage/png\nTue, 27 Mar 2007 21:15:45 GMT\nx-amz-acl:public-read\n/bkt/user42/0123abcd.png",
         "IWPRE4nwmGbcYa3WyTUc/pJHdzA="},
    };
    for (const auto& c : cases) {
        const QString signature = HmacSigner().Sign(QString::fromLatin1(c.text), c.key);
        EXPECT_EQ(signature, QString::fromLatin1(c.signature)) << c.text;
        EXPECT_EQ(signature.size(), 28);
    }
}

TEST(HmacSignerTest, KeyBytesAreTheLowBytesOfItsCharacters) {
    // U+0141 has the low byte 0x41, the letter A.
    EXPECT_EQ(HmacSigner().Sign("text", QString(QChar(0x0141))), HmacSigner().Sign("text", "A"));
}

TEST(HmacSignerTest, HashIsSha1) {
    EXPECT_EQ(EncodeBase64(HmacSigner().Hash("abc")), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
}

TEST(Base64Test, MatchesRfc4648) {
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases)
        EXPECT_EQ(EncodeBase64(QByteArray(c.bytes)), QString::fromLatin1(c.text)) << c.bytes;
}

} // namespace
