#include "s3/AmazonException.h"
#include "s3/ObjectClient.h"
#include "s3/SigV4.h"
#include "tests/s3/S3TestSupport.h"
#include "tests/support/peers/ScriptedHttpServer.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

using test_peers::RecordedRequest;
using test_peers::ScriptedHttpServer;
using test_peers::ScriptedReply;

namespace {

const QString kFolder = QStringLiteral("user42");
const QString kFileName = QStringLiteral("0123456789abcdef0123456789abcdef.png");
const QDateTime kSigningTime(QDate(2024, 11, 3), QTime(17, 5, 9), Qt::UTC);

// One upload against a scripted server; the requests it received are kept.
class WireTest : public testing::Test {
protected:
    std::vector<RecordedRequest> Upload(std::vector<ScriptedReply> script, const QString& filePath,
                                        UploadProgressCallback callback = RecordProgress) {
        ScriptedHttpServer server(std::move(script));
        m_server = server.address();
        RecordedProgress().clear();
        try {
            ObjectClient client(TestTarget(m_server, m_options));
            if (m_fixedClock)
                client.SetClock([] { return kSigningTime; });
            client.PutFile(filePath, m_folder, callback);
        } catch (...) {
            m_requests = server.requests();
            throw;
        }
        m_requests = server.requests();
        return m_requests;
    }

    std::vector<ScriptedReply> Accepting() {
        return {ScriptedReply::Respond(200), ScriptedReply::Respond(200)};
    }

    TestFiles m_files;
    QString m_server;
    StorageOptions m_options;
    QString m_folder = kFolder;
    bool m_fixedClock = false;
    std::vector<RecordedRequest> m_requests;
};

TEST_F(WireTest, BothRequestsCarryTheSignedHeadersInOrder) {
    const QString path = m_files.Create(kFileName, 1500);
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const auto requests = Upload(Accepting(), path);
    ASSERT_EQ(requests.size(), 2u);
    const RecordedRequest& probe = requests[0];
    const RecordedRequest& upload = requests[1];

    const QByteArray date = probe.header("Date");
    const QDateTime sent =
        QLocale::c().toDateTime(QString::fromLatin1(date), "ddd, dd MMM yyyy hh:mm:ss 'GMT'");
    EXPECT_TRUE(sent.isValid()) << date.toStdString();
    EXPECT_GE(QDateTime(sent.date(), sent.time(), Qt::UTC), before);
    const QByteArray authorization = probe.header("Authorization");
    EXPECT_TRUE(authorization.startsWith("AWS AKIAIOSFODNN7EXAMPLE:")) << authorization.toStdString();
    EXPECT_EQ(authorization.size(), 25 + 28);

    const QByteArrayList signedLines = {
        "Date: " + date,           "Host: bkt." + m_server.toLatin1(), "x-amz-acl: public-read",
        "Content-Type: image/png", "Authorization: " + authorization,
    };
    // The HTTP layer adds only its agent and the content length.
    EXPECT_EQ(probe.requestLine(), "PUT /user42/" + kFileName.toLatin1() + " HTTP/1.1");
    const QByteArrayList probeLines =
        signedLines + QByteArrayList{"Expects: 100", "User-Agent: HttpSendRequestEx", "Content-Length: 0"};
    EXPECT_EQ(probe.headerLines(), probeLines);
    EXPECT_TRUE(probe.body.isEmpty());

    EXPECT_EQ(upload.requestLine(), probe.requestLine());
    const QByteArrayList uploadLines =
        signedLines + QByteArrayList{"User-Agent: HttpSendRequestEx", "Content-Length: 1500"};
    EXPECT_EQ(upload.headerLines(), uploadLines);
    EXPECT_EQ(upload.body, ReadAll(path));

    for (const RecordedRequest& request : requests)
        EXPECT_FALSE(request.head.contains(kSecretKey.toLatin1()));
}

TEST_F(WireTest, BotocoreAcceptsTheSignatureOfEachRequest) {
    for (const QString& name : {kFileName, QStringLiteral("no-extension")}) {
        const auto requests = Upload(Accepting(), m_files.Create(name, 10));
        ASSERT_EQ(requests.size(), 2u);
        for (const RecordedRequest& request : requests) {
            QString complaint;
            EXPECT_TRUE(BotocoreAcceptsSignature(request.head, m_server, kAccessKey, kSecretKey, &complaint))
                << complaint.toStdString() << "\n"
                << request.head.toStdString();
        }
    }
}

TEST_F(WireTest, ProgressFollowsTheNinetyPercentRule) {
    const struct {
        uint32_t size;
        ProgressCalls calls;
    } cases[] = {
        {0, {{0, 0}}},
        {1024, {{1024, 0}}},
        {1500, {{1500, 476}, {1500, 0}}},
        {2048, {{2048, 1024}, {2048, 0}}},
        {10240,
         {{10240, 9216},
          {10240, 8192},
          {10240, 7168},
          {10240, 6144},
          {10240, 5120},
          {10240, 4096},
          {10240, 3072},
          {10240, 2048},
          {10240, 0}}},
    };
    for (const auto& c : cases) {
        const QString path = m_files.Create(QStringLiteral("%1.png").arg(c.size), c.size);
        const auto requests = Upload(Accepting(), path);
        EXPECT_EQ(RecordedProgress(), c.calls) << c.size << " bytes";
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].header("Content-Length"), QByteArray::number(c.size));
        EXPECT_EQ(requests[1].body, ReadAll(path));
    }
}

TEST_F(WireTest, WithoutACallbackTheTransferIsTheSame) {
    const QString path = m_files.Create(kFileName, 10240);
    const auto requests = Upload(Accepting(), path, {});
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].body, ReadAll(path));
    EXPECT_TRUE(RecordedProgress().empty());
}

TEST_F(WireTest, OnlyStatus200CountsAsSuccess) {
    const QByteArray denied = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>AccessDenied</Code>"
                              "<Message>Access Denied</Message></Error>";
    const struct {
        const char* name;
        std::vector<ScriptedReply> script;
        bool fileExists; // a missing file shows that the upload ended before reading it
        const char* message;
        size_t requests;
    } cases[] = {
        {"probe 201", {ScriptedReply::Respond(201, "created")}, true, "created", 1},
        {"probe 204", {ScriptedReply::Respond(204)}, true, "", 1},
        {"probe 403 before the file is read",
         {ScriptedReply::Respond(403, denied)},
         false,
         denied.constData(),
         1},
        {"upload 403",
         {ScriptedReply::Respond(200), ScriptedReply::Respond(403, "<Error><Code>X</Code></Error>")},
         true,
         "<Error><Code>X</Code></Error>",
         2},
        {"upload 201", {ScriptedReply::Respond(200), ScriptedReply::Respond(201, "made")}, true, "made", 2},
    };
    const QString path = m_files.Create(kFileName, 100);
    const QString missing = m_files.PathOf(QStringLiteral("missing.png"));
    for (const auto& c : cases) {
        try {
            Upload(c.script, c.fileExists ? path : missing);
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const AmazonException& e) {
            EXPECT_EQ(e.GetMessage(), QString::fromUtf8(c.message)) << c.name;
        }
        EXPECT_EQ(m_requests.size(), c.requests) << c.name;
        // Progress is only reported for a body that went out.
        if (c.requests == 1) {
            EXPECT_TRUE(RecordedProgress().empty()) << c.name;
        }
    }
}

// The account's options decide the address, the headers and the signature of each request; every
// request must still be one that botocore signs the same way.
TEST_F(WireTest, AccountOptionsShapeEachRequest) {
    const QString name = kFileName;
    const QString path = m_files.Create(name, 1500);
    const QByteArray scope =
        "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20241103/eu-central-1/s3/aws4_request, ";
    const StorageOptions v2PathStyle{.pathStyle = true};
    const StorageOptions v2NoAcl{.publicAcl = false};
    const StorageOptions v4{.region = QStringLiteral("eu-central-1"), .signature = 4};
    const StorageOptions v4PathStyleNoAcl{
        .region = QStringLiteral("eu-central-1"), .signature = 4, .pathStyle = true, .publicAcl = false};
    const struct {
        const char* name;
        StorageOptions options;
        QString folder;
        QByteArray requestLine;
        QByteArray host; // after "127.0.0.1:PORT" is put for SERVER
        QByteArrayList signedNames;
        QByteArrayList more; // the header lines after the Authorization, in order
        size_t requests;
    } cases[] = {
        {"V2 path-style",
         v2PathStyle,
         kFolder,
         "PUT /bkt/user42/" + name.toLatin1() + " HTTP/1.1",
         "SERVER",
         {"Date", "Host", "x-amz-acl", "Content-Type"},
         {"User-Agent: HttpSendRequestEx", "Content-Length: 1500"},
         2},
        {"V2 without the ACL",
         v2NoAcl,
         kFolder,
         "PUT /user42/" + name.toLatin1() + " HTTP/1.1",
         "bkt.SERVER",
         {"Date", "Host", "Content-Type"},
         {"User-Agent: HttpSendRequestEx", "Content-Length: 1500"},
         2},
        {"V4 virtual-hosted",
         v4,
         kFolder,
         "PUT /user42/" + name.toLatin1() + " HTTP/1.1",
         "bkt.SERVER",
         {"Host", "x-amz-date", "x-amz-content-sha256", "x-amz-acl", "Content-Type"},
         {"Expect: 100-continue", "User-Agent: HttpSendRequestEx", "Content-Length: 1500"},
         1},
        {"V4 path-style without the ACL, a folder to encode",
         v4PathStyleNoAcl,
         QStringLiteral("user 42+"),
         "PUT /bkt/user%2042%2B/" + name.toLatin1() + " HTTP/1.1",
         "SERVER",
         {"Host", "x-amz-date", "x-amz-content-sha256", "Content-Type"},
         {"Expect: 100-continue", "User-Agent: HttpSendRequestEx", "Content-Length: 1500"},
         1},
    };
    m_fixedClock = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_options = c.options;
        m_folder = c.folder;
        const auto requests = Upload(Accepting(), path);
        ASSERT_EQ(requests.size(), c.requests);
        const RecordedRequest& upload = requests.back();
        EXPECT_EQ(upload.requestLine(), c.requestLine);
        EXPECT_EQ(upload.header("Host"), QByteArray(c.host).replace("SERVER", m_server.toLatin1()));
        EXPECT_EQ(upload.body, ReadAll(path));

        QByteArrayList names;
        const QByteArrayList lines = upload.headerLines();
        for (const QByteArray& line : lines)
            names.append(line.left(line.indexOf(':')));
        EXPECT_EQ(names.mid(0, c.signedNames.size()), c.signedNames);
        EXPECT_EQ(names.value(c.signedNames.size()), "Authorization");
        EXPECT_EQ(lines.mid(c.signedNames.size() + 1), c.more);

        QString complaint;
        if (c.options.signature == 4) {
            EXPECT_EQ(upload.header("x-amz-date"), "20241103T170509Z");
            EXPECT_TRUE(upload.header("Authorization").startsWith(scope))
                << upload.header("Authorization").toStdString();
            EXPECT_TRUE(BotocoreAcceptsV4Signature(upload.head + upload.body, c.options.region, kAccessKey,
                                                   kSecretKey, &complaint))
                << complaint.toStdString() << "\n"
                << upload.head.toStdString();
        } else {
            EXPECT_EQ(upload.header("Date"), "Sun, 03 Nov 2024 17:05:09 GMT");
            for (const RecordedRequest& request : requests)
                EXPECT_TRUE(
                    BotocoreAcceptsSignature(request.head, m_server, kAccessKey, kSecretKey, &complaint))
                    << complaint.toStdString() << "\n"
                    << request.head.toStdString();
        }
    }
}

// Headers that an option of tomorrow would add go through the same signing: given here unsorted and
// in mixed case, as they go on the wire, and signed as botocore signs what arrived.
TEST_F(WireTest, ExtraHeadersAreSignedForEitherVersion) {
    const QString path = m_files.Create(kFileName, 1500);
    const RequestHeaders extra = {{"x-amz-storage-class", "STANDARD_IA"},
                                  {"x-amz-acl", "public-read"},
                                  {"X-Amz-Meta-Source", "clipboard"},
                                  {"Content-Type", "image/png"}};
    const struct {
        const char* name;
        StorageOptions options;
    } cases[] = {
        {"V2 virtual-hosted", {}},
        {"V2 path-style", {.pathStyle = true}},
        {"V4 virtual-hosted", {.region = QStringLiteral("eu-central-1"), .signature = 4}},
        {"V4 path-style", {.region = QStringLiteral("eu-central-1"), .signature = 4, .pathStyle = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server({ScriptedReply::Respond(200)});
        const S3Target target = TestTarget(server.address(), c.options);
        const ObjectRequest put{QStringLiteral("PUT"), ObjectKey(kFolder, kFileName), path, extra};
        const ObjectAddress address = AddressOf(target, put.objectKey);
        const bool v4 = c.options.signature == 4;
        HttpRequest request(address.connectTo, v4 ? sigv4::EncodeUriPath(address.path) : address.path);
        request.SetPathEncoded(v4);
        EXPECT_EQ(request.SendFile(path, SignedObjectHeaders(target, put, kSigningTime)).statusCode, 200);

        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        const RecordedRequest& upload = requests[0];
        EXPECT_EQ(upload.header("x-amz-storage-class"), "STANDARD_IA");
        EXPECT_EQ(upload.header("X-Amz-Meta-Source"), "clipboard");
        QString complaint;
        const bool accepted =
            v4 ? BotocoreAcceptsV4Signature(upload.head + upload.body, c.options.region, kAccessKey,
                                            kSecretKey, &complaint)
               : BotocoreAcceptsSignature(upload.head, server.address(), kAccessKey, kSecretKey, &complaint);
        EXPECT_TRUE(accepted) << complaint.toStdString() << "\n" << upload.head.toStdString();
    }
}

// With version 4 the server's refusal comes before the body: no probe object, no bytes sent.
TEST_F(WireTest, AV4RefusalComesBeforeTheBody) {
    const QByteArray denied = "<Error><Code>AccessDenied</Code><Message>Access Denied</Message></Error>";
    m_options.signature = 4;
    const QString path = m_files.Create(kFileName, 100000);
    try {
        Upload({ScriptedReply::Respond(403, denied)}, path);
        ADD_FAILURE() << "no exception";
    } catch (const AmazonException& e) {
        EXPECT_EQ(e.GetMessage(), QString::fromLatin1(denied));
        EXPECT_EQ(e.GetStatusCode(), 403);
    }
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].bodySize, 0);
    EXPECT_TRUE(RecordedProgress().empty());
}

// The connection test removes its object again with a signed DELETE.
TEST_F(WireTest, DeleteIsSignedForEitherVersion) {
    m_fixedClock = true;
    for (const int version : {2, 4}) {
        SCOPED_TRACE(version);
        ScriptedHttpServer server({ScriptedReply::Respond(204)});
        const StorageOptions options{.signature = version};
        ObjectClient client(TestTarget(server.address(), options));
        client.SetClock([] { return kSigningTime; });
        client.DeleteFile(kFolder, kFileName);
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].requestLine(), "DELETE /user42/" + kFileName.toLatin1() + " HTTP/1.1");
        QString complaint;
        const bool accepted = version == 4
                                  ? BotocoreAcceptsV4Signature(requests[0].head, QStringLiteral("us-east-1"),
                                                               kAccessKey, kSecretKey, &complaint)
                                  : BotocoreAcceptsSignature(requests[0].head, server.address(), kAccessKey,
                                                             kSecretKey, &complaint);
        EXPECT_TRUE(accepted) << complaint.toStdString() << "\n" << requests[0].head.toStdString();
    }
}

// The transport's own guard: a line break in any header value never reaches the wire.
TEST_F(WireTest, AHeaderWithALineBreakIsNeverSent) {
    const QString path = m_files.Create(kFileName, 10);
    for (const int version : {2, 4}) {
        SCOPED_TRACE(version);
        m_options.signature = version;
        ScriptedHttpServer server({ScriptedReply::Respond(200), ScriptedReply::Respond(200)});
        S3Target target = TestTarget(server.address(), m_options);
        target.bucket = QStringLiteral("bkt\r\nX-Injected: yes");
        ObjectClient client(target);
        try {
            client.PutFile(path, kFolder, {});
            ADD_FAILURE() << "no exception";
        } catch (const AmazonException& e) {
            EXPECT_EQ(e.GetMessage(), "A request header holds a line break or another control character");
        }
        EXPECT_TRUE(server.requests().empty());
    }
}

// A file over 4 GiB (sparse, so it costs no disk) goes whole, and its progress counts every byte.
TEST_F(WireTest, AFileOver4GiBGoesWholeWithItsProgress) {
    constexpr std::uint64_t size = (std::uint64_t{4} << 30) + 1500;
    const QString path = m_files.PathOf(kFileName);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(static_cast<qint64>(size)));
    }
    ScriptedHttpServer server({ScriptedReply::Respond(200), ScriptedReply::Respond(200)},
                              {.keptBodyBytes = 0});
    ObjectClient client(TestTarget(server.address()));
    std::uint64_t calls = 0;
    std::pair<std::uint64_t, std::uint64_t> first, beforeLast, last;
    client.PutFile(path, kFolder, [&](std::uint64_t total, std::uint64_t remaining) {
        if (calls++ == 0)
            first = {total, remaining};
        beforeLast = last;
        last = {total, remaining};
    });
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].header("Content-Length"), QByteArray::number(size));
    EXPECT_EQ(requests[1].bodySize, static_cast<std::int64_t>(size));
    EXPECT_EQ(first, std::make_pair(size, size - 1024));
    EXPECT_EQ(last, std::make_pair(size, std::uint64_t{0}));
    // Below 90 % until the end.
    EXPECT_EQ(PercentSent(beforeLast.first, beforeLast.second), 89);
}

} // namespace
