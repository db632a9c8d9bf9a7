#include "s3/AmazonException.h"
#include "s3/ObjectClient.h"
#include "s3/S3PutClient.h"
#include "tests/s3/S3TestSupport.h"
#include "tests/support/TextMatch.h"
#include "tests/support/peers/ScriptedHttpServer.h"

#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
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
    int attempts = 0;
};

Failure UploadFailureOf(ObjectClient& client, const QString& path) {
    RecordedProgress().clear();
    try {
        client.PutFile(path, kFolder, RecordProgress);
    } catch (const AmazonException& e) {
        return {e.GetMessage(), e.GetSystemText(), e.GetAttempts()};
    }
    return {};
}

// The retries of the standard policy, with waits that only record their length and a random
// source that always gives one half: the longest wait after attempt n is 100 ms × 2^n.
struct RecordedRetries {
    std::vector<std::chrono::milliseconds> waits;
    QStringList notices; // "attempt of most"

    RetryPolicy policy() {
        RetryPolicy retries;
        retries.random = [] { return 0.5; };
        retries.wait = [this](std::chrono::milliseconds time, const CancellationToken&) {
            waits.push_back(time);
            return true;
        };
        retries.onRetry = [this](int attempt, int attempts) {
            notices << QStringLiteral("%1 of %2").arg(attempt).arg(attempts);
        };
        return retries;
    }
};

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

// Each row's peer fails the same way on every attempt: the failure says which step broke, and
// whether it was worth another attempt.
TEST_F(TransportFaultTest, BrokenExchangesFailWithTheStepThatBroke) {
    // What answers at the server's address.
    enum class Peer { Scripted, Refusing, Unanswered };
    const struct {
        const char* name;
        Peer peer;
        std::vector<ScriptedReply> script; // for a scripted peer; its last reply answers any further
        qsizetype fileSize;                // negative: the file does not exist
        TransferLimits limits;
        const char* message;
        const char* systemText; // null: not checked; "#" stands for a number
        size_t requests;        // as the scripted peer received them
        int attempts;
    } cases[] = {
        {"probe reset before answering",
         Peer::Scripted,
         {ScriptedReply::CloseMidBody(0)},
         100,
         {},
         "Error on HttpSendRequest",
         nullptr,
         3,
         3},
        // Far more than the socket buffers hold, so the reset meets the body still going out.
        {"upload reset mid-body",
         Peer::Scripted,
         {ScriptedReply::Respond(200), ScriptedReply::CloseMidBody(4096)},
         16 * 1024 * 1024,
         {},
         "Error writing data to server",
         nullptr,
         4,
         3},
        {"upload reset after the body",
         Peer::Scripted,
         {ScriptedReply::Respond(200), ScriptedReply::CloseMidBody(3000)},
         3000,
         {},
         "Error ending request",
         nullptr,
         4,
         3},
        {"empty upload reset",
         Peer::Scripted,
         {ScriptedReply::Respond(200), ScriptedReply::CloseMidBody(0)},
         0,
         {},
         "Error on HttpSendRequest",
         nullptr,
         4,
         3},
        // libcurl's kind of failure and its own account of this one are kept beside the message.
        {"connection refused",
         Peer::Refusing,
         {},
         10,
         {},
         "Error on HttpSendRequest",
         "Couldn't connect to server: Failed to connect to 127.0.0.1 port # after # ms",
         0,
         3},
        {"file missing after the probe",
         Peer::Scripted,
         {ScriptedReply::Respond(200)},
         -1,
         {},
         "Error opening input file",
         nullptr,
         1,
         1},
        // A silent peer is reported once its time is out, not three times that.
        {"connection never answered",
         Peer::Unanswered,
         {},
         10,
         {.connectTimeout = 500ms},
         "Timed out connecting to the server",
         nullptr,
         0,
         1},
    };
    for (const auto& c : cases) {
        std::optional<ScriptedHttpServer> server;
        std::optional<UnansweredListener> listener;
        QString address;
        switch (c.peer) {
        case Peer::Scripted:
            address =
                server.emplace(c.script, ScriptedHttpServer::Options{.fallback = c.script.back()}).address();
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
        RecordedRetries retries;
        client.SetRetryPolicy(retries.policy());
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
        EXPECT_EQ(failure.attempts, c.attempts) << c.name;
        EXPECT_EQ(retries.waits.size(), static_cast<size_t>(c.attempts - 1)) << c.name;
        // The final call only follows an answered request.
        for (const auto& [total, remaining] : RecordedProgress())
            EXPECT_TRUE(remaining > 0 || total == 0) << c.name;
    }
}

QByteArray ErrorDocument(const QByteArray& code, const QByteArray& message, const QByteArray& more = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>" + code + "</Code><Message>" + message +
           "</Message>" + more + "<RequestId>4442587FB7D0A2F9</RequestId></Error>";
}

// What the user reads of an answer, and which answers are worth another attempt: the file goes again
// from its first byte, after a wait that doubles, and the last attempt's failure is the one shown.
TEST_F(TransportFaultTest, AnAnswerCountsForWhatItSaysAndOnlyATransientOneIsTriedAgain) {
    const QByteArray slowDown = ErrorDocument("SlowDown", "Please reduce your request rate.");
    const QByteArray denied = ErrorDocument("AccessDenied", "Access Denied");
    const ScriptedReply probeTaken = ScriptedReply::Respond(200);
    const ScriptedReply stored = ScriptedReply::Respond(200);
    const struct {
        const char* name;
        int signature;
        std::vector<ScriptedReply> script;
        QString text; // as the user reads it; empty for a success
        size_t requests;
        std::vector<std::chrono::milliseconds> waits;
    } cases[] = {
        {"200 with an error document",
         2,
         {probeTaken, ScriptedReply::Respond(200, denied)},
         "Access Denied\r\n[AccessDenied]",
         2,
         {}},
        {"200 cut short of its Content-Length",
         2,
         {probeTaken, ScriptedReply::CutShort(200, "<Ok/>", 40)},
         "Error reading server response\r\n\tTransferred a partial file: transfer closed with 35 bytes "
         "remaining to read",
         2,
         {}},
        {"301 with an Endpoint",
         2,
         {ScriptedReply::Respond(
             301,
             ErrorDocument("PermanentRedirect",
                           "The bucket you are attempting to access must be addressed using the specified "
                           "endpoint. Please send all future requests to this endpoint.",
                           "<Bucket>bkt</Bucket><Endpoint>bkt.s3.eu-west-1.amazonaws.com</Endpoint>"))},
         "The bucket is served at s3.eu-west-1.amazonaws.com: enter that endpoint\r\n[PermanentRedirect]",
         1,
         {}},
        {"307 with an Endpoint",
         4,
         {ScriptedReply::Respond(307, ErrorDocument("TemporaryRedirect",
                                                    "Please re-send this request to the "
                                                    "specified temporary endpoint.",
                                                    "<Endpoint>storage.example:9000</Endpoint>"))},
         "The bucket is served at storage.example:9000: enter that endpoint\r\n[TemporaryRedirect]",
         1,
         {}},
        {"500, then 200", 2, {probeTaken, ScriptedReply::Respond(500), stored}, {}, 3, {100ms}},
        {"503 SlowDown, then 200",
         2,
         {probeTaken, ScriptedReply::Respond(503, slowDown), stored},
         {},
         3,
         {100ms}},
        {"503 SlowDown, then 200, version 4",
         4,
         {ScriptedReply::Respond(503, slowDown), stored},
         {},
         2,
         {100ms}},
        {"429, then 200", 2, {ScriptedReply::Respond(429), probeTaken, stored}, {}, 3, {100ms}},
        // Transient by their codes alone.
        {"400 RequestTimeout, then 200",
         2,
         {probeTaken,
          ScriptedReply::Respond(400, ErrorDocument("RequestTimeout", "Your socket connection to the "
                                                                      "server was not read from or "
                                                                      "written to within the timeout "
                                                                      "period.")),
          stored},
         {},
         3,
         {100ms}},
        {"200 with InternalError, then 200",
         2,
         {probeTaken,
          ScriptedReply::Respond(200, ErrorDocument("InternalError", "We encountered an internal "
                                                                     "error. Please try again.")),
          stored},
         {},
         3,
         {100ms}},
        {"503 three times",
         2,
         {probeTaken, ScriptedReply::Respond(503, slowDown), ScriptedReply::Respond(503, slowDown),
          ScriptedReply::Respond(503, slowDown)},
         "The request failed after 3 attempts.\r\n\tPlease reduce your request rate.\r\n\t[SlowDown]",
         4,
         {100ms, 200ms}},
        {"403",
         2,
         {probeTaken, ScriptedReply::Respond(403, denied)},
         "Access Denied\r\n[AccessDenied]",
         2,
         {}},
        {"reset before the status line, then 200",
         2,
         {ScriptedReply::CloseMidBody(0), probeTaken, stored},
         {},
         3,
         {100ms}},
    };
    const QString path = m_files.Create(QStringLiteral("a.png"), 5000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Anything beyond the script would be taken as stored.
        ScriptedHttpServer server(c.script, {.fallback = ScriptedReply::Respond(599, "Unscripted request")});
        S3PutClient client(TestTarget(server.address(), {.signature = c.signature}));
        RecordedRetries retries;
        client.SetRetryPolicy(retries.policy());
        const CError error = client.PutFile(path, kFolder, {});
        EXPECT_EQ(error.GetText(), c.text);
        EXPECT_EQ(error.IsError(), !c.text.isEmpty());
        const auto requests = server.requests();
        EXPECT_EQ(requests.size(), c.requests);
        EXPECT_EQ(retries.waits, c.waits);
        EXPECT_EQ(retries.notices.size(), static_cast<qsizetype>(c.waits.size()));
        if (!retries.notices.isEmpty()) {
            EXPECT_EQ(retries.notices.first(), "2 of 3");
            EXPECT_EQ(retries.notices.last(), QStringLiteral("%1 of 3").arg(retries.notices.size() + 1));
        }
        // Every attempt sends the whole file.
        if (c.text.isEmpty()) {
            EXPECT_EQ(requests.back().body, ReadAll(path));
        }
    }
}

// The history's Delete from storage goes through the same rules as an upload.
TEST_F(TransportFaultTest, ADeleteIsTriedAgainOnlyAfterATransientAnswer) {
    const struct {
        const char* name;
        std::vector<ScriptedReply> script;
        QString text; // empty for a success
        size_t requests;
    } cases[] = {
        {"503, then 204", {ScriptedReply::Respond(503), ScriptedReply::Respond(204)}, {}, 2},
        {"200 with an error document",
         {ScriptedReply::Respond(200, ErrorDocument("AccessDenied", "Access Denied"))},
         "Access Denied\r\n[AccessDenied]",
         1},
        {"404",
         {ScriptedReply::Respond(404, ErrorDocument("NoSuchBucket", "The specified bucket does not "
                                                                    "exist"))},
         "The specified bucket does not exist\r\n[NoSuchBucket]",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server(c.script, {.fallback = ScriptedReply::Respond(599, "Unscripted request")});
        S3PutClient client(TestTarget(server.address()));
        RecordedRetries retries;
        client.SetRetryPolicy(retries.policy());
        EXPECT_EQ(client.DeleteFile(kFolder, QStringLiteral("a.png")).GetText(), c.text);
        EXPECT_EQ(server.requests().size(), c.requests);
    }
}

// The wait after an attempt is drawn at random up to a ceiling that doubles with each attempt, and
// the ceiling stops at the cap.
TEST(BackoffTest, DoublesWithEachAttemptUpToTheCap) {
    RetryPolicy policy;
    const struct {
        double random;
        int attempt;
        std::chrono::milliseconds wait;
    } cases[] = {
        {0.0, 1, 0ms},       {0.999, 1, 199ms},   {0.5, 2, 200ms},
        {0.999, 7, 12787ms}, {0.999, 8, 19980ms}, {0.999, 60, 19980ms},
    };
    for (const auto& c : cases) {
        policy.random = [&] { return c.random; };
        EXPECT_EQ(BackoffAfter(policy, c.attempt), c.wait) << c.random << " after attempt " << c.attempt;
    }
}

TEST_F(TransportFaultTest, CancelEndsTheWaitBeforeTheNextAttempt) {
    ScriptedHttpServer server({ScriptedReply::Respond(503)});
    ObjectClient client(TestTarget(server.address()));
    CancellationToken token;
    client.SetCancellationToken(token);
    RetryPolicy retries;
    constexpr auto backoff = 60s;
    retries.backoffBase = retries.backoffCap = backoff;
    retries.random = [] { return 1.0; };
    std::promise<void> waiting;
    retries.onRetry = [&](int, int) { waiting.set_value(); };
    client.SetRetryPolicy(retries);

    std::thread window([&, waitBegins = waiting.get_future()] {
        waitBegins.wait_for(10s);
        token.Cancel();
    });
    const auto start = Clock::now();
    const QString message = UploadFailure(client, m_files.Create("a.png", 10));
    const auto took = Clock::now() - start;
    window.join();
    EXPECT_EQ(message, "Upload cancelled");
    EXPECT_EQ(server.requests().size(), 1u);
    // The wait did not run its course.
    EXPECT_LT(took, backoff);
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
        // A stall is no quick failure: nothing is sent again.
        EXPECT_EQ(server.requests().size(), c.script.size()) << c.name;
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
