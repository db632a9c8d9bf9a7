#include "tests/support/peers/S3rver.h"
#include "s3/S3PutClient.h"
#include "tests/s3/S3TestSupport.h"
#include "tests/support/peers/HttpGet.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

class S3rverTest : public testing::Test {
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<test_peers::S3rver>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    static std::unique_ptr<test_peers::S3rver> s_server;
    TestFiles m_files;
};

std::unique_ptr<test_peers::S3rver> S3rverTest::s_server;

S3Target Target(const test_peers::S3rver& server, const QString& bucket) {
    return {server.server(), bucket, {server.accessKey(), server.secretKey()}, {}};
}

TEST_F(S3rverTest, StoredObjectsAreServedAtTheirPublicAddress) {
    const struct {
        const char* name;
        qsizetype size;
        const char* contentType;
    } cases[] = {
        {"0123456789abcdef0123456789abcdef.png", 300 * 1024, "image/png"},
        {"fedcba9876543210fedcba9876543210.jpg", 1500, "image/jpeg"},
        {"empty.png", 0, "image/png"},
        {"notes", 10, "unknown/unknown"},
    };
    const test_peers::S3rver& server = *s_server;
    for (const auto& c : cases) {
        const QString path = m_files.Create(QString::fromLatin1(c.name), c.size);
        const CError error =
            S3PutClient(Target(server, server.bucket())).PutFile(path, "user42", RecordProgress);
        ASSERT_FALSE(error.IsError()) << c.name << ": " << error.GetText().toStdString();

        const test_peers::Fetched fetched = test_peers::HttpGet(
            QStringLiteral("http://%1.%2/%3/%4").arg(server.bucket(), server.server(), "user42", c.name));
        EXPECT_EQ(fetched.status, 200) << c.name;
        EXPECT_EQ(fetched.contentType, c.contentType) << c.name;
        EXPECT_EQ(fetched.body, ReadAll(path)) << c.name;
    }
}

TEST_F(S3rverTest, TheServiceErrorDocumentBecomesTheMessage) {
    const test_peers::S3rver& server = *s_server;
    const CError error =
        S3PutClient(Target(server, "no-such-bucket")).PutFile(m_files.Create("a.png", 10), "user42", {});
    EXPECT_TRUE(error.IsError());
    EXPECT_EQ(error.GetText(), "The specified bucket does not exist\r\n[NoSuchBucket]");
}

} // namespace
