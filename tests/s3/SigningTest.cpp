#include "s3/AmazonException.h"
#include "s3/Hmac.h"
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
        {"/nowhere/a.webp", "image/webp"},
        {"/nowhere/no-extension", "unknown/unknown"},
        {"/nowhere/a.glintpost-unknown", "unknown/unknown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetContentType(QString::fromLatin1(c.path)), QString::fromLatin1(c.type)) << c.path;
}

TEST(StringToSignTest, HasTheFiveLinesOfAPublicReadPut) {
    const CanonicalRequest put{"PUT",
                               "/bkt/user42/0123abcd",
                               {{"Date", "Tue, 27 Mar 2007 21:15:45 GMT"},
                                {"x-amz-acl", "public-read"},
                                {"Content-Type", "unknown/unknown"}}};
    EXPECT_EQ(BuildStringToSign(put), "PUT\n\nunknown/unknown\nTue, 27 Mar 2007 21:15:45 GMT\n"
                                      "x-amz-acl:public-read\n/bkt/user42/0123abcd");
}

TEST(StringToSignTest, SignsTheAmzHeadersSortedInLowerCase) {
    const struct {
        const char* name;
        RequestHeaders headers;
        const char* stringToSign;
    } cases[] = {
        {"no x-amz- header and no content type",
         {{"Date", "Sun, 03 Nov 2024 17:05:09 GMT"}, {"Host", "bkt.example.com"}},
         "PUT\n\n\nSun, 03 Nov 2024 17:05:09 GMT\n/bkt/user42/a.png"},
        {"sorted by their lower-case names, others left out",
         {{"Date", "Sun, 03 Nov 2024 17:05:09 GMT"},
          {"x-amz-storage-class", "STANDARD_IA"},
          {"X-Amz-Meta-Source", "clipboard"},
          {"x-amz-acl", "public-read"},
          {"Cache-Control", "no-cache"},
          {"Content-Type", "image/png"}},
         "PUT\n\nimage/png\nSun, 03 Nov 2024 17:05:09 GMT\n"
         "x-amz-acl:public-read\nx-amz-meta-source:clipboard\nx-amz-storage-class:STANDARD_IA\n"
         "/bkt/user42/a.png"},
        {"a repeated name once, its values trimmed and joined in order",
         {{"x-amz-meta-tag", " b "}, {"X-AMZ-META-TAG", "a"}},
         "PUT\n\n\n\nx-amz-meta-tag:b,a\n/bkt/user42/a.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildStringToSign({"PUT", "/bkt/user42/a.png", c.headers}), c.stringToSign) << c.name;
}

TEST(AuthorizationTest, SignsWithTheSecretAndNamesTheKeyId) {
    // Expected value from Python's hmac module over the same string-to-sign.
    const CanonicalRequest put{"PUT",
                               "/awsexamplebucket1/photos/puppy.png",
                               {{"Date", "Tue, 27 Mar 2007 21:15:45 GMT"},
                                {"x-amz-acl", "public-read"},
                                {"Content-Type", "image/png"}}};
    EXPECT_EQ(BuildAuthorization(put, kAccessKey, kSecretKey),
              "AWS AKIAIOSFODNN7EXAMPLE:h2bqIdCdqqmKNvYypwn/8keM6jI=");
}

TEST(HmacShaTest, MatchesTheRfcVectors) {
    // RFC 2202 test cases 1, 2 and 6, an empty key, which leaves both pads as they are, and RFC 4231
    // test cases 2 and 6; the long keys are replaced by their digest.
    const struct {
        const char* digest;
        QByteArray key;
        const char* data;
        const char* mac; // hex
    } cases[] = {
        {"SHA1", QByteArray(20, 0x0b), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"SHA1", "Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {"SHA1", QByteArray(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {"SHA1", "", "", "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d"},
        {"SHA256", "Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"SHA256", QByteArray(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HmacSha(c.digest, c.key, c.data).toHex(), QByteArray(c.mac)) << c.digest << " " << c.data;
}

TEST(SignV2Test, IsBase64OfHmacSha1UnderTheKeysLowBytes) {
    // From Python's hmac module over the same string to sign.
    EXPECT_EQ(SignV2("PUT\n\nimage/png\nTue, 27 Mar 2007 21:15:45 "
                     "GMT\nx-amz-acl:public-read\n/bkt/user42/0123abcd.png",
                     ""),
              "IWPRE4nwmGbcYa3WyTUc/pJHdzA=");
    // U+0141 has the low byte 0x41, the letter A.
    EXPECT_EQ(SignV2("text", QString(QChar(0x0141))), SignV2("text", "A"));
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
