#pragma once

#include "image/PixelFormat.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>

class QPainter;

// Vector pictures come from the clipboard as SVG documents. They are measured at 96 dots per inch, so
// their size in pixels is their intrinsic size.

// The intrinsic size, or 0 x 0 when the document cannot be read.
QSize VectorPictureSize(const QByteArray& svg);

// The vector picture reports a format with alpha: its background is transparent.
inline constexpr std::uint32_t VectorPicturePixelFormat = PixelFormat32bppARGB;

// Renders the whole picture into a transparent picture of the given size (premultiplied alpha).
QImage RenderVectorPicture(const QByteArray& svg, QSize size);
// Draws the whole picture into a rectangle, over what the painter's device already holds.
void DrawVectorPicture(QPainter& painter, const QByteArray& svg, const QRectF& rect);
