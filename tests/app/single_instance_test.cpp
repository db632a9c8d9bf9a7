// One running program per session, over real local sockets. The later start blocks while it hands
// over, so it runs on a thread of its own while this one serves as the running program.
#include "app/SingleInstance.h"
#include "base/AppStrings.h"

#include "tests/support/Wait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using testing_support::waitFor;

struct Later {
    CSingleInstance::Start start;
    QString error;
};

class SingleInstanceTest : public testing::Test {
protected:
    void SetUp() override {
        InitAppStrings();
        ASSERT_TRUE(folder.isValid());
        socketPath = folder.path() + "/glintpost.socket";
    }

    // Another start of the program, asking for path; runs the event loop here until it has ended.
    Later startAnother(const QString& path) {
        auto later = std::async(std::launch::async, [&] {
            CSingleInstance other(socketPath);
            CError error;
            const CSingleInstance::Start start = other.Begin(path, error);
            return Later{start, error.GetText()};
        });
        EXPECT_TRUE(waitFor(
            [&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 15000));
        return later.get();
    }

    // A client that sends raw bytes, as a foreign or broken program would; returns what came back
    // before the running program closed the connection.
    QByteArray sendRaw(const QByteArray& bytes, int waitMs = 5000) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        EXPECT_TRUE(socket.waitForConnected(2000));
        socket.write(bytes);
        QByteArray answer;
        waitFor(
            [&] {
                answer += socket.readAll();
                return socket.state() == QLocalSocket::UnconnectedState;
            },
            waitMs);
        answer += socket.readAll();
        return answer;
    }

    QTemporaryDir folder;
    QString socketPath;
};

TEST_F(SingleInstanceTest, FirstStartListensAndLaterStartsHandOver) {
    CSingleInstance first(socketPath);
    QStringList requests;
    QObject::connect(&first, &CSingleInstance::Requested, [&](const QString& path) { requests << path; });
    CError error;
    ASSERT_EQ(first.Begin("/tmp/ignored.png", error), CSingleInstance::Start::Listening);
    EXPECT_FALSE(error.IsError());
    EXPECT_TRUE(requests.isEmpty()) << "the first start keeps its own picture";
    EXPECT_EQ(QFileInfo(socketPath).permissions() &
                  (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFile::Permissions());

    const QString unusual = "/tmp/odd name\nwith a line break, 100% \xc3\xa9.png";
    for (const QString& path : {QString("/home/ann/shot.png"), QString(), unusual}) {
        const Later later = startAnother(path);
        EXPECT_EQ(later.start, CSingleInstance::Start::HandedOver) << later.error.toStdString();
    }
    ASSERT_TRUE(waitFor([&] { return requests.size() == 3; }));
    EXPECT_EQ(requests, (QStringList{"/home/ann/shot.png", "", unusual}));
}

TEST_F(SingleInstanceTest, SocketLeftByACrashIsReplaced) {
    // A bound socket file that nobody listens on, as a killed program leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(socketPath);
    ASSERT_LT(static_cast<size_t>(name.size()), sizeof(address.sun_path));
    std::copy(name.begin(), name.end(), address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(socketPath));

    CSingleInstance first(socketPath);
    QStringList requests;
    QObject::connect(&first, &CSingleInstance::Requested, [&](const QString& path) { requests << path; });
    CError error;
    ASSERT_EQ(first.Begin({}, error), CSingleInstance::Start::Listening) << error.GetText().toStdString();
    EXPECT_EQ(startAnother("/tmp/shot.png").start, CSingleInstance::Start::HandedOver);
    EXPECT_TRUE(waitFor([&] { return requests == QStringList{"/tmp/shot.png"}; }));
}

TEST_F(SingleInstanceTest, ARunningProgramThatDoesNotAnswerKeepsItsSocket) {
    QLocalServer silent; // accepts and never reads
    ASSERT_TRUE(silent.listen(socketPath));
    const Later later = startAnother("/tmp/shot.png");
    EXPECT_EQ(later.start, CSingleInstance::Start::Unanswered);
    EXPECT_TRUE(later.error.startsWith("The Glintpost that is already running does not answer."))
        << later.error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(socketPath));
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    EXPECT_TRUE(probe.waitForConnected(2000)) << "the running program's socket was taken away";
}

struct JunkCase {
    const char* name;
    QByteArray bytes;
    // Whether the running program can tell at once, or only when the read time is up.
    bool atOnce = true;
};

class JunkMessages : public SingleInstanceTest, public testing::WithParamInterface<JunkCase> {};

// Whatever arrives on the socket is untrusted: a message that is not one request is dropped without
// an answer, and the running program goes on taking requests.
TEST_P(JunkMessages, AreDroppedWithoutARequest) {
    CSingleInstance first(socketPath);
    QStringList requests;
    QObject::connect(&first, &CSingleInstance::Requested, [&](const QString& path) { requests << path; });
    CError error;
    ASSERT_EQ(first.Begin({}, error), CSingleInstance::Start::Listening);

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(sendRaw(GetParam().bytes), QByteArray());
    if (GetParam().atOnce) {
        EXPECT_LT(timer.elapsed(), CSingleInstance::ReadTimeoutMs);
    }
    EXPECT_TRUE(requests.isEmpty()) << requests.join(", ").toStdString();

    EXPECT_EQ(sendRaw(CSingleInstance::RequestFor("/tmp/shot.png")), "ok\n");
    EXPECT_TRUE(waitFor([&] { return requests == QStringList{"/tmp/shot.png"}; }));
}

const JunkCase junkCases[] = {
    {"Oversize", QByteArray(CSingleInstance::MaxMessageBytes + 1, 'a')},
    {"OversizePath", "open %2F" + QByteArray(CSingleInstance::MaxMessageBytes, 'a') + "\n"},
    {"Silence", {}, false},
    {"UnfinishedLine", "open %2Ftmp%2Fshot.png", false},
    {"EmptyLine", "\n"},
    {"UnknownCommand", "delete %2Fhome\n"},
    {"CommandInCapitals", "OPEN %2Ftmp%2Fshot.png\n"},
    {"ShowWithMore", "show /tmp/shot.png\n"},
    {"RelativePath", "open shot.png\n"},
    {"EmptyPath", "open \n"},
    {"UnencodedSpace", "open /tmp/my shot.png\n"},
    {"NulInPath", "open %2Ftmp%2Fa%00b.png\n"},
    {"BinaryBytes", QByteArray("\x00\xff\xfe\x01\n", 5)},
};

INSTANTIATE_TEST_SUITE_P(, JunkMessages, testing::ValuesIn(junkCases),
                         [](const testing::TestParamInfo<JunkCase>& info) { return info.param.name; });

} // namespace
