#include "s3/AmazonException.h"
#include "s3/S3PutClient.h"
#include "tests/s3/S3TestSupport.h"
#include "tests/support/peers/ScriptedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;
using test_peers::ScriptedHttpServer;
using test_peers::ScriptedReply;

namespace {

using Clock = std::chrono::steady_clock;

const QString kBucket = QStringLiteral("bkt");
const QString kFolder = QStringLiteral("user42");

// The message of the AmazonException that the upload ends with; empty when it succeeds.
QString UploadFailure(S3PutClient& client, const QString& path) {
    RecordedProgress().clear();
    try {
        client.PutFile(path, kBucket, kFolder, RecordProgress);
    } catch (const AmazonException& e) {
        return e.GetMessage();
    }
    return {};
}

// A listener whose accept queue is full: further connection attempts get no answer at all.
class UnansweredListener {
public:
    UnansweredListener() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 0);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // With a backlog of 0 the queue holds one connection, which this one takes.
        ::connect(m_filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~UnansweredListener() {
        ::close(m_filler);
        ::close(m_listener);
    }
    UnansweredListener(const UnansweredListener&) = delete;
    UnansweredListener& operator=(const UnansweredListener&) = delete;

    uint16_t port() const { return m_port; }

private:
    int m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    int m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
    uint16_t m_port = 0;
};

class TransportFaultTest : public testing::Test {
protected:
    TestFiles m_files;
};

TEST_F(TransportFaultTest, BrokenExchangesFailWithTheStepThatBroke) {
    const struct {
        const char* name;
        std::vector<ScriptedReply> script;
        qsizetype fileSize;
        const char* message;
    } cases[] = {
        {"probe reset before answering", {ScriptedReply::CloseMidBody(0)}, 100, "Error on HttpSendRequest"},
        // Far more than the socket buffers hold, so the reset meets the body still going out.
        {"upload reset mid-body",
         {ScriptedReply::Respond(200), ScriptedReply::CloseMidBody(4096)},
         16 * 1024 * 1024,
         "Error writing data to server"},
        {"upload reset after the body",
         {ScriptedReply::Respond(200), ScriptedReply::CloseMidBody(3000)},
         3000,
         "Error ending request"},
        {"empty upload reset",
         {ScriptedReply::Respond(200), ScriptedReply::CloseMidBody(0)},
         0,
         "Error on HttpSendRequest"},
    };
    for (const auto& c : cases) {
        ScriptedHttpServer server(c.script);
        S3PutClient client(server.address(), kAccessKey, kSecretKey);
        const QString path = m_files.Create(QString::number(c.fileSize), c.fileSize);
        EXPECT_EQ(UploadFailure(client, path), QString::fromLatin1(c.message)) << c.name;
        // The final call only follows an answered request.
        for (const auto& [total, remaining] : RecordedProgress())
            EXPECT_TRUE(remaining > 0 || total == 0) << c.name;
    }
}

TEST_F(TransportFaultTest, ConnectionRefused) {
    S3PutClient client(QStringLiteral("127.0.0.1:%1").arg(UnusedPort()), kAccessKey, kSecretKey);
    EXPECT_EQ(UploadFailure(client, m_files.Create("a.png", 10)), "Error on HttpSendRequest");
    try {
        client.PutFile(m_files.Create("b.png", 10), QStringLiteral("bkt"), QStringLiteral("user"), nullptr);
        FAIL() << "the upload succeeded";
    } catch (const AmazonException& failure) {
        EXPECT_EQ(failure.GetSystemText(), "Couldn't connect to server"); // libcurl's own account
    }
}

TEST_F(TransportFaultTest, AMissingFileFailsAfterTheProbe) {
    ScriptedHttpServer server({ScriptedReply::Respond(200)});
    S3PutClient client(server.address(), kAccessKey, kSecretKey);
    EXPECT_EQ(UploadFailure(client, m_files.PathOf("missing.png")), "Error opening input file");
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(TransportFaultTest, AnUnansweredConnectionTimesOut) {
    UnansweredListener listener;
    S3PutClient client(QStringLiteral("127.0.0.1:%1").arg(listener.port()), kAccessKey, kSecretKey);
    client.SetLimits({.connectTimeout = 500ms});
    const auto start = Clock::now();
    EXPECT_EQ(UploadFailure(client, m_files.Create("a.png", 10)), "Timed out connecting to the server");
    EXPECT_LT(Clock::now() - start, 5s);
}

TEST_F(TransportFaultTest, ASilentServerHitsTheStallTimeout) {
    const struct {
        const char* name;
        std::vector<ScriptedReply> script;
    } cases[] = {
        {"silent on the probe", {ScriptedReply::Stall()}},
        {"silent after the body", {ScriptedReply::Respond(200), ScriptedReply::Stall()}},
    };
    for (const auto& c : cases) {
        ScriptedHttpServer server(c.script);
        S3PutClient client(server.address(), kAccessKey, kSecretKey);
        client.SetLimits({.stallTimeout = 1s});
        const auto start = Clock::now();
        EXPECT_EQ(UploadFailure(client, m_files.Create("a.png", 5000)),
                  "The server stopped responding: no progress for 1 seconds")
            << c.name;
        EXPECT_LT(Clock::now() - start, 5s) << c.name;
    }
}

TEST_F(TransportFaultTest, CancelFromAnotherThreadEndsTheUploadPromptly) {
    ScriptedHttpServer server({ScriptedReply::Stall()});
    S3PutClient client(server.address(), kAccessKey, kSecretKey);
    CancellationToken token;
    client.SetCancellationToken(token);

    Clock::time_point cancelledAt;
    std::thread window([&] {
        std::this_thread::sleep_for(300ms);
        cancelledAt = Clock::now();
        token.Cancel();
    });
    const QString message = UploadFailure(client, m_files.Create("a.png", 10));
    const auto ended = Clock::now();
    window.join();
    EXPECT_EQ(message, "Upload cancelled");
    EXPECT_LT(ended - cancelledAt, 2s);
}

TEST_F(TransportFaultTest, AnUploadCancelledBeforeItStartsSendsNothing) {
    ScriptedHttpServer server({});
    S3PutClient client(server.address(), kAccessKey, kSecretKey);
    CancellationToken token;
    token.Cancel();
    client.SetCancellationToken(token);
    EXPECT_EQ(UploadFailure(client, m_files.Create("a.png", 10)), "Upload cancelled");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(TransportFaultTest, AHugeErrorBodyIsCutAtTheCap) {
    const QByteArray document = "<Error>" + QByteArray(8 * 1024 * 1024, 'x');
    ScriptedHttpServer server({ScriptedReply::Respond(403, document)});
    S3PutClient client(server.address(), kAccessKey, kSecretKey);
    const QString message = UploadFailure(client, m_files.Create("a.png", 10));
    EXPECT_EQ(message.size(), 1024 * 1024);
    EXPECT_TRUE(message.startsWith("<Error>xxx"));
}

} // namespace
