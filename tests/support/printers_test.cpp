// This file leaves out QtPrinters.h on purpose: the printers must reach every test by themselves.
#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing::PrintToString;

// The printed text is made while the table is built, so the loop compares plain strings and name
// tells which case failed.
struct PrintCase {
    const char* name;
    std::string printed;
    std::string expected;
};

TEST(QtPrinters, FailuresShowQtValuesAsText) {
    // The 1300 bytes exceed the 512 + 128 that are shown. Each run is longer than the piece taken
    // from it, so the expected text has no b at all: 88 a, 400 b and 172 c are left out.
    const QByteArray longBytes = QByteArray(600, 'a') + QByteArray(400, 'b') + QByteArray(300, 'c');
    // The UTF-8 literal is split after \x9F because the e behind it would be read as another hex
    // digit. The binary case passes its length, 6, because the zero byte would otherwise end it.
    const std::vector<PrintCase> cases = {
        {"plain text", PrintToString(QStringLiteral("Convert")), "\"Convert\""},
        {"text with quotes, backslash and line ends", PrintToString(QStringLiteral("a \"b\"\\c\r\n\td")),
         R"("a \"b\"\\c\r\n\td")"},
        {"text beyond ASCII stays UTF-8", PrintToString(QStringLiteral("Größe \U0001F5BC")),
         "\"Gr\xC3\xB6\xC3\x9F"
         "e \xF0\x9F\x96\xBC\""},
        {"control characters and a lone surrogate",
         PrintToString(QStringLiteral("\u0001x") + QChar(0xD800) + QLatin1Char('y')), R"("\x01x\uD800y")"},
        {"list of texts", PrintToString(QStringList{"a", "b\n"}), R"({ "a", "b\n" })"},
        {"bytes", PrintToString(QByteArray("GET / HTTP/1.1\r\n")), R"("GET / HTTP/1.1\r\n")"},
        {"binary bytes", PrintToString(QByteArray("\x89PNG\0\xFF", 6)), R"("\x89PNG\x00\xFF")"},
        {"a long array shows its ends and its size", PrintToString(longBytes),
         '"' + std::string(512, 'a') + "\"...\"" + std::string(128, 'c') + "\" (1300 bytes)"},
        {"size", PrintToString(QSize(640, 480)), "QSize(640, 480)"},
        {"point", PrintToString(QPoint(-3, 12)), "QPoint(-3, 12)"},
        {"rectangle", PrintToString(QRect(12, 48, 300, 200)), "QRect(12, 48, 300x200)"},
    };
    for (const PrintCase& c : cases)
        EXPECT_EQ(c.printed, c.expected) << c.name;
}

} // namespace
