#pragma once

#include <QByteArray>
#include <QImage>

// A PNG encoder for the pictures Convert makes, several times faster than QImageWriter at no larger
// size. It writes the file QImageWriter would write for the same picture (the same colour type, the
// same pixels, the same colour chunks and pHYs chunk), but picks its own filters and compressor.

// How the filtered rows are compressed. Either way, bands of rows are compressed on all cores and joined
// into one stream. Automatic picks for each band, by a slice of it; the others are for comparison.
enum class PngDeflater {
    Automatic,
    // libdeflate: the fastest at a given size on most pictures.
    Libdeflate,
    // zlib with its filtered-data strategy: smaller than libdeflate's fast levels on smooth gradients.
    Zlib,
};

// Whether EncodePng writes this picture as QImageWriter would: 32-bit pictures (RGB32, ARGB32 and
// ARGB32_Premultiplied) without text or an offset, with a colour space or without. Everything else is
// left to QImageWriter; Convert makes nothing else.
bool PngEncodes(const QImage& image);

// The PNG file for a picture that PngEncodes accepts; an empty array otherwise, or when memory runs out
// (or, for a colour space that QImageWriter cannot write either, when that fails).
QByteArray EncodePng(const QImage& image, PngDeflater deflater = PngDeflater::Automatic);
