#include "s3/AmazonException.h"
#include "s3/ObjectClient.h"
#include "tests/s3/S3TestSupport.h"
#include "tests/support/TextMatch.h"
#include "tests/support/peers/ScriptedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using test_peers::ScriptedHttpServer;
using test_peers::ScriptedReply;

namespace {

using Clock = std::chrono::steady_clock;

const QString kFolder = QStringLiteral("user42");

// The texts of the AmazonException that the upload ends with; empty when it succeeds.
struct Failure {
    QString message;
    QString systemText;
};

Failure UploadFailureOf(ObjectClient& client, const QString& path) {
    RecordedProgress().clear();
    try {
        client.PutFile(path, kFolder, RecordProgress);
    } catch (const AmazonException& e) {
        return {e.GetMessage(), e.GetSystemText()};
    }
    return {};
}

QString UploadFailure(ObjectClient& client, const QString& path) {
    return UploadFailureOf(client, path).message;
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
    // What answers at the server's address.
    enum class Peer { Scripted, Refusing, Unanswered };
    const struct {
        const char* name;
        Peer peer;
        std::vector<ScriptedReply> script; // for a scripted peer
        qsizetype fileSize;                // negative: the file does not exist
        TransferLimits limits;
        const char* message;
        const char* systemText; // null: not checked; "#" stands for a number
        size_t requests;        // as the scripted peer received them
    } cases[] = {
        {"probe reset before answering",
         Peer::Scripted,
         {ScriptedReply::CloseMidBody(0)},
         100,
         {},
         "Error on HttpSendRequest",
         nullptr,
         1},
        // Far more than the socket buffers hold, so the reset meets the body still going out.
        {"upload reset mid-body",
         Peer::Scripted,
         {ScriptedReply::Respond(200), ScriptedReply::CloseMidBody(4096)},
         16 * 1024 * 1024,
         {},
         "Error writing data to server",
         nullptr,
         2},
        {"upload reset after the body",
         Peer::Scripted,
         {ScriptedReply::Respond(200), ScriptedReply::CloseMidBody(3000)},
         3000,
         {},
         "Error ending request",
         nullptr,
         2},
        {"empty upload reset",
         Peer::Scripted,
         {ScriptedReply::Respond(200), ScriptedReply::CloseMidBody(0)},
         0,
         {},
         "Error on HttpSendRequest",
         nullptr,
         2},
        // libcurl's kind of failure and its own account of this one are kept beside the message.
        {"connection refused",
         Peer::Refusing,
         {},
         10,
         {},
         "Error on HttpSendRequest",
         "Couldn't connect to server: Failed to connect to 127.0.0.1 port # after # ms",
         0},
        {"file missing after the probe",
         Peer::Scripted,
         {ScriptedReply::Respond(200)},
         -1,
         {},
         "Error opening input file",
         nullptr,
         1},
        {"connection never answered",
         Peer::Unanswered,
         {},
         10,
         {.connectTimeout = 500ms},
         "Timed out connecting to the server",
         nullptr,
         0},
    };
    for (const auto& c : cases) {
        std::optional<ScriptedHttpServer> server;
        std::optional<UnansweredListener> listener;
        QString address;
        switch (c.peer) {
        case Peer::Scripted:
            address = server.emplace(c.script).address();
            break;
        case Peer::Refusing:
            address = QStringLiteral("127.0.0.1:%1").arg(UnusedPort());
            break;
        case Peer::Unanswered:
            address = QStringLiteral("127.0.0.1:%1").arg(listener.emplace().port());
            break;
        }
        ObjectClient client(TestTarget(address));
        client.SetLimits(c.limits);
        const QString path = c.fileSize < 0 ? m_files.PathOf(QStringLiteral("missing.png"))
                                            : m_files.Create(QString::number(c.fileSize), c.fileSize);
        const auto start = Clock::now();
        const Failure failure = UploadFailureOf(client, path);
        EXPECT_LT(Clock::now() - start, 5s) << c.name;
        EXPECT_EQ(failure.message, QString::fromLatin1(c.message)) << c.name;
        if (c.systemText) {
            EXPECT_TRUE(
                testing_support::matchesWithNumbers(failure.systemText, QString::fromLatin1(c.systemText)))
                << c.name << ": " << failure.systemText.toStdString();
        }
        EXPECT_EQ(server ? server->requests().size() : 0u, c.requests) << c.name;
        // The final call only follows an answered request.
        for (const auto& [total, remaining] : RecordedProgress())
            EXPECT_TRUE(remaining > 0 || total == 0) << c.name;
    }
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
        ObjectClient client(TestTarget(server.address()));
        client.SetLimits({.stallTimeout = 1s});
        const auto start = Clock::now();
        EXPECT_EQ(UploadFailure(client, m_files.Create("a.png", 5000)),
                  "The server stopped responding: no progress for 1 seconds")
            << c.name;
        EXPECT_LT(Clock::now() - start, 5s) << c.name;
    }
}

// A server that sends a byte now and then, or takes the upload before it has the file, once held an
// upload for 200 s and then counted as its success.
TEST_F(TransportFaultTest, ASlowOrHastyServerDoesNotPassForSuccess) {
    // The deadline is the base alone: at this rate the body adds no time.
    const TransferLimits baseOnly{.deadlineBase = 1s, .slowestRate = 1024 * 1024 * 1024};
    const struct {
        const char* name;
        int signature;
        std::vector<ScriptedReply> script;
        TransferLimits limits;
        const char* message;
        Clock::duration atLeast; // before the upload ends
    } cases[] = {
        {"interim answer a byte at a time, V2",
         2,
         {ScriptedReply::Trickle()},
         baseOnly,
         "The transfer took longer than the 1 seconds it may take",
         1s},
        {"interim answer a byte at a time, V4",
         4,
         {ScriptedReply::Trickle()},
         baseOnly,
         "The transfer took longer than the 1 seconds it may take",
         1s},
        // The 3 MB body gets a second for every megabyte on top of the base.
        {"interim answer a byte at a time to a large body",
         4,
         {ScriptedReply::Trickle()},
         {.deadlineBase = 1s, .slowestRate = 1'000'000},
         "The transfer took longer than the 4 seconds it may take",
         4s},
        {"200 after part of the body",
         2,
         {ScriptedReply::Respond(200), ScriptedReply::AnswerEarly(1000, 200)},
         baseOnly,
         "The server answered before it had received the whole file",
         0s},
    };
    for (const auto& c : cases) {
        ScriptedHttpServer server(c.script);
        ObjectClient client(TestTarget(server.address(), {.signature = c.signature}));
        client.SetLimits(c.limits);
        const auto start = Clock::now();
        EXPECT_EQ(UploadFailure(client, m_files.Create("a.png", 3'000'000)), c.message) << c.name;
        EXPECT_GE(Clock::now() - start, c.atLeast) << c.name;
        EXPECT_LT(Clock::now() - start, 10s) << c.name;
    }
}

TEST_F(TransportFaultTest, CancelFromAnotherThreadEndsTheUploadPromptly) {
    ScriptedHttpServer server({ScriptedReply::Stall()});
    ObjectClient client(TestTarget(server.address()));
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
    ObjectClient client(TestTarget(server.address()));
    CancellationToken token;
    token.Cancel();
    client.SetCancellationToken(token);
    EXPECT_EQ(UploadFailure(client, m_files.Create("a.png", 10)), "Upload cancelled");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(TransportFaultTest, AHugeErrorBodyIsCutAtTheCap) {
    const QByteArray document = "<Error>" + QByteArray(8 * 1024 * 1024, 'x');
    ScriptedHttpServer server({ScriptedReply::Respond(403, document)});
    ObjectClient client(TestTarget(server.address()));
    const QString message = UploadFailure(client, m_files.Create("a.png", 10));
    EXPECT_EQ(message.size(), 1024 * 1024);
    EXPECT_TRUE(message.startsWith("<Error>xxx"));
}

} // namespace
