// One clipboard transfer read from a pipe: what the writer does decides how it ends, and it always
// ends once.
#include "wayland/PipeTransfer.h"

#include "tests/support/Clipboard.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using testing_support::processEventsFor;
using testing_support::waitFor;

// A pipe whose read end goes to the transfer; the test writes and closes the other end.
struct Pipe {
    Pipe() {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
        read = fds[0];
        write = fds[1];
    }
    ~Pipe() { closeWriter(); }
    // Writes as the transfer drains the pipe, which it does from the event loop; false when the
    // reader went away first.
    bool send(const QByteArray& bytes) const {
        qsizetype sent = 0;
        waitFor([&] {
            const ssize_t n =
                ::write(write, bytes.constData() + sent, static_cast<std::size_t>(bytes.size() - sent));
            if (n > 0)
                sent += n;
            return sent == bytes.size() || (n < 0 && errno != EAGAIN);
        });
        return sent == bytes.size();
    }
    void closeWriter() {
        if (write >= 0)
            ::close(write);
        write = -1;
    }
    int read = -1;
    int write = -1;
};

struct Outcome {
    std::optional<QByteArray> bytes;
    std::optional<QString> error;
    int reports = 0;
};

void record(CPipeTransfer& transfer, Outcome& outcome) {
    QObject::connect(&transfer, &CPipeTransfer::finished, [&outcome](const QByteArray& bytes) {
        outcome.bytes = bytes;
        ++outcome.reports;
    });
    QObject::connect(&transfer, &CPipeTransfer::failed, [&outcome](const CError& error) {
        outcome.error = error.GetText();
        ++outcome.reports;
    });
}

struct TransferCase {
    const char* name;
    QByteArray written; // before the writer closes, or keeps its end open (stalls)
    bool writerCloses;  // false: the writer stalls with its end open
    qsizetype maxBytes;
    std::optional<QByteArray> expectedBytes;
    std::optional<QString> expectedError;
};

class TransferCases : public testing::TestWithParam<TransferCase> {};

TEST_P(TransferCases, EndsOnceWithBytesOrReason) {
    const TransferCase& c = GetParam();
    Pipe pipe;
    Outcome outcome;
    CPipeTransfer transfer(pipe.read, c.maxBytes, 2s);
    record(transfer, outcome);
    pipe.send(c.written);
    if (c.writerCloses)
        pipe.closeWriter();
    ASSERT_TRUE(waitFor([&] { return outcome.reports > 0; }, 3000));
    // Nothing more comes after the end, neither from the pipe nor from the deadline.
    processEventsFor(400);
    EXPECT_EQ(outcome.reports, 1);
    EXPECT_EQ(outcome.bytes, c.expectedBytes);
    EXPECT_EQ(outcome.error, c.expectedError);
}

const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
constexpr qsizetype Mb = 1024 * 1024;
const QByteArray twoMb(2 * Mb, 'x');

const TransferCase transferCases[] = {
    {"WholePicture", png, true, 1024, png, std::nullopt},
    {"NothingWritten", {}, true, 1024, QByteArray(), std::nullopt},
    {"ExactlyAtTheLimit", twoMb, true, 2 * Mb, twoMb, std::nullopt},
    // A source that dies closes its end: what came is the transfer, and the decoder judges it.
    {"WriterDiesHalfway", png.left(7), true, 1024, png.left(7), std::nullopt},
    {"OneByteOverTheLimit", twoMb + 'x', true, 2 * Mb, std::nullopt,
     "The picture on the clipboard is too large: more than 2 MB."},
    {"WriterStalls", png.left(4), false, 1024, std::nullopt,
     "The program that copied the picture did not hand it over within 2 seconds."},
};

INSTANTIATE_TEST_SUITE_P(, TransferCases, testing::ValuesIn(transferCases),
                         [](const testing::TestParamInfo<TransferCase>& info) { return info.param.name; });

// A transfer over the limit closes its end at once: a source that would send gigabytes learns that
// nobody reads them instead of blocking on a full pipe.
TEST(PipeTransfer, SourceOverTheLimitIsCutOff) {
    std::signal(SIGPIPE, SIG_IGN);
    Pipe pipe;
    Outcome outcome;
    CPipeTransfer transfer(pipe.read, Mb, 5s);
    record(transfer, outcome);
    EXPECT_FALSE(pipe.send(QByteArray(8 * Mb, 'x')));
    EXPECT_EQ(errno, EPIPE);
    EXPECT_EQ(outcome.reports, 1);
}

} // namespace
