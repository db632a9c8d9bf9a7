#pragma once

#include <QByteArray>

// SVG documents come from other programs, and from web pages through the clipboard, so nothing in them
// may make the renderer open a file. Qt SVG reads the file that an <image> names (a path, or an address
// it takes for one, even where the name only starts that way), follows the same kind of name inside a
// picture embedded as an SVG document, and reads the style sheet that an xml-stylesheet instruction
// names; opening a FIFO among them blocks.
//
// Gives the document without all that. An address (an `href` attribute of any prefix) stays only where
// it points into the document ("#id"), and on <image> only where it embeds, as base64 data, a PNG, JPEG
// or GIF picture that the decoder reads; processing instructions go. Everything else stays as it is: a
// document with nothing to take out comes back byte for byte; any other is written anew as UTF-8, up to
// the end of its root element, with the entities and default attributes of its document type resolved
// into it and the document type left out. A document that does not read as XML up to the end of its root
// element (compressed documents among them) gives nothing, which the renderer refuses as it refuses the
// document itself.
QByteArray SelfContainedSvg(const QByteArray& svg);
