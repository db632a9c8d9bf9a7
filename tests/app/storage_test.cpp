// Uploads and connection tests against real storage: Ceph's RADOS Gateway, which checks
// signatures, ACLs and bucket policies, over HTTP and HTTPS; a scripted server for the answers
// that Ceph does not give.
#include "app/HistoryActions.h"
#include "app/StorageCheck.h"
#include "session/StorageAccess.h"
#include "session/UploadWorker.h"
#include "settings/StorageAccount.h"

#include "tests/support/Wait.h"
#include "tests/support/peers/CephRgw.h"
#include "tests/support/peers/HttpGet.h"
#include "tests/support/peers/ScriptedHttpServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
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
    // The access key stays empty here and is filled in by the callers; the secret key is not part
    // of the account and travels beside it. The public URL base is left at its default too, so the
    // public address follows from server, bucket and path style unless a test sets a base.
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
    // The gateway is a member and so exists before SetUp runs, which is why its CA file can be
    // named here. The variable belongs to the whole process: a test that unsets it for one case
    // has to set it again before the next one.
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
    // Starts the worker and runs the event loop until its finished signal has filled the outcome.
    // The account is taken by value because the access key is written into it. If nothing arrives
    // within 60 seconds, the expectation fails and an empty outcome comes back, so the caller's
    // own checks still run.
    UploadOutcome Upload(StorageAccount account, const QString& accessKey, const QString& secretKey,
                         const QString& path) {
        // Declared before the worker, so it outlives the worker whose signal handler writes to it.
        std::optional<UploadOutcome> outcome;
        UploadWorker worker;
        // The worker is also the context object, so the handler runs in the thread the worker
        // lives in, here the test's own. The outcome is then written and read by one thread and
        // needs no lock.
        QObject::connect(&worker, &UploadWorker::finished, &worker,
                         [&outcome](const UploadOutcome& result) { outcome = result; });
        account.accessKey = accessKey;
        // Two separate results are derived from one account: the target that the request is sent
        // to and the public address that the outcome's URL is built on. The test that reads the
        // URL back proves that both lead to the same object.
        worker.Start({path, StorageTargetOf(account, secretKey), QStringLiteral("user42"), 1,
                      PublicAddressOf(account)});
        EXPECT_TRUE(waitFor([&] { return outcome.has_value(); }, 60000));
        return outcome.value_or(UploadOutcome{});
    }

    // The file name matters beyond the disk: the uploaded object's address ends in it. The file is
    // closed when the function returns, so its bytes are complete before the upload opens it. A
    // failed write is recorded, and the path is returned all the same.
    QString CreatePicture(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_F(CephUploadTest, EachKindOfAccountIsReadableAtTheDraggedAddress) {
    // The rows cross signature version, way of publishing, scheme and address style. With V4 and a
    // policy all four mixes of scheme and style are tried; the ACL rows take two mixes for each
    // signature version.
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
        // The bucket has to fit the way of publishing. An upload without an ACL is readable only
        // where the bucket's policy allows it, so using the ACL bucket for those rows would test
        // nothing but a refusal.
        const QString bucket = c.publicAcl ? ceph.aclBucket() : ceph.policyBucket();
        // Length and letter change with every row: after the eight leading bytes, the first row
        // has 5000 times "a" and the second 5001 times "b". A body served from another row's
        // object would therefore not compare equal.
        const QByteArray bytes = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(5000 + n, char('a' + n));
        // The counter is raised here, after the bytes have used its old value. The first row's
        // name is 31 zeros and a 1, then ".png"; the hexadecimal padding gives 32 digits.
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
        // The request carries no credentials, only the CA file for the HTTPS rows. Status 200
        // therefore shows that anyone can read the object, which is what a dragged address needs.
        const test_peers::Fetched fetched = test_peers::HttpGet(outcome.url, ceph.caFile());
        EXPECT_EQ(fetched.status, 200);
        EXPECT_EQ(fetched.body, bytes);
        EXPECT_EQ(fetched.contentType, "image/png");
    }
}

TEST_F(CephUploadTest, AWrongSecretIsRefusedAndSaysSo) {
    // Both signature versions are tried, because each computes its signature in its own way and
    // the refusal has to read the same for both.
    for (const int signature : {2, 4}) {
        SCOPED_TRACE(signature);
        const StorageAccount account =
            Account(ceph.httpServer(), ceph.aclBucket(), signature, false, true, true);
        const QString path = CreatePicture(QStringLiteral("0123456789abcdef0123456789abcdef.png"), "picture");
        const UploadOutcome outcome =
            Upload(account, ceph.accessKey(), QStringLiteral("not-the-secret"), path);
        ASSERT_TRUE(outcome.error.IsError());
        // The text has three levels: what failed, the local file in brackets, and the code from
        // the service's answer, indented by a tab.
        EXPECT_EQ(outcome.error.GetText(),
                  QStringLiteral("Upload file error.\r\n[%1]\r\n\t[SignatureDoesNotMatch]").arg(path));
        EXPECT_TRUE(outcome.url.isEmpty());
    }
}

// An upload whose secure connection fails says why, in libcurl's own words, and what to change.
TEST_F(CephUploadTest, AFailedSecureConnectionSaysWhyAndWhatToChange) {
    const struct {
        const char* name;
        const char* server; // "{https-port}" stands for the gateway's HTTPS port
        bool trustTestCa;
        const char* explanation; // below the upload's own lines
    } cases[] = {
        {"authority not trusted", "s3.localhost:{https-port}", false,
         "SSL peer certificate or SSH remote key was not OK: SSL certificate problem: unable to get local "
         "issuer certificate. The authority that signed the server's certificate is not trusted here: name "
         "its certificate file in SSL_CERT_FILE, or add it to the system's CA store."},
        {"certificate for another name", "elsewhere.localhost:{https-port}", true,
         "SSL peer certificate or SSH remote key was not OK: SSL: no alternative certificate subject name "
         "matches target host name 'elsewhere.localhost'. The server's certificate is made out for another "
         "name: enter the host name that the certificate names in the endpoint, not an IP address or another "
         "name of the server."},
    };
    // One picture serves both rows, since neither connection gets far enough to send it.
    const QString path = CreatePicture(QStringLiteral("0123456789abcdef0123456789abcdef.png"), "picture");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The gateway's port is known only at run time, so the table holds a placeholder for it.
        const QString server = QString::fromLatin1(c.server).replace(QStringLiteral("{https-port}"),
                                                                     QString::number(ceph.httpsPort()));
        // Without the variable the fixture's CA is unknown to the upload, so the certificate chain
        // cannot be verified. It is set again right after the upload and before the checks, so
        // that the next row starts with the CA trusted.
        if (!c.trustTestCa)
            qunsetenv("SSL_CERT_FILE");
        const UploadOutcome outcome = Upload(Account(server, ceph.policyBucket(), 4, true, true, false),
                                             ceph.accessKey(), ceph.secretKey(), path);
        qputenv("SSL_CERT_FILE", ceph.caFile().toLocal8Bit());
        // Both placeholders are filled by a single arg call, so a percent sign inside the path is
        // not taken for the second one.
        EXPECT_EQ(outcome.error.GetText(), QStringLiteral("Upload file error.\r\n[%1]\r\n\tError on "
                                                          "HttpSendRequestEx\r\n\t\t%2")
                                               .arg(path, QString::fromUtf8(c.explanation)));
        EXPECT_TRUE(outcome.url.isEmpty());
    }
}

// Where a row's storage is.
enum class Peer { CephHttp, CephHttps, Scripted, Nothing };

// The report with what varies from run to run made constant: the test object's name, the time
// libcurl waited and the version of OpenSSL that it names.
QString Steady(QString report) {
    // The pattern demands exactly 32 lower-case hexadecimal digits. An object name of another form
    // is left as it is, and the comparison with "test-#.txt" then fails, so the form of the name
    // is checked along the way.
    report.replace(QRegularExpression(QStringLiteral("test-[0-9a-f]{32}\\.txt")),
                   QStringLiteral("test-#.txt"));
    report.replace(QRegularExpression(QStringLiteral("after [0-9]+ ms")), QStringLiteral("after # ms"));
    // The version ends at the first character that is neither digit nor dot, so a colon after it
    // stays in the report and is compared.
    report.replace(QRegularExpression(QStringLiteral("OpenSSL/[0-9.]+")), QStringLiteral("OpenSSL/#"));
    return report;
}

// The connection test's diagnosis, one row per thing that can be wrong, each with the whole report.
TEST_F(CephTest, TheConnectionTestSaysWhatIsWrong) {
    // The right region appears both in the message and in an element of its own. The row that uses
    // this answer expects the region in the report and also as a separate value in the outcome.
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
    // The report quotes this answer as the message followed by the code in brackets: "Access
    // Denied [AccessDenied]".
    const QByteArray deleteError = "<Error><Code>AccessDenied</Code><Message>Access Denied</Message></Error>";
    // A name that reaches the gateway on loopback but that its certificate does not name.
    const QString unnamedHost = QStringLiteral("elsewhere.localhost");
    // A row starts from an account that would work for its peer and breaks one thing through
    // spoil. The report is compared as a whole, so a change of wording in the diagnosis needs the
    // same change here.
    struct Row {
        const char* name;
        Peer peer;
        int signature;
        bool publicAcl;
        bool pathStyle;
        // Changes to the account that make it wrong.
        std::function<void(StorageTestInput&)> spoil;
        // The scripted server's answers in the order of the requests: store, read back, delete. A
        // row that fails at the store needs one answer, and a retried request uses up one more.
        // Rows with another peer leave it empty.
        std::vector<ScriptedReply> script;
        bool passed;
        // The whole report, in which {http}, {https} and {scripted} stand for the servers' "host:port",
        // {http-port} and {https-port} for the gateway's ports, and "#" for what Steady makes constant.
        const char* report;
        // The region that the outcome offers as a value of its own besides the text; empty in rows
        // where the region is not the trouble.
        std::optional<QString> expectedRegion;
        // Cancels before the test begins, so the row does not depend on timing.
        bool cancelFirst = false;
    };
    // Rows that change nothing still need a callable, because spoil is called for each row and
    // calling an empty std::function throws.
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
         "The storage works: a test object was stored, read back without credentials at\r\n"
         "https://{https}/gp-policy/user42/test-#.txt\r\nand deleted.",
         {}},
        {"works: V2, ACL, HTTP, virtual-hosted",
         Peer::CephHttp,
         2,
         true,
         false,
         keep,
         {},
         true,
         "The storage works: a test object was stored, read back without credentials at\r\n"
         "http://gp-acl.{http}/user42/test-#.txt\r\nand deleted.",
         {}},
        {"unknown key",
         Peer::CephHttp,
         4,
         false,
         true,
         [](StorageTestInput& in) { in.account.accessKey = QStringLiteral("NOSUCHKEY0000000000X"); },
         {},
         false,
         "The service does not know the access key id \"NOSUCHKEY0000000000X\".\r\nCheck the access key id: "
         "a key of another account or service does not work here.",
         {}},
        {"wrong secret",
         Peer::CephHttp,
         4,
         false,
         true,
         [](StorageTestInput& in) { in.secretKey = QStringLiteral("wrong"); },
         {},
         false,
         "The service refused the signature: the secret key does not belong to the access key id.\r\nEnter "
         "the secret key again. If it is right, check the region.",
         {}},
        {"bucket missing",
         Peer::CephHttp,
         4,
         false,
         true,
         [](StorageTestInput& in) { in.account.bucket = QStringLiteral("gp-no-such-bucket"); },
         {},
         false,
         "The bucket \"gp-no-such-bucket\" does not exist on {http}.\r\nCheck the bucket name, or create the "
         "bucket.",
         {}},
        {"another user's bucket",
         Peer::CephHttp,
         4,
         false,
         true,
         [this](StorageTestInput& in) {
             // Both halves of the key are exchanged together. The signature is then valid, and
             // what the gateway refuses is this user's right to the bucket. With only one half
             // changed the row would end as a wrong secret instead.
             in.account.accessKey = ceph.otherAccessKey();
             in.secretKey = ceph.otherSecretKey();
         },
         {},
         false,
         "The key may not store objects in the bucket \"gp-policy\".\r\nGive the key's user the right to put "
         "objects.",
         {}},
        {"not public, without the ACL",
         Peer::CephHttp,
         4,
         false,
         true,
         [this](StorageTestInput& in) { in.account.bucket = ceph.privateBucket(); },
         {},
         false,
         "The test object was stored, but it cannot be read without credentials at\r\n"
         "http://{http}/gp-private/user42/test-#.txt\r\nMake the bucket's objects public with a bucket "
         "policy, or turn on \"Make uploads public with an ACL\".",
         {}},
        // The gateway's private bucket keeps its objects private whatever their ACL says.
        {"not public, with the ACL",
         Peer::CephHttp,
         4,
         true,
         true,
         [this](StorageTestInput& in) { in.account.bucket = ceph.privateBucket(); },
         {},
         false,
         "The test object was stored with a public-read ACL, but it cannot be read without credentials at\r\n"
         "http://{http}/gp-private/user42/test-#.txt\r\nThe bucket ignores or refuses ACLs: make its "
         "objects public with a bucket policy instead.",
         {}},
        // S3 refuses an object that is not there as it refuses a private one: the other public bucket
        // answers 403, though the account's own bucket is public.
        {"public URL base of another bucket",
         Peer::CephHttp,
         4,
         false,
         true,
         [this](StorageTestInput& in) {
             // The base names the ACL bucket while the object is stored in the policy bucket. The
             // user folder and object name follow the base directly, which gives /gp-acl/user42/
             // in the report. Because the object can be read at its own bucket's address, the
             // report can blame the base.
             in.account.publicUrlBase =
                 QStringLiteral("http://%1/%2").arg(ceph.httpServer(), ceph.aclBucket());
         },
         {},
         false,
         "The public URL base does not serve this bucket: the test object was stored and can be read without "
         "credentials at the bucket's own address\r\nhttp://{http}/gp-policy/user42/test-#.txt\r\nbut not at "
         "its public address\r\nhttp://{http}/gp-acl/user42/test-#.txt\r\n(status 403).\r\nCorrect the "
         "public "
         "URL base, or leave it empty to use the bucket's own address.",
         {}},
        {"public address serves nothing",
         Peer::CephHttp,
         4,
         false,
         true,
         [this](StorageTestInput& in) {
             // The private bucket closes the second way as well: the object cannot be read at the
             // bucket's own address either. That separates this row from the one before, where the
             // own address worked and the report could say that the base belongs to another
             // bucket.
             in.account.bucket = ceph.privateBucket();
             in.account.publicUrlBase =
                 QStringLiteral("http://") + ceph.httpServer() + QStringLiteral("/gp-nowhere");
         },
         {},
         false,
         "The test object was stored, but\r\nhttp://{http}/gp-nowhere/user42/test-#.txt\r\ndoes not serve it "
         "(status 404).\r\nCheck the public URL base and the path-style setting.",
         {}},
        {"certificate authority not trusted",
         Peer::CephHttps,
         4,
         false,
         true,
         [](StorageTestInput&) { qunsetenv("SSL_CERT_FILE"); },
         {},
         false,
         "The secure connection to {https} failed: SSL peer certificate or SSH remote key was not OK: SSL "
         "certificate problem: unable to get local issuer certificate. The authority that signed the "
         "server's certificate is not trusted here: name its certificate file in SSL_CERT_FILE, or add it "
         "to the system's CA store.",
         {}},
        {"certificate for another name",
         Peer::CephHttps,
         4,
         false,
         true,
         [this, unnamedHost](StorageTestInput& in) {
             // Only the host name changes and the port stays, so the connection still reaches the
             // gateway and the check of the certificate's name is what fails.
             in.account.server = QStringLiteral("%1:%2").arg(unnamedHost).arg(ceph.httpsPort());
         },
         {},
         false,
         "The secure connection to elsewhere.localhost:{https-port} failed: SSL peer certificate or SSH "
         "remote "
         "key was not OK: SSL: no alternative certificate subject name matches target host name "
         "'elsewhere.localhost'. The server's certificate is made out for another name: enter the host name "
         "that the certificate names in the endpoint, not an IP address or another name of the server.",
         {}},
        {"HTTPS to the plain port",
         Peer::CephHttp,
         4,
         false,
         true,
         [](StorageTestInput& in) { in.account.options.https = true; },
         {},
         false,
         "The secure connection to {http} failed: SSL connect error: OpenSSL/#: error:0A00010B:SSL "
         "routines::wrong version number.\r\nThe port speaks plain HTTP, not HTTPS: turn off \"Use HTTPS\", "
         "or enter the port where the server speaks HTTPS.",
         {}},
        {"plain HTTP to the HTTPS port",
         Peer::CephHttps,
         4,
         false,
         true,
         [](StorageTestInput& in) { in.account.options.https = false; },
         {},
         false,
         "{https} gave no HTTP answer: Server returned nothing (no headers, no data): Empty reply from "
         "server.\r\nThe port speaks HTTPS, not plain HTTP: turn on \"Use HTTPS\".",
         {}},
        {"nothing listens",
         Peer::Nothing,
         4,
         false,
         true,
         keep,
         {},
         false,
         "127.0.0.1:9 cannot be reached: Couldn't connect to server: Failed to connect to 127.0.0.1 port 9 "
         "after # ms.\r\nCheck the endpoint, its port and the network.",
         {}},
        {"wrong region",
         Peer::Scripted,
         4,
         false,
         true,
         keep,
         {ScriptedReply::Respond(400, regionError)},
         false,
         "The bucket is in the region \"eu-west-1\", not \"us-east-1\".\r\nSet the region to \"eu-west-1\".",
         QStringLiteral("eu-west-1")},
        {"V2 refused",
         Peer::Scripted,
         2,
         true,
         true,
         keep,
         {ScriptedReply::Respond(400, v2Error)},
         false,
         "The service accepts only signature version 4.\r\nChoose signature version 4.",
         {}},
        {"ACLs disabled",
         Peer::Scripted,
         4,
         true,
         true,
         keep,
         {ScriptedReply::Respond(400, aclError)},
         false,
         "The bucket does not allow ACLs.\r\nTurn off \"Make uploads public with an ACL\", and make the "
         "objects "
         "public with a bucket policy instead.",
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
         "The test object was stored, but\r\nhttp://{scripted}/bkt/user42/test-#.txt\r\ndoes not serve it "
         "(other content).\r\nCheck the public URL base and the path-style setting.",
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
         "The test object was stored, but not deleted: Access Denied [AccessDenied]\r\nGive the key the "
         "right to delete objects, and delete http://{scripted}/bkt/user42/test-#.txt by hand.",
         {}},
        // The test's requests are tried again after a transient answer, as uploads are...
        {"throttled once",
         Peer::Scripted,
         4,
         false,
         true,
         keep,
         {ScriptedReply::Respond(503, "<Error><Code>SlowDown</Code><Message>Please reduce your request "
                                      "rate.</Message></Error>"),
          ScriptedReply::Respond(200), ScriptedReply::Respond(200, testObject), ScriptedReply::Respond(204)},
         true,
         "The storage works: a test object was stored, read back without credentials "
         "at\r\nhttp://{scripted}/bkt/user42/test-#.txt\r\nand deleted.",
         {}},
        // ...but a failure without an answer is reported as the first attempt met it, at once.
        {"reset before the answer",
         Peer::Scripted,
         4,
         false,
         true,
         keep,
         {ScriptedReply::CloseMidBody(0)},
         false,
         "The request to {scripted} failed: Failure when receiving data from the peer: Recv failure: "
         "Connection reset by peer.",
         {}},
        {"silent server",
         Peer::Scripted,
         4,
         false,
         true,
         keep,
         {ScriptedReply::Stall()},
         false,
         "{scripted} did not answer in time: The server stopped responding: no progress for 1 seconds.\r\n"
         "Check the endpoint and its port; a firewall may be dropping the connection.",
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
        // Empty unless the row asks for a scripted server. It lives until the end of the row,
        // because its address is needed again for the expected report.
        std::optional<ScriptedHttpServer> scripted;
        StorageTestInput input;
        input.secretKey = ceph.secretKey();
        input.userId = QStringLiteral("user42");
        // Each branch replaces the whole account, so nothing may be written into the account
        // before this point.
        switch (row.peer) {
        case Peer::CephHttp:
        case Peer::CephHttps:
            // The scheme follows from the peer and the bucket from the way of publishing, so the
            // account is right until spoil changes it. A row that needs the wrong scheme for a
            // port, or another bucket, has to say so in spoil.
            input.account = Account(row.peer == Peer::CephHttps ? ceph.httpsServer() : ceph.httpServer(),
                                    row.publicAcl ? ceph.aclBucket() : ceph.policyBucket(), row.signature,
                                    row.peer == Peer::CephHttps, row.pathStyle, row.publicAcl);
            break;
        case Peer::Scripted:
            scripted.emplace(row.script);
            // The scripted server is addressed over plain HTTP. The bucket name is free, as the
            // answers come from the script and not from what is stored.
            input.account = Account(scripted->address(), QStringLiteral("bkt"), row.signature, false,
                                    row.pathStyle, row.publicAcl);
            break;
        case Peer::Nothing:
            // Port 9 on loopback is expected to have no listener, so the connection is refused at
            // once instead of running into the time limit.
            input.account = Account(QStringLiteral("127.0.0.1:9"), QStringLiteral("bkt"), row.signature,
                                    false, row.pathStyle, row.publicAcl);
            break;
        }
        // Set after the switch, which would overwrite it, and before spoil, which in some rows
        // puts another key in its place.
        input.account.accessKey = ceph.accessKey();
        row.spoil(input);
        StorageTestControl control;
        QStringList steps;
        // Collects the progress texts in a list that outlives the run. Their wording is not
        // compared; the check below asks only that at least one step was reported, and that
        // includes the cancelled row.
        control.onStep = [&steps](int percent, const QString& text) {
            steps << QStringLiteral("%1 %2").arg(percent).arg(text);
        };
        // The cancelled row's server stalls. If the cancellation were ignored, the run would end
        // with the report of a silent server, so the two cannot be confused.
        if (row.cancelFirst)
            control.Cancel();
        // A second without progress stands for the real test's longer patience.
        TransferLimits limits = StorageTestLimits();
        // The number shows up in the silent server's report as "no progress for 1 seconds", so
        // changing it here means changing that row too.
        limits.stallTimeout = std::chrono::seconds(1);
        const StorageTestOutcome outcome = RunStorageTestWithin(input, control, limits);
        // One row unsets the variable in its spoil function. Setting it after every run keeps that
        // row from spoiling the HTTPS rows that follow.
        qputenv("SSL_CERT_FILE", ceph.caFile().toLocal8Bit());
        QString expected = QString::fromUtf8(row.report);
        // The order of the replacements does not matter: each placeholder includes its closing
        // brace, so {http} matches neither {https} nor {http-port}. Rows without a scripted server
        // contain no {scripted}, and the empty text given for it is not used.
        expected.replace(QStringLiteral("{http}"), ceph.httpServer())
            .replace(QStringLiteral("{https}"), ceph.httpsServer())
            .replace(QStringLiteral("{http-port}"), QString::number(ceph.httpPort()))
            .replace(QStringLiteral("{https-port}"), QString::number(ceph.httpsPort()))
            .replace(QStringLiteral("{scripted}"), scripted ? scripted->address() : QString());
        // Expectations rather than assertions, so one run shows every row that differs and the
        // loop goes on to the next one.
        EXPECT_EQ(outcome.passed, row.passed);
        EXPECT_EQ(Steady(outcome.report), expected);
        EXPECT_EQ(outcome.expectedRegion, row.expectedRegion);
        EXPECT_FALSE(steps.isEmpty());
    }
}

// Delete from storage, as the history window sends it: the object goes and the entry is marked, or
// the storage's own refusal comes back and the entry stays as it was.
TEST_F(CephTest, DeleteFromStorageRemovesTheObjectAndMarksTheEntry) {
    // The object is put into this bucket in all three cases, also in the one whose history entry
    // names another. That is why the last case can still find the picture in place after the
    // refusal.
    const QString bucket = ceph.aclBucket();
    const struct {
        const char* name;
        QString accessKey, secretKey;
        // The bucket that the history entry remembers. The account names the real one in each
        // case, so a difference between the two is what the third case tests.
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
        // Process id and counter make the key new for each case and each running test program, for
        // example history-delete/4711-1.png. An object left by an earlier case cannot be mistaken
        // for this one.
        const QString key =
            QStringLiteral("history-delete/%1-%2.png").arg(QCoreApplication::applicationPid()).arg(++n);
        ceph.PutObject(bucket, key, "picture", true, "image/png");
        const QString url = "http://" + ceph.httpServer() + "/" + bucket + "/" + key;
        // Proves that the object is there and public before the delete. Without this, a 404 or 403
        // afterwards could also mean that it had not been stored or could not be read from the
        // start.
        ASSERT_EQ(test_peers::HttpGet(url).status, 200);

        // Every case gets a history of its own, so the list read at the end holds one entry. The
        // folder is declared before the store and is therefore removed after the store is gone.
        QTemporaryDir dir;
        HistoryStore store;
        ASSERT_FALSE(store.Open(dir.filePath("history.sqlite")).IsError());
        // Endpoint, bucket and key say where the picture was uploaded. The endpoint equals the
        // account's in all cases, so the bucket alone decides whether the entry belongs to the
        // account.
        HistoryEntry entry{.url = url,
                           .endpoint = ceph.httpServer(),
                           .bucket = c.entryBucket,
                           .key = key,
                           .pixels = QSize(1, 1),
                           .format = "png"};
        ASSERT_FALSE(store.Add(entry).IsError());
        StorageAccount account = Account(ceph.httpServer(), bucket, 4, false, true, true);
        account.accessKey = c.accessKey;

        // The three cases stop at different points: the first deletes the object, the second is
        // refused by the gateway, and the third fails although its key may delete and the object
        // exists, so its refusal comes from comparing the entry with the target.
        const CError error = DeleteFromStorage(entry, StorageTargetOf(account, c.secretKey), store);

        const bool deleted = c.failure.isEmpty();
        EXPECT_EQ(error.IsError(), !deleted);
        // The failure text names the address in brackets and then the reason, which is either the
        // service's code or the sentence about the two buckets. A successful delete leaves the
        // text empty.
        EXPECT_EQ(error.GetText(),
                  deleted ? QString() : "Delete file error.\r\n[" + url + "]\r\n\t" + c.failure);
        // A reader who may not list the bucket is told 403 rather than 404 for a key it does not hold;
        // the object was public, and a DELETE changes no ACL, so either answer means it is gone.
        const int status = test_peers::HttpGet(url).status;
        if (deleted)
            EXPECT_TRUE(status == 404 || status == 403) << status;
        else
            EXPECT_EQ(status, 200);
        // Read back from the store instead of looking at the local entry, so the mark has to have
        // reached the history itself. After a refusal the entry must still be listed and unmarked.
        const std::vector<HistoryEntry> entries = store.List();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries.front().deleted, deleted);
    }
}

} // namespace
