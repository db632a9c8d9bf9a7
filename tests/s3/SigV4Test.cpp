#include "s3/SigV4.h"
#include "s3/AmazonException.h"
#include "tests/s3/S3TestSupport.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace {

using sigv4::Credentials;
using sigv4::Request;

const QDateTime kExampleTime(QDate(2013, 5, 24), QTime(0, 0, 0), Qt::UTC);
const QString kEmptyHash = QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

// The published GET of the first ten bytes of an object, signed over an empty body.
Request PublishedGet() {
    return {QStringLiteral("GET"),
            QStringLiteral("examplebucket.s3.amazonaws.com"),
            QStringLiteral("/test.txt"),
            QString(),
            {{QStringLiteral("Range"), QStringLiteral("bytes=0-9")},
             {QStringLiteral("x-amz-content-sha256"), kEmptyHash},
             {QStringLiteral("x-amz-date"), QStringLiteral("20130524T000000Z")}},
            kEmptyHash};
}

// AWS's own worked examples for S3 header signing, pinned step by step so that a fault shows in
// the step where it starts. Source:
// https://docs.aws.amazon.com/AmazonS3/latest/API/sig-v4-header-based-auth.html
TEST(SigV4Test, PublishedExamplesMatchStepByStep) {
    const QString putHash =
        QStringLiteral("44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072");
    const struct {
        const char* name;
        Request request;
        const char* canonicalRequest;
        const char* stringToSign;
        const char* signature;
    } cases[] = {
        {"GET Object with a Range", PublishedGet(),
         "GET\n"
         "/test.txt\n"
         "\n"
         "host:examplebucket.s3.amazonaws.com\n"
         "range:bytes=0-9\n"
         "x-amz-content-sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n"
         "x-amz-date:20130524T000000Z\n"
         "\n"
         "host;range;x-amz-content-sha256;x-amz-date\n"
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "AWS4-HMAC-SHA256\n"
         "20130524T000000Z\n"
         "20130524/us-east-1/s3/aws4_request\n"
         "7344ae5b7ee6c3e7e6b0fe0640412a37625d1fbfff95c48bbb2dc43964946972",
         "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
        {"PUT Object with a storage class and a Date",
         {QStringLiteral("PUT"),
          QStringLiteral("examplebucket.s3.amazonaws.com"),
          QStringLiteral("/test%24file.text"),
          QString(),
          {{QStringLiteral("Date"), QStringLiteral("Fri, 24 May 2013 00:00:00 GMT")},
           {QStringLiteral("x-amz-date"), QStringLiteral("20130524T000000Z")},
           {QStringLiteral("x-amz-storage-class"), QStringLiteral("REDUCED_REDUNDANCY")},
           {QStringLiteral("x-amz-content-sha256"), putHash}},
          putHash},
         "PUT\n"
         "/test%24file.text\n"
         "\n"
         "date:Fri, 24 May 2013 00:00:00 GMT\n"
         "host:examplebucket.s3.amazonaws.com\n"
         "x-amz-content-sha256:44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072\n"
         "x-amz-date:20130524T000000Z\n"
         "x-amz-storage-class:REDUCED_REDUNDANCY\n"
         "\n"
         "date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class\n"
         "44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072",
         "AWS4-HMAC-SHA256\n"
         "20130524T000000Z\n"
         "20130524/us-east-1/s3/aws4_request\n"
         "9e0e90d9c76de8fa5b200d8c849cd5b8dc7a3be3951ddb7f6a76b4158342019d",
         "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
    };
    const Credentials credentials{kAccessKey, kSecretKey, QStringLiteral("us-east-1")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString canonical = sigv4::CanonicalRequest(c.request);
        EXPECT_EQ(canonical, QString::fromLatin1(c.canonicalRequest));
        EXPECT_EQ(sigv4::StringToSign(canonical, kExampleTime, credentials.region),
                  QString::fromLatin1(c.stringToSign));
        EXPECT_EQ(sigv4::Signature(c.request, credentials, kExampleTime), QString::fromLatin1(c.signature));
    }
}

TEST(SigV4Test, PublishedPutBodyHashesToItsContentHash) {
    EXPECT_EQ(sigv4::Sha256Hex("Welcome to Amazon S3."),
              QStringLiteral("44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072"));
    EXPECT_EQ(sigv4::Sha256Hex(""), kEmptyHash);
}

TEST(SigV4Test, AuthorizationNamesKeyScopeHeadersAndSignature) {
    EXPECT_EQ(sigv4::Authorization(PublishedGet(), {kAccessKey, kSecretKey, QStringLiteral("us-east-1")},
                                   kExampleTime),
              QStringLiteral("AWS4-HMAC-SHA256 "
                             "Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
                             "SignedHeaders=host;range;x-amz-content-sha256;x-amz-date, "
                             "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"));
}

TEST(SigV4Test, AmzDateAndScopeAreInUtc) {
    const struct {
        QDateTime time;
        const char* amzDate;
        const char* scope;
    } cases[] = {
        {kExampleTime, "20130524T000000Z", "20130524/eu-west-1/s3/aws4_request"},
        {QDateTime(QDate(2024, 2, 9), QTime(3, 4, 5), Qt::UTC), "20240209T030405Z",
         "20240209/eu-west-1/s3/aws4_request"},
        // Half past one on the 1st at UTC+2 is still the 31st in UTC: the scope's day follows.
        {QDateTime(QDate(2021, 6, 1), QTime(1, 30, 0), Qt::OffsetFromUTC, 2 * 3600), "20210531T233000Z",
         "20210531/eu-west-1/s3/aws4_request"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sigv4::FormatAmzDate(c.time), QString::fromLatin1(c.amzDate));
        EXPECT_EQ(sigv4::CredentialScope(c.time, QStringLiteral("eu-west-1")), QString::fromLatin1(c.scope));
    }
    for (const QDateTime& time : {QDateTime(), QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC)})
        EXPECT_THROW(sigv4::FormatAmzDate(time), AmazonException);
}

TEST(SigV4Test, HeadersAreLowerCasedSortedTrimmedAndJoined) {
    const Request request{QStringLiteral("PUT"),
                          QStringLiteral("bucket.example.com"),
                          QStringLiteral("/a.png"),
                          QStringLiteral("acl="),
                          {{QStringLiteral("X-Amz-Meta-Note"), QStringLiteral("  two   words\there  ")},
                           {QStringLiteral("Content-Type"), QStringLiteral("image/png")},
                           {QStringLiteral("x-amz-meta-tag"), QStringLiteral("b")},
                           {QStringLiteral("X-Amz-Meta-Tag"), QStringLiteral("a")}},
                          kEmptyHash};
    EXPECT_EQ(sigv4::SignedHeaders(request),
              QStringLiteral("content-type;host;x-amz-meta-note;x-amz-meta-tag"));
    EXPECT_EQ(sigv4::CanonicalRequest(request),
              QStringLiteral("PUT\n/a.png\nacl=\n"
                             "content-type:image/png\n"
                             "host:bucket.example.com\n"
                             "x-amz-meta-note:two words here\n"
                             "x-amz-meta-tag:b,a\n"
                             "\n"
                             "content-type;host;x-amz-meta-note;x-amz-meta-tag\n") +
                  kEmptyHash);
}

TEST(SigV4Test, PathKeepsUnreservedAndSlashesAndEncodesTheRest) {
    const struct {
        const char* path;
        const char* encoded;
    } cases[] = {
        {"/AZaz09-_.~/x", "/AZaz09-_.~/x"},
        {"/my folder/a b.png", "/my%20folder/a%20b.png"},
        {"/c++/1+1=2", "/c%2B%2B/1%2B1%3D2"},
        {"/test$file.text", "/test%24file.text"},
        {"/q?&#%", "/q%3F%26%23%25"},
        // UTF-8 bytes, upper-case hex.
        {"/caf\u00e9/\u65e5.jpg", "/caf%C3%A9/%E6%97%A5.jpg"},
        {"//", "//"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sigv4::EncodeUriPath(QString::fromUtf8(c.path)), QString::fromLatin1(c.encoded)) << c.path;
}

// Runs botocore's signer on the same PUT; prints its Authorization, or fails with its complaint.
QString BotocoreAuthorization(const QString& url, const QByteArray& body, const QStringList& headers,
                              const Credentials& credentials, const QString& amzDate) {
    QTemporaryFile file;
    if (!file.open() || file.write(body) != body.size() || !file.flush()) {
        ADD_FAILURE() << "cannot write the body file";
        return {};
    }
    QProcess check;
    check.start(QStringLiteral("python3"),
                QStringList{QStringLiteral(GLINTPOST_V4_SIGNATURE_CHECK), url, file.fileName(),
                            credentials.region, credentials.accessKey, credentials.secretKey, amzDate} +
                    headers);
    if (!check.waitForFinished(60000) || check.exitStatus() != QProcess::NormalExit ||
        check.exitCode() != 0) {
        ADD_FAILURE() << "the check failed: " << check.errorString().toStdString() << ' '
                      << check.readAllStandardOutput().toStdString()
                      << check.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(check.readAllStandardOutput());
}

TEST(SigV4Test, PutAgreesWithBotocore) {
    const Credentials credentials{kAccessKey, kSecretKey, QStringLiteral("eu-central-1")};
    const QDateTime time(QDate(2024, 11, 3), QTime(17, 5, 9), Qt::UTC);
    const QByteArray body = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(3000, '\x7f');
    const QString key = sigv4::EncodeUriPath(QString::fromUtf8("holiday pics/a+b caf\u00e9.png"));
    const struct {
        const char* name;
        QString host;
        QString path;
    } cases[] = {
        {"path-style", QStringLiteral("s3.eu-central-1.amazonaws.com"), QStringLiteral("/my-bucket/") + key},
        {"virtual-hosted", QStringLiteral("my-bucket.s3.eu-central-1.amazonaws.com"),
         QStringLiteral("/") + key},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString amzDate = sigv4::FormatAmzDate(time);
        const QString hash = sigv4::Sha256Hex(body);
        const Request request{QStringLiteral("PUT"),
                              c.host,
                              c.path,
                              QString(),
                              {{QStringLiteral("Content-Type"), QStringLiteral("image/png")},
                               {QStringLiteral("x-amz-content-sha256"), hash},
                               {QStringLiteral("x-amz-date"), amzDate}},
                              hash};
        // botocore takes the host from the address and hashes the body itself.
        const QString expected =
            BotocoreAuthorization(QStringLiteral("https://") + c.host + c.path, body,
                                  {QStringLiteral("Content-Type:image/png")}, credentials, amzDate);
        EXPECT_EQ(sigv4::Authorization(request, credentials, time), expected);
    }
}

} // namespace
