#include "session/UploadWorker.h"

#include "tests/support/Wait.h"
#include "tests/support/peers/ScriptedHttpServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using test_peers::ScriptedHttpServer;
using test_peers::ScriptedReply;
using testing_support::waitFor;

// Records the worker's reports as they arrive on this thread.
class UploadWorkerTest : public testing::Test {
protected:
    UploadWorkerTest() {
        QObject::connect(&worker, &UploadWorker::progressStarted, &worker, [this] { reports << "started"; });
        QObject::connect(&worker, &UploadWorker::progressChanged, &worker,
                         [this](int percent) { reports << QString::number(percent); });
        QObject::connect(&worker, &UploadWorker::progressRetrying, &worker,
                         [this](int attempt, int attempts) {
                             reports << QStringLiteral("retrying %1 of %2").arg(attempt).arg(attempts);
                         });
        QObject::connect(&worker, &UploadWorker::progressEnded, &worker, [this] { reports << "ended"; });
        QObject::connect(&worker, &UploadWorker::finished, &worker, [this](const UploadOutcome& result) {
            reports << "finished";
            outcome = result;
        });
    }

    QString createFile(qsizetype size) {
        const QString path = dir.filePath("0123456789abcdef0123456789abcdef.png");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        return path;
    }

    void start(const ScriptedHttpServer& server, const QString& path) {
        worker.Start({path, targetAt(server, "bkt"), "user42", 7});
    }

    static S3Target targetAt(const ScriptedHttpServer& server, const QString& bucket) {
        return {server.address(), bucket, {"KEY", "SECRET"}, {}};
    }

    QTemporaryDir dir;
    QStringList reports;
    std::optional<UploadOutcome> outcome;
    UploadWorker worker;
};

TEST_F(UploadWorkerTest, ReportsEachNewPercentThenTheAddress) {
    ScriptedHttpServer server({ScriptedReply::Respond(200), ScriptedReply::Respond(200)});
    const QString path = createFile(300 * 1024);
    start(server, path);
    ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }, 30000));

    ASSERT_GE(reports.size(), 5);
    EXPECT_EQ(reports.first(), "started");
    EXPECT_EQ(reports.mid(reports.size() - 3), (QStringList{"100", "ended", "finished"}));
    // The display starts at 0 %: every report is a new, larger percent, below 90 until the end.
    int previous = 0;
    for (const QString& report : reports.mid(1, reports.size() - 4)) {
        const int percent = report.toInt();
        EXPECT_GT(percent, previous) << reports.join(' ').toStdString();
        EXPECT_LT(percent, 90);
        previous = percent;
    }
    EXPECT_FALSE(outcome->error.IsError()) << outcome->error.GetText().toStdString();
    EXPECT_FALSE(outcome->cancelled);
    EXPECT_EQ(outcome->url,
              "http://bkt." + server.address() + "/user42/0123456789abcdef0123456789abcdef.png");
    EXPECT_EQ(outcome->generation, 7u);
}

TEST_F(UploadWorkerTest, AFailureCarriesTheFileLineOnTopOfTheClientsText) {
    ScriptedHttpServer server({ScriptedReply::Respond(200), ScriptedReply::Respond(403, "Forbidden here")});
    const QString path = createFile(10);
    start(server, path);
    ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }, 30000));

    EXPECT_EQ(reports, (QStringList{"started", "100", "ended", "finished"}));
    EXPECT_TRUE(outcome->error.IsError());
    EXPECT_EQ(outcome->error.GetText(), "Upload file error.\r\n[" + path + "]\r\n\tForbidden here");
    EXPECT_FALSE(outcome->cancelled);
    EXPECT_TRUE(outcome->url.isEmpty());
    EXPECT_EQ(outcome->generation, 7u);
}

// The file goes again from 0 % after a transient answer, and the display says which attempt runs;
// the last attempt's failure is the one reported.
TEST_F(UploadWorkerTest, ATransientFailureIsTriedAgainAndTheProgressSaysSo) {
    const QByteArray slowDown =
        "<Error><Code>SlowDown</Code><Message>Please reduce your request rate.</Message></Error>";
    const ScriptedReply refused = ScriptedReply::Respond(503, slowDown);
    const struct {
        const char* name;
        std::vector<ScriptedReply> script;
        QStringList reports;
        QString text; // after the file's lines; empty for a success
    } cases[] = {
        {"one 503",
         {ScriptedReply::Respond(200), refused, ScriptedReply::Respond(200)},
         {"started", "100", "retrying 2 of 3", "100", "ended", "finished"},
         {}},
        {"three 503s",
         {ScriptedReply::Respond(200), refused, refused, refused},
         {"started", "100", "retrying 2 of 3", "100", "retrying 3 of 3", "100", "ended", "finished"},
         "\tThe request failed after 3 attempts.\r\n\t\tPlease reduce your request rate.\r\n\t\t[SlowDown]"},
    };
    const QString path = createFile(10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        outcome.reset();
        ScriptedHttpServer server(c.script);
        start(server, path);
        ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }, 30000));
        EXPECT_EQ(reports, c.reports);
        EXPECT_EQ(outcome->error.IsError(), !c.text.isEmpty());
        if (!c.text.isEmpty()) {
            EXPECT_EQ(outcome->error.GetText(), "Upload file error.\r\n[" + path + "]\r\n" + c.text);
        }
        EXPECT_EQ(server.requests().size(), c.script.size());
    }
}

TEST_F(UploadWorkerTest, StopCancelsAndDeliversTheLastReportsBeforeReturning) {
    ScriptedHttpServer server({ScriptedReply::Stall()});
    start(server, createFile(10));
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == 1; }, 10000));

    QElapsedTimer timer;
    timer.start();
    worker.Stop();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(reports, (QStringList{"started", "ended", "finished"}));
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->error.IsError());
    EXPECT_TRUE(outcome->cancelled);
}

// Whatever changed the settings since they were loaded, a bad name never reaches a request.
TEST_F(UploadWorkerTest, ABadBucketNeverReachesTheServer) {
    ScriptedHttpServer server({ScriptedReply::Respond(200), ScriptedReply::Respond(200)});
    const QString path = createFile(10);
    worker.Start({path, targetAt(server, "bkt\r\nX-Injected: yes"), "user42", 7});
    ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }, 30000));
    EXPECT_EQ(outcome->error.GetText(),
              "Upload file error.\r\n[" + path +
                  "]\r\n\tBucket is wrong.\r\n\tPlease enter the name of the bucket: 3 to 63 lower-case "
                  "letters, digits, dots and hyphens, starting and ending with a letter or a digit.");
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
