#include "s3/AmazonException.h"
#include "tests/s3/S3TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayTextTest, ShowsMessageLinesThenBracketedCode) {
    const struct {
        const char* message;
        const char* display;
    } cases[] = {
        // An S3 error document: its other elements leave no trace.
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>AccessDenied</Code>"
         "<Message>Access Denied</Message><RequestId>4442587FB7D0A2F9</RequestId></Error>",
         "Access Denied\r\n[AccessDenied]"},
        // Two sentences come out on two lines.
        {"<Error><Message>The request signature we calculated does not match. Check your key."
         "</Message><Code>SignatureDoesNotMatch</Code></Error>",
         "The request signature we calculated does not match.\r\nCheck your key.\r\n[SignatureDoesNotMatch]"},
        {"<Error><Message>No code here</Message></Error>", "No code here\r\n"},
        {"<Error><Code>NoSuchBucket</Code></Error>", "[NoSuchBucket]"},
        {"<Error><Message></Message><Code>InternalError</Code></Error>", "[InternalError]"},
        // An unclosed Message contributes nothing; the code is still found.
        {"<Error><Message>cut off<Code>SlowDown</Code></Error>", "[SlowDown]"},
        // Literal, case-sensitive tags; references stay undecoded and nothing is trimmed.
        {"<Error><message>lower</message></Error>", "<Error><message>lower</message></Error>"},
        {"<Message> a &amp; b </Message>", " a &amp; b \r\n"},
        {"Unable to open request", "Unable to open request"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AmazonException(QString::fromUtf8(c.message)).GetDisplayText(),
                  QString::fromUtf8(c.display))
            << c.message;
}

// A megabyte of answer once took 13.6 s to show, in a box 326,312 pixels high.
TEST(DisplayTextTest, AHugeAnswerShowsItsStartAndItsLength) {
    const struct {
        const char* name;
        QString message;
        QString display;
    } cases[] = {
        {"unparsed body", QString(1'000'000, u'x'),
         QString(2000, u'x') + "\r\n[998000 more characters not shown; 1000000 in all]"},
        {"huge message element",
         "<Error><Code>X</Code><Message>" + QString(5000, u'm') + "</Message></Error>",
         QString(2000, u'm') + "\r\n[3000 more characters not shown; 5000 in all]\r\n[X]"},
        {"exactly the limit", QString(2000, u'y'), QString(2000, u'y')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AmazonException(c.message).GetDisplayText(), c.display) << c.name;
}

} // namespace
