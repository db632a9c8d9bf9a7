#include "net/UploadBody.h"
#include "net/UploadProgress.h"
#include "tests/s3/S3TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::uint64_t GiB = std::uint64_t{1} << 30;

// Sizes beyond 32 bits: a count cut to 32 bits anywhere on the way showed 14 % at the end of such a
// file, or nonsense in between.
TEST(UploadProgressTest, PercentAndTheNinetyPercentRuleHoldBeyond32Bits) {
    const struct {
        std::uint64_t total;
        std::uint64_t remaining;
        int percent;
        bool reportedAfterChunk;
    } cases[] = {
        {5 * GiB, 5 * GiB, 0, true},       {5 * GiB, 5 * GiB / 2, 50, true},
        {5 * GiB, GiB / 2 + 1, 89, true},  {5 * GiB, GiB / 2, 90, false},
        {5 * GiB, 1, 99, false},           {5 * GiB, 0, 100, false},
        {4 * GiB + 1000, 1000, 99, false}, {0, 0, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PercentSent(c.total, c.remaining), c.percent) << c.total << " / " << c.remaining;
        EXPECT_EQ(IsReportedAfterChunk(c.total, c.remaining), c.reportedAfterChunk)
            << c.total << " / " << c.remaining;
    }
}

// Everything the body hands over when each hand-over takes at most `capacity` bytes.
std::optional<QByteArray> Drain(UploadBody& body, size_t capacity) {
    QByteArray sent;
    std::vector<char> buffer(capacity);
    for (;;) {
        const std::optional<size_t> handed = body.Fill(buffer.data(), capacity);
        if (!handed)
            return std::nullopt;
        if (*handed == 0)
            return sent;
        sent.append(buffer.data(), static_cast<qsizetype>(*handed));
    }
}

TEST(UploadBodyTest, ChunksAndProgressDoNotDependOnTheSizeOfEachHandOver) {
    // Hand-overs smaller than a chunk, and ones that end inside a chunk, go through the chunk buffer.
    const ProgressCalls expected = {{2500, 1476}, {2500, 452}, {2500, 0}};
    TestFiles files;
    const QString path = files.Create("a.png", 2500);
    for (const size_t capacity : {size_t{1}, size_t{1000}, size_t{1024}, size_t{1500}, size_t{65536}}) {
        RecordedProgress().clear();
        UploadBody body(path, 2500, RecordProgress);
        EXPECT_EQ(Drain(body, capacity), ReadAll(path)) << capacity;
        EXPECT_TRUE(body.IsComplete());
        body.ReportEnd();
        EXPECT_EQ(RecordedProgress(), expected) << capacity;
    }
}

TEST(UploadBodyTest, AFileShorterThanItsSizeIsAReadFailure) {
    TestFiles files;
    const QString path = files.Create("a.png", 1500);
    for (const size_t capacity : {size_t{512}, size_t{65536}}) {
        UploadBody body(path, 2048, {});
        EXPECT_FALSE(Drain(body, capacity)) << capacity;
        EXPECT_TRUE(body.ReadFailed());
    }
}

} // namespace
