#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

// Qt's default allocation limit (128 MB) refuses an 8K screenshot; this one admits multi-monitor
// screenshots and still refuses pictures that only declare an enormous size.
inline constexpr int DecoderAllocationLimitMb = 512;

// Whether a picture of this size, at this many bits per pixel, is within the decoder's allocation limit
// (QImageReader::allocationLimit(), which every decoding sets to DecoderAllocationLimitMb first). Pictures
// the program makes itself from a document are held to the same limit as decoded ones.
bool WithinAllocationLimit(QSize size, int bitsPerPixel);
// The reason given for a picture of this size that the limit refuses.
QString TooLargeText(QSize size);

struct DecodedImage {
    QImage image;      // null when the data could not be decoded
    QString errorText; // the decoder's reason when image is null
    QByteArray format; // the reader that decoded it: "png", "jpeg", "bmp" and so on
};

// Memory for the rows of a picture the decoder makes as 32-bit rows (QImage::Format_RGB32 or
// Format_ARGB32), asked for once its size is known: size.width() * 4 bytes a row, rows without a gap.
// Null leaves the allocation to the decoder.
using RowsDestination = std::function<uchar*(QSize size, QImage::Format format)>;

// Decodes a picture file or picture bytes as they are stored: no colour management, no rotation by
// embedded orientation. Pixels that a bitmap file does not hold (short files, RLE data that stops or
// jumps) are 0: the first palette colour, or black. SVG documents are drawn at their intrinsic size
// without the resources they name, like vector pictures from the clipboard.
// Only a regular file is read. The reason for one that is not, or that cannot be opened, is
// "is a folder", "is not a regular file" (a FIFO, a device) or "cannot open: " and the system's
// text; a FIFO is never opened, so nothing waits for a writer.
DecodedImage DecodeImageFile(const QString& path);
DecodedImage DecodeImageBytes(const QByteArray& bytes);
// The same, writing a picture that decodes to 32-bit rows straight into the destination's memory, so
// that a caller who keeps the rows needs no copy: the image then reads that memory in place (compare
// image.constBits()). Other pictures are decoded as usual. When decoding fails, the memory may hold
// part of the picture.
DecodedImage DecodeImageBytes(const QByteArray& bytes, const RowsDestination& destination);
