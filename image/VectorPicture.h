#pragma once

#include "base/Error.h"
#include "image/PixelFormat.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>

class QPainter;

// Vector pictures come from the clipboard as SVG documents. They are measured at 96 dots per inch, so
// their size in pixels is their intrinsic size. Every function here reads the document without the
// resources it names (SelfContainedSvg): rendering never opens a file.

// The intrinsic size, or 0 x 0 when the document cannot be read.
QSize VectorPictureSize(const QByteArray& svg);

// Whether the picture can be taken at the size it is rendered at once fitted into maxSize (as
// FitToMaxSize fits it). Fails, before anything is rendered, when the document has no size, and with the
// reason when the rendered picture would not be within the decoder's allocation limit at 32 bits a pixel,
// the limit that raster pictures get.
CError CheckVectorPicture(const QByteArray& svg, int maxSize);

// The vector picture reports a format with alpha: its background is transparent.
inline constexpr std::uint32_t VectorPicturePixelFormat = PixelFormat32bppARGB;

// Renders the whole picture into a transparent picture of the given size (premultiplied alpha); a null
// picture when the size is empty or beyond the allocation limit.
QImage RenderVectorPicture(const QByteArray& svg, QSize size);
// Draws the whole picture into a rectangle, over what the painter's device already holds.
void DrawVectorPicture(QPainter& painter, const QByteArray& svg, const QRectF& rect);
