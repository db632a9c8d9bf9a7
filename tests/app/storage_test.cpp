// Uploads and connection tests against real storage: Ceph's RADOS Gateway, which checks
// signatures, ACLs and bucket policies, over HTTP and HTTPS; a scripted server for the answers
// that Ceph does not give.
#include "app/HistoryActions.h"
#include "app/StorageAccess.h"
#include "app/StorageCheck.h"
#include "app/UploadWorker.h"
#include "settings/StorageAccount.h"

#include "tests/support/Wait.h"
#include "tests/support/peers/CephRgw.h"
#include "tests/support/peers/HttpGet.h"
#include "tests/support/peers/ScriptedHttpServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

namespace {

using test_peers::CephRgw;
using test_peers::ScriptedHttpServer;
using test_peers::ScriptedReply;
using testing_support::waitFor;

// An account as the storage dialog writes it.
StorageAccount Account(const QString& server, const QString& bucket, int signature, bool https,
                       bool pathStyle, bool publicAcl) {
    return {
        .server = server,
        .bucket = bucket,
        .options = {.signature = signature, .https = https, .pathStyle = pathStyle, .publicAcl = publicAcl},
        .optionsStored = true};
}

// The gateway's HTTPS port is signed by the fixture's own CA, which the program trusts the way
// OpenSSL programs do: through SSL_CERT_FILE.
class CephTest : public testing::Test {
protected:
    void SetUp() override {
        m_saved_cert_file = qgetenv("SSL_CERT_FILE");
        qputenv("SSL_CERT_FILE", ceph.caFile().toLocal8Bit());
    }
    void TearDown() override { qputenv("SSL_CERT_FILE", m_saved_cert_file); }

    CephRgw ceph;
    QByteArray m_saved_cert_file;
};

// Uploads through the worker, as the window does; the outcome carries the address the drag hands out.
class CephUploadTest : public CephTest {
protected:
    UploadOutcome Upload(StorageAccount account, const QString& accessKey, const QString& secretKey,
                         const QString& path) {
        std::optional<UploadOutcome> outcome;
        UploadWorker worker;
        QObject::connect(&worker, &UploadWorker::finished, &worker,
                         [&outcome](const UploadOutcome& result) { outcome = result; });
        account.accessKey = accessKey;
        worker.Start({path, StorageTargetOf(account, secretKey), QStringLiteral("user42"), 1,
                      PublicAddressOf(account)});
        EXPECT_TRUE(waitFor([&] { return outcome.has_value(); }, 60000));
        return outcome.value_or(UploadOutcome{});
    }

    QString CreatePicture(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_F(CephUploadTest, EachKindOfAccountIsReadableAtTheDraggedAddress) {
    const struct {
        const char* name;
        int signature;
        bool publicAcl; // otherwise the bucket's policy makes it public
        bool https;
        bool pathStyle;
    } cases[] = {
        {"V2, ACL, HTTP, virtual-hosted", 2, true, false, false},
        {"V2, ACL, HTTPS, path-style", 2, true, true, true},
        {"V4, ACL, HTTP, path-style", 4, true, false, true},
        {"V4, ACL, HTTPS, virtual-hosted", 4, true, true, false},
        {"V4, policy, HTTP, virtual-hosted", 4, false, false, false},
        {"V4, policy, HTTP, path-style", 4, false, false, true},
        {"V4, policy, HTTPS, virtual-hosted", 4, false, true, false},
        {"V4, policy, HTTPS, path-style", 4, false, true, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString server = c.https ? ceph.httpsServer() : ceph.httpServer();
        const QString bucket = c.publicAcl ? ceph.aclBucket() : ceph.policyBucket();
        const QByteArray bytes = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(5000 + n, char('a' + n));
        const QString name = QStringLiteral("%1").arg(++n, 32, 16, QChar(u'0')) + QStringLiteral(".png");
        const StorageAccount account =
            Account(server, bucket, c.signature, c.https, c.pathStyle, c.publicAcl);

        const UploadOutcome outcome =
            Upload(account, ceph.accessKey(), ceph.secretKey(), CreatePicture(name, bytes));
        ASSERT_FALSE(outcome.error.IsError()) << outcome.error.GetText().toStdString();
        const QString scheme = c.https ? QStringLiteral("https://") : QStringLiteral("http://");
        const QString expectedUrl = c.pathStyle
                                        ? scheme + server + u'/' + bucket + QStringLiteral("/user42/") + name
                                        : scheme + bucket + u'.' + server + QStringLiteral("/user42/") + name;
        EXPECT_EQ(outcome.url, expectedUrl);
        const test_peers::Fetched fetched = test_peers::HttpGet(outcome.url, ceph.caFile());
        EXPECT_EQ(fetched.status, 200);
        EXPECT_EQ(fetched.body, bytes);
        EXPECT_EQ(fetched.contentType, "image/png");
    }
}

TEST_F(CephUploadTest, AWrongSecretIsRefusedAndSaysSo) {
    for (const int signature : {2, 4}) {
        SCOPED_TRACE(signature);
        const StorageAccount account =
            Account(ceph.httpServer(), ceph.aclBucket(), signature, false, true, true);
        const QString path = CreatePicture(QStringLiteral("0123456789abcdef0123456789abcdef.png"), "picture");
        const UploadOutcome outcome =
            Upload(account, ceph.accessKey(), QStringLiteral("not-the-secret"), path);
        ASSERT_TRUE(outcome.error.IsError());
        EXPECT_EQ(outcome.error.GetText(),
                  QStringLiteral("Upload file error.\r\n[%1]\r\n\t[SignatureDoesNotMatch]").arg(path));
        EXPECT_TRUE(outcome.url.isEmpty());
    }
}

// Where a row's storage is.
enum class Peer { CephHttp, CephHttps, Scripted, Nothing };

// The connection test's diagnosis, one row per thing that can be wrong.
TEST_F(CephTest, TheConnectionTestSaysWhatIsWrong) {
    const QByteArray regionError =
        "<Error><Code>AuthorizationHeaderMalformed</Code><Message>The authorization header is malformed; the "
        "region 'us-east-1' is wrong; expecting 'eu-west-1'</Message><Region>eu-west-1</Region></Error>";
    const QByteArray v2Error =
        "<Error><Code>InvalidRequest</Code><Message>The authorization mechanism you have "
        "provided is not supported. Please use AWS4-HMAC-SHA256.</Message></Error>";
    const QByteArray aclError =
        "<Error><Code>AccessControlListNotSupported</Code><Message>The bucket does not "
        "allow ACLs</Message></Error>";
    // What the test stores and, from a public address that serves it, reads back.
    const QByteArray testObject = "This object tests the storage settings and is deleted at once.\n";
    const QByteArray deleteError = "<Error><Code>AccessDenied</Code><Message>Access Denied</Message></Error>";
    struct Row {
        const char* name;
        Peer peer;
        int signature;
        bool publicAcl;
        bool pathStyle;
        // Changes to the account that make it wrong.
        std::function<void(StorageTestInput&)> spoil;
        std::vector<ScriptedReply> script;
        bool passed;
        const char* advice; // the sentence that says what to change
        std::optional<QString> expectedRegion;
        bool cancelFirst = false;
    };
    const auto keep = [](StorageTestInput&) {};
    const std::vector<Row> rows = {
        {"works: V4, policy, HTTPS",
         Peer::CephHttps,
         4,
         false,
         true,
         keep,
         {},
         true,
         "read back without credentials",
         {}},
        {"works: V2, ACL, HTTP, virtual-hosted",
         Peer::CephHttp,
         2,
         true,
         false,
         keep,
         {},
         true,
         "read back without credentials",
         {}},
        {"unknown key",
         Peer::CephHttp,
         4,
         false,
         true,
         [](StorageTestInput& in) { in.account.accessKey = QStringLiteral("NOSUCHKEY0000000000X"); },
         {},
         false,
         "Check the access key id",
         {}},
        {"wrong secret",
         Peer::CephHttp,
         4,
         false,
         true,
         [](StorageTestInput& in) { in.secretKey = QStringLiteral("wrong"); },
         {},
         false,
         "Enter the secret key again.",
         {}},
        {"bucket missing",
         Peer::CephHttp,
         4,
         false,
         true,
         [](StorageTestInput& in) { in.account.bucket = QStringLiteral("gp-no-such-bucket"); },
         {},
         false,
         "Check the bucket name, or create the bucket.",
         {}},
        {"another user's bucket",
         Peer::CephHttp,
         4,
         false,
         true,
         [this](StorageTestInput& in) {
             in.account.accessKey = ceph.otherAccessKey();
             in.secretKey = ceph.otherSecretKey();
         },
         {},
         false,
         "Give the key's user the right to put objects.",
         {}},
        {"not public",
         Peer::CephHttp,
         4,
         false,
         true,
         [this](StorageTestInput& in) { in.account.bucket = ceph.privateBucket(); },
         {},
         false,
         "Make the bucket's objects public with a bucket policy",
         {}},
        {"public address serves nothing",
         Peer::CephHttp,
         4,
         false,
         true,
         [this](StorageTestInput& in) {
             in.account.publicUrlBase =
                 QStringLiteral("http://") + ceph.httpServer() + QStringLiteral("/gp-nowhere");
         },
         {},
         false,
         "Check the public URL base and the path-style setting.",
         {}},
        {"certificate not trusted",
         Peer::CephHttps,
         4,
         false,
         true,
         [](StorageTestInput&) { qputenv("SSL_CERT_FILE", "/etc/ssl/certs/ca-certificates.crt"); },
         {},
         false,
         "signed by an authority this computer trusts",
         {}},
        {"HTTPS to the plain port",
         Peer::CephHttp,
         4,
         false,
         true,
         [](StorageTestInput& in) { in.account.options.https = true; },
         {},
         false,
         "Check that the server speaks HTTPS",
         {}},
        {"nothing listens",
         Peer::Nothing,
         4,
         false,
         true,
         keep,
         {},
         false,
         "Check the endpoint, its port and the network.",
         {}},
        {"wrong region",
         Peer::Scripted,
         4,
         false,
         true,
         keep,
         {ScriptedReply::Respond(400, regionError)},
         false,
         "Set the region to \"eu-west-1\".",
         QStringLiteral("eu-west-1")},
        {"V2 refused",
         Peer::Scripted,
         2,
         true,
         true,
         keep,
         {ScriptedReply::Respond(400, v2Error)},
         false,
         "Choose signature version 4.",
         {}},
        {"ACLs disabled",
         Peer::Scripted,
         4,
         true,
         true,
         keep,
         {ScriptedReply::Respond(400, aclError)},
         false,
         "Turn off \"Make uploads public with an ACL\"",
         {}},
        // Path-style, so that the public address is the scripted server itself.
        {"public address serves other bytes",
         Peer::Scripted,
         4,
         false,
         true,
         keep,
         {ScriptedReply::Respond(200), ScriptedReply::Respond(200, "Some other object.\n"),
          ScriptedReply::Respond(204)},
         false,
         "does not serve it (other content).",
         {}},
        {"delete refused",
         Peer::Scripted,
         4,
         false,
         true,
         keep,
         {ScriptedReply::Respond(200), ScriptedReply::Respond(200, testObject),
          ScriptedReply::Respond(403, deleteError)},
         false,
         "The test object was stored, but not deleted: Access Denied [AccessDenied]",
         {}},
        {"silent server",
         Peer::Scripted,
         4,
         false,
         true,
         keep,
         {ScriptedReply::Stall()},
         false,
         "did not answer in time",
         {}},
        {"cancelled",
         Peer::Scripted,
         4,
         false,
         true,
         keep,
         {ScriptedReply::Stall()},
         false,
         "The test was cancelled.",
         {},
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<ScriptedHttpServer> scripted;
        StorageTestInput input;
        input.secretKey = ceph.secretKey();
        input.userId = QStringLiteral("user42");
        switch (row.peer) {
        case Peer::CephHttp:
        case Peer::CephHttps:
            input.account = Account(row.peer == Peer::CephHttps ? ceph.httpsServer() : ceph.httpServer(),
                                    row.publicAcl ? ceph.aclBucket() : ceph.policyBucket(), row.signature,
                                    row.peer == Peer::CephHttps, row.pathStyle, row.publicAcl);
            break;
        case Peer::Scripted:
            scripted.emplace(row.script);
            input.account = Account(scripted->address(), QStringLiteral("bkt"), row.signature, false,
                                    row.pathStyle, row.publicAcl);
            break;
        case Peer::Nothing:
            input.account = Account(QStringLiteral("127.0.0.1:9"), QStringLiteral("bkt"), row.signature,
                                    false, row.pathStyle, row.publicAcl);
            break;
        }
        input.account.accessKey = ceph.accessKey();
        row.spoil(input);
        StorageTestControl control;
        QStringList steps;
        control.onStep = [&steps](int percent, const QString& text) {
            steps << QStringLiteral("%1 %2").arg(percent).arg(text);
        };
        if (row.cancelFirst)
            control.Cancel();
        // A second without progress stands for the real test's longer patience.
        TransferLimits limits = StorageTestLimits();
        limits.stallTimeout = std::chrono::seconds(1);
        const StorageTestOutcome outcome = RunStorageTestWithin(input, control, limits);
        qputenv("SSL_CERT_FILE", ceph.caFile().toLocal8Bit());
        EXPECT_EQ(outcome.passed, row.passed) << outcome.report.toStdString();
        EXPECT_TRUE(outcome.report.contains(QString::fromUtf8(row.advice))) << outcome.report.toStdString();
        EXPECT_EQ(outcome.expectedRegion, row.expectedRegion);
        EXPECT_FALSE(steps.isEmpty());
    }
}

// Delete from storage, as the history window sends it: the object goes and the entry is marked, or
// the storage's own refusal comes back and the entry stays as it was.
TEST_F(CephTest, DeleteFromStorageRemovesTheObjectAndMarksTheEntry) {
    const QString bucket = ceph.aclBucket();
    const struct {
        const char* name;
        QString accessKey, secretKey;
        QString entryBucket;
        QString failure; // empty: the delete succeeds
    } cases[] = {
        {"the owner's key", ceph.accessKey(), ceph.secretKey(), bucket, ""},
        {"a key that may not delete", ceph.otherAccessKey(), ceph.otherSecretKey(), bucket, "[AccessDenied]"},
        {"an entry of another bucket", ceph.accessKey(), ceph.secretKey(), "elsewhere",
         "The picture was uploaded to the bucket elsewhere on " + ceph.httpServer() +
             ", and the storage account now names the bucket " + bucket + " on " + ceph.httpServer() + "."},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString key =
            QStringLiteral("history-delete/%1-%2.png").arg(QCoreApplication::applicationPid()).arg(++n);
        ceph.PutObject(bucket, key, "picture", true, "image/png");
        const QString url = "http://" + ceph.httpServer() + "/" + bucket + "/" + key;
        ASSERT_EQ(test_peers::HttpGet(url).status, 200);

        QTemporaryDir dir;
        HistoryStore store;
        ASSERT_FALSE(store.Open(dir.filePath("history.sqlite")).IsError());
        HistoryEntry entry{.url = url,
                           .endpoint = ceph.httpServer(),
                           .bucket = c.entryBucket,
                           .key = key,
                           .pixels = QSize(1, 1),
                           .format = "png"};
        ASSERT_FALSE(store.Add(entry).IsError());
        StorageAccount account = Account(ceph.httpServer(), bucket, 4, false, true, true);
        account.accessKey = c.accessKey;

        const CError error = DeleteFromStorage(entry, StorageTargetOf(account, c.secretKey), store);

        const bool deleted = c.failure.isEmpty();
        EXPECT_EQ(error.IsError(), !deleted);
        EXPECT_EQ(error.GetText(),
                  deleted ? QString() : "Delete file error.\r\n[" + url + "]\r\n\t" + c.failure);
        // A reader who may not list the bucket is told 403 rather than 404 for a key it does not hold;
        // the object was public, and a DELETE changes no ACL, so either answer means it is gone.
        const int status = test_peers::HttpGet(url).status;
        if (deleted)
            EXPECT_TRUE(status == 404 || status == 403) << status;
        else
            EXPECT_EQ(status, 200);
        const std::vector<HistoryEntry> entries = store.List();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries.front().deleted, deleted);
    }
}

} // namespace
