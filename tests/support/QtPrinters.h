#pragma once

// How a failed expectation shows Qt values. GoogleTest finds these overloads by argument-dependent
// lookup, so they must be declared in every test's translation unit: glintpost_test includes this
// header ahead of each test source. Without them a QString prints as the bytes of its handle
// ("24-byte object <…>").

#include <iosfwd>

class QByteArray;
class QPoint;
class QRect;
class QSize;
class QString;

// "text" in UTF-8; quotes, backslashes, control characters and lone surrogates are escaped.
void PrintTo(const QString& text, std::ostream* out);
// "bytes" with anything outside printable ASCII escaped; a long array shows its start, its end and
// its size.
void PrintTo(const QByteArray& bytes, std::ostream* out);
void PrintTo(const QSize& size, std::ostream* out);
void PrintTo(const QPoint& point, std::ostream* out);
void PrintTo(const QRect& rect, std::ostream* out);
