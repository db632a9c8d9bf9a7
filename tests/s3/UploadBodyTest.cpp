#include "net/UploadBody.h"
#include "tests/s3/S3TestSupport.h"

#include <gtest/gtest.h>

namespace {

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
