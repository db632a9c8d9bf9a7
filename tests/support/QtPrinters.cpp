#include "tests/support/QtPrinters.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <ostream>

namespace {

// Beyond this, a byte array is shown by its ends: pictures and request bodies run to megabytes.
constexpr qsizetype WholeBytesUpTo = 1024;
constexpr qsizetype HeadBytes = 512;
constexpr qsizetype TailBytes = 128;

void printEscaped(char32_t code, std::ostream& out) {
    switch (code) {
    case '"':
        out << "\\\"";
        return;
    case '\\':
        out << "\\\\";
        return;
    case '\n':
        out << "\\n";
        return;
    case '\r':
        out << "\\r";
        return;
    case '\t':
        out << "\\t";
        return;
    default:
        break;
    }
    const char* const format = code < 0x100 ? "\\x%02X" : "\\u%04X";
    out << QString::asprintf(format, static_cast<unsigned>(code)).toStdString();
}

bool printableAscii(char32_t code) {
    return code >= 0x20 && code < 0x7F && code != '"' && code != '\\';
}

void printBytes(QByteArrayView bytes, std::ostream& out) {
    out << '"';
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        if (printableAscii(code))
            out << byte;
        else
            printEscaped(code, out);
    }
    out << '"';
}

} // namespace

void PrintTo(const QString& text, std::ostream* out) {
    *out << '"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            *out << text.mid(i, 2).toStdString();
            ++i;
        } else if (unit.isSurrogate() || unit.unicode() < 0x20 || unit == u'"' || unit == u'\\' ||
                   unit.unicode() == 0x7F) {
            printEscaped(unit.unicode(), *out);
        } else {
            *out << QString(unit).toStdString();
        }
    }
    *out << '"';
}

void PrintTo(const QByteArray& bytes, std::ostream* out) {
    if (bytes.size() <= WholeBytesUpTo) {
        printBytes(bytes, *out);
        return;
    }
    printBytes(QByteArrayView(bytes).first(HeadBytes), *out);
    *out << "...";
    printBytes(QByteArrayView(bytes).last(TailBytes), *out);
    *out << " (" << bytes.size() << " bytes)";
}

void PrintTo(const QSize& size, std::ostream* out) {
    *out << "QSize(" << size.width() << ", " << size.height() << ')';
}

void PrintTo(const QPoint& point, std::ostream* out) {
    *out << "QPoint(" << point.x() << ", " << point.y() << ')';
}

void PrintTo(const QRect& rect, std::ostream* out) {
    *out << "QRect(" << rect.x() << ", " << rect.y() << ", " << rect.width() << "x" << rect.height() << ')';
}
