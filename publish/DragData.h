#pragma once

#include "publish/PublishedPicture.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QMimeData;

// Format names of the drag-out data, in the order they are offered.
namespace dragformat {
inline constexpr const char* Html = "text/html";
inline constexpr const char* HtmlFormat = "HTML Format";
inline constexpr const char* Url = "UniformResourceLocator";
inline constexpr const char* UrlWide = "UniformResourceLocatorW";
// What receiving programs on X11 look for besides those.
inline constexpr const char* UriList = "text/uri-list";
inline constexpr const char* MozUrl = "text/x-moz-url";
inline constexpr const char* NetscapeUrl = "_NETSCAPE_URL";
inline constexpr const char* PlainText = "text/plain";
} // namespace dragformat

// A text as 8-bit bytes with a terminating zero, one byte per character; empty when a character
// needs more than one byte.
std::optional<QByteArray> SingleByteBlock(const QString& text);
// A text as UTF-16 little-endian with a terminating zero code unit.
QByteArray Utf16Block(const QString& text);

// The data a drag of the uploaded picture hands over: the img snippet, the HTML Format document and
// the URL in the program's own four formats first, then the forms X11 programs read. A format whose
// text cannot be converted is left out.
std::unique_ptr<QMimeData> BuildDragData(const PublishedPicture& picture);
