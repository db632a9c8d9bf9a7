#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace testing_support {

// What a receiver of the drag must get for an uploaded picture, written out from the formats'
// own definitions rather than from the program's builders.

// <img src="URL" alt="image" width="W" height="H" border="0"/>
QString expectedImgTag(const QString& url, int width, int height);
// The "HTML Format" document around a snippet: fixed header offsets 105 and 143, the two end
// offsets counted from the snippet's length.
QString expectedHtmlFormat(const QString& snippet);
// Text as UTF-16, little-endian, with a two-byte terminator; the text must be ASCII.
QByteArray expectedWideBlock(const QString& asciiText);

// A copy text of an uploaded picture as every way of asking for it gives it. Each surface that offers the
// copy texts (the menu, the badge's menu, the History window's buttons, the upload command's --format)
// is checked against these rows, so that a new copy text needs its row here and nothing else in the
// tests.
struct ExpectedCopyText {
    const char* row;   // the case's name
    const char* label; // in the menus and on the History window's button
    const char* name;  // the upload command's --format value
    QString text;      // text/plain, which Qt also offers as UTF8_STRING
    QString html;      // text/html; empty: none offered
    QString printed;   // by the upload command
};
// The rows for a picture at url of width x height, in the order the menus show them.
std::vector<ExpectedCopyText> expectedCopyTexts(const QString& url, int width, int height);

} // namespace testing_support
