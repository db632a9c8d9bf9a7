#include "tests/support/ExpectedDragData.h"

namespace testing_support {

namespace {

QString tenDigits(qsizetype value) {
    return QString::number(value).rightJustified(10, u'0');
}

} // namespace

QString expectedImgTag(const QString& url, int width, int height) {
    return "<img src=\"" + url + "\" alt=\"image\" width=\"" + QString::number(width) + "\" height=\"" +
           QString::number(height) + "\" border=\"0\"/>";
}

QString expectedHtmlFormat(const QString& snippet) {
    // 143 characters of header and opening tags, 38 of closing ones.
    return "Version:0.9\r\nStartHTML:0000000105\r\nEndHTML:" + tenDigits(181 + snippet.size()) +
           "\r\nStartFragment:0000000143\r\nEndFragment:" + tenDigits(143 + snippet.size()) +
           "\r\n<html>\r\n<body>\r\n<!--StartFragment-->\r\n" + snippet +
           "\r\n<!--EndFragment-->\r\n</body>\r\n</html>";
}

QByteArray expectedWideBlock(const QString& asciiText) {
    QByteArray bytes;
    for (const char c : asciiText.toLatin1())
        bytes.append(c).append('\0');
    return bytes.append(2, '\0');
}

std::vector<ExpectedCopyText> expectedCopyTexts(const QString& url, int width, int height) {
    const QString tag = expectedImgTag(url, width, height);
    const QString markdown = "![](" + url + ")";
    return {
        {"Link", "Copy link", "url", url, {}, url},
        {"Html", "Copy HTML", "html", url, tag, tag},
        {"Markdown", "Copy Markdown", "markdown", markdown, {}, markdown},
    };
}

} // namespace testing_support
