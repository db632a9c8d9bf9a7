/*
 * Checks that a header list keeps its pairs in insertion order with duplicates, drops pairs by
 * name, and can be rebuilt from raw response text. Expected lists are built through Add, then
 * compared as formatted text or with the list's own equality.
 */
#include "net/HttpHeaderList.h"
#include "tests/s3/S3TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds this printer by argument-dependent lookup, so it must stay in the global
// namespace beside HttpHeaderList; inside the unnamed namespace below it would be missed.
void PrintTo(const HttpHeaderList& list, std::ostream* out) {
    *out << '"' << list.FormatHeaders().toStdString() << '"';
}

namespace {

HttpHeaderList List(std::initializer_list<HttpHeader> headers) {
    HttpHeaderList list;
    for (const HttpHeader& header : headers)
        list.Add(header.name, header.value);
    return list;
}

TEST(HttpHeaderListTest, FormatsOneLineFeedTerminatedLinePerPairInOrder) {
    // The repeated Host shows that Add appends and does not replace an earlier value.
    const HttpHeaderList list = List({{"Date", "D"}, {"Host", "b.s"}, {"Host", "again"}});
    EXPECT_EQ(list.FormatHeaders(), "Date: D\nHost: b.s\nHost: again\n");
    EXPECT_EQ(HttpHeaderList().FormatHeaders(), "");
}

// The probe's own header goes before the file is sent, wherever it stands in the list.
TEST(HttpHeaderListTest, RemovesEveryPairOfANameWhateverItsCase) {
    const struct {
        const char* name;
        const char* removed;
        const char* left;
    } cases[] = {
        {"last pair", "Expects", "Date: D\nHost: b.s\n"},
        {"pairs before others, another case", "host", "Date: D\nExpects: 100\n"},
        {"no such pair", "Authorization", "Date: D\nHost: b.s\nExpects: 100\n"},
    };
    for (const auto& c : cases) {
        // Remove changes the list in place, so each row starts from a fresh one.
        HttpHeaderList list = List({{"Date", "D"}, {"Host", "b.s"}, {"Expects", "100"}});
        list.Remove(QString::fromLatin1(c.removed));
        EXPECT_EQ(list.FormatHeaders(), c.left) << c.name;
    }
}

TEST(HttpHeaderListTest, ParsesRawResponseHeaders) {
    // The status line yields no pair, and a last line without a line end still counts: "B: 2"
    // gives B with value 2.
    const struct {
        const char* raw;
        HttpHeaderList headers;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nETag: \"abc\"\r\nContent-Length: 0\r\n\r\n",
         List({{"ETag", "\"abc\""}, {"Content-Length", "0"}})},
        // Split at the first colon; both sides trimmed.
        {"HTTP/1.1 403 Forbidden\r\nDate:  Tue, 27 Mar 2007 21:15:45 GMT \r\n x-amz-id-2 :a:b\r\n",
         List({{"Date", "Tue, 27 Mar 2007 21:15:45 GMT"}, {"x-amz-id-2", "a:b"}})},
        // Bare line feeds and runs of line ends separate lines too; lines without a colon are skipped.
        {"HTTP/1.1 200 OK\nA: 1\n\n\r\nno colon\r\nB: 2", List({{"A", "1"}, {"B", "2"}})},
        {"", HttpHeaderList()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HttpHeaderList::ParseRawHeaders(QString::fromLatin1(c.raw)), c.headers) << c.raw;
}

} // namespace
