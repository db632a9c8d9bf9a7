#pragma once

#include "base/Error.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>

// Converting a picture to a file: the picture drawn at its target size, then encoded and written.

// The picture to encode: the source drawn at the target size over a transparent background for an
// output format that keeps alpha (base/OutputFormat.h), an opaque white one otherwise. The result is always
// 32-bit, so that palette, grey and 16-bit sources are drawn like any other; it keeps alpha when the pixel
// format or the source has any. It carries the source's colour space, reduced or not, and none of its text
// or offset. Smooth scaling is for pictures that were reduced to fit. A null source or a target with a side
// of 0 gives a null picture, which the writer refuses; a picture that Qt cannot make on the way is refused
// as too large (image/CheckedImage.h).
CError ConversionPicture(const QImage& source, std::uint32_t pixelFormat, QSize target, const QString& mime,
                         bool smooth, QImage& picture);

// The same for a vector picture: the document drawn as vectors at the target size. A target beyond the
// decoder's allocation limit is refused as too large; an empty one gives a null picture.
CError VectorConversionPicture(const QByteArray& svg, QSize target, const QString& mime, QImage& picture);

// Finds the encoder for the MIME type and writes the picture to path, with the quality where the output
// format takes one, or lossless for a picture with alpha where the format is lossless for those. Fails with
// "Codecs format error." and the MIME type after the lookup's reason, or with "Save file error." and the path
// after the writer's. fileSize becomes the written file's size and is left alone on failure.
CError WriteConversion(const QImage& picture, const QString& path, const QString& mime, std::uint32_t quality,
                       std::uint64_t& fileSize);
