#pragma once

#include <QByteArray>
#include <QImage>

// A PNG encoder for the pictures Convert makes, several times faster than QImageWriter at no larger
// size. It writes the file QImageWriter would write for the same picture (the same colour type, the
// same pixels, the same pHYs chunk), but picks its own filters and compressor.

// How the filtered rows are compressed. Automatic picks by content; the others are for comparison.
enum class PngDeflater {
    Automatic,
    // One stream from libdeflate on one thread: fastest where long matches abound (screens, drawings).
    Whole,
    // zlib on bands of rows, compressed on all cores and joined into one stream: fastest on photographs,
    // where libdeflate's files come out larger than zlib's.
    Bands,
};

// Whether EncodePng writes this picture as QImageWriter would: 32-bit pictures (RGB32, ARGB32 and
// ARGB32_Premultiplied) without a colour space or text. Everything else is left to QImageWriter.
bool PngEncodes(const QImage& image);

// The PNG file for a picture that PngEncodes accepts; an empty array otherwise, or when memory runs out.
QByteArray EncodePng(const QImage& image, PngDeflater deflater = PngDeflater::Automatic);
