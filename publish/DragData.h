#pragma once

#include "publish/PublishedPicture.h"

#include <QByteArray>
#include <QString>
#include <Qt>

#include <memory>
#include <optional>

class QMimeData;

// Format names of the drag-out data, in the order they are offered.
namespace dragformat {
inline constexpr const char* Html = "text/html";
inline constexpr const char* HtmlFormat = "HTML Format";
inline constexpr const char* Url = "UniformResourceLocator";
inline constexpr const char* UrlWide = "UniformResourceLocatorW";
inline constexpr const char* PlainText = "text/plain";
} // namespace dragformat

// What a drop may do with the data, and what the drag proposes: the picture stays where it is, so a
// target that honours the proposal copies.
inline constexpr Qt::DropActions DragActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
inline constexpr Qt::DropAction ProposedDragAction = Qt::CopyAction;

// A text as 8-bit bytes with a terminating zero, one byte per character; empty when a character
// needs more than one byte.
std::optional<QByteArray> SingleByteBlock(const QString& text);
// A text as UTF-16 little-endian with a terminating zero code unit.
QByteArray Utf16Block(const QString& text);

// The img snippet as X11 programs read text/html: UTF-8, whatever characters it holds, and no
// terminating zero, which a browser would keep as a character of the markup.
QByteArray HtmlForX11(const PublishedPicture& picture);

// The data a drag of the uploaded picture hands over, as X11 receives it:
// - text/html: the img snippet (HtmlForX11);
// - "HTML Format" and UniformResourceLocator: the document and the URL as 8-bit blocks with their
//   terminating zero, left out when a character does not fit in one byte;
// - UniformResourceLocatorW: the URL in UTF-16 with its terminator;
// - text/plain: the URL in UTF-8, which Qt also offers as UTF8_STRING, STRING and TEXT, so that text
//   editors and terminals insert the address.
// No text/uri-list or _NETSCAPE_URL, and so no text/x-moz-url, which Qt adds to a uri-list: text
// editors open a dropped URL as a file instead of inserting it, and mail programs attach an empty
// file named after it instead of showing the picture. Browsers and office programs take the picture
// from text/html.
std::unique_ptr<QMimeData> BuildDragData(const PublishedPicture& picture);
