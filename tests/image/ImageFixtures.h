#pragma once

// Picture data for tests: encoded pictures, hand-made bitmap files and a PNG that declares a size it
// does not hold; and how far a decoded picture is from the one it was made from.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include <cstdint>
#include <cstdlib>

#include <gtest/gtest.h>

namespace image_fixtures {

// A picture of one colour, with an alpha channel.
inline QImage picture(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

inline QByteArray encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return bytes;
}

// A bitmap file with a 40-byte info header and 32 bits per pixel, as screen-compatible bitmaps are
// handed over: BI_BITFIELDS with three colour masks and a fourth byte that is not alpha.
inline QByteArray bmp32(int width, int height, quint32 compression, std::uint8_t fourthByte) {
    const bool bitfields = compression == 3;
    const quint32 masksSize = bitfields ? 12 : 0;
    const quint32 offset = 14 + 40 + masksSize;
    const quint32 imageSize = quint32(width) * quint32(height) * 4;
    QByteArray file(qsizetype(offset + imageSize), '\0');
    auto* b = reinterpret_cast<uchar*>(file.data());
    b[0] = 'B';
    b[1] = 'M';
    qToLittleEndian<quint32>(offset + imageSize, b + 2);
    qToLittleEndian<quint32>(offset, b + 10);
    qToLittleEndian<quint32>(40, b + 14);
    qToLittleEndian<qint32>(width, b + 18);
    qToLittleEndian<qint32>(-height, b + 22); // top row first
    qToLittleEndian<quint16>(1, b + 26);
    qToLittleEndian<quint16>(32, b + 28);
    qToLittleEndian<quint32>(compression, b + 30);
    qToLittleEndian<quint32>(imageSize, b + 34);
    if (bitfields) {
        qToLittleEndian<quint32>(0x00FF0000, b + 54);
        qToLittleEndian<quint32>(0x0000FF00, b + 58);
        qToLittleEndian<quint32>(0x000000FF, b + 62);
    }
    for (quint32 i = 0; i < imageSize; i += 4) {
        b[offset + i] = 200;     // blue
        b[offset + i + 1] = 100; // green
        b[offset + i + 2] = 50;  // red
        b[offset + i + 3] = fourthByte;
    }
    return file;
}

// The two colours of indexedBmp's palette.
inline constexpr QRgb FirstPaletteColour = qRgb(0x10, 0x20, 0x30);
inline constexpr QRgb SecondPaletteColour = qRgb(0xF0, 0xE0, 0xD0);

// A bottom-up bitmap file of 4 or 8 bits per pixel with a palette of two colours and the pixel data as
// given, which may say less than the header claims: BI_RGB (0), BI_RLE8 (1) or BI_RLE4 (2).
inline QByteArray indexedBmp(int width, int height, quint16 bitCount, quint32 compression,
                             const QByteArray& pixels) {
    constexpr quint32 paletteSize = 2 * 4;
    constexpr quint32 offset = 14 + 40 + paletteSize;
    QByteArray file(qsizetype(offset), '\0');
    auto* b = reinterpret_cast<uchar*>(file.data());
    b[0] = 'B';
    b[1] = 'M';
    qToLittleEndian<quint32>(offset + quint32(pixels.size()), b + 2);
    qToLittleEndian<quint32>(offset, b + 10);
    qToLittleEndian<quint32>(40, b + 14);
    qToLittleEndian<qint32>(width, b + 18);
    qToLittleEndian<qint32>(height, b + 22);
    qToLittleEndian<quint16>(1, b + 26);
    qToLittleEndian<quint16>(bitCount, b + 28);
    qToLittleEndian<quint32>(compression, b + 30);
    qToLittleEndian<quint32>(quint32(pixels.size()), b + 34);
    qToLittleEndian<quint32>(2, b + 46); // colours used
    int at = 54;
    for (const QRgb colour : {FirstPaletteColour, SecondPaletteColour}) {
        b[at++] = uchar(qBlue(colour));
        b[at++] = uchar(qGreen(colour));
        b[at++] = uchar(qRed(colour));
        b[at++] = 0;
    }
    return file + pixels;
}

// 71 bytes that decode, within the allocation limit, to 8-bit palette rows of 67,118,336 x 2 pixels, a
// run of four in each: rows that Qt cannot convert to 32 bits a pixel, since such a row would hold more
// bits than Qt counts in one.
inline QByteArray wideRle8Bmp() {
    return indexedBmp(67118336, 2, 8, 1, QByteArray("\x04\x01\x00\x00\x04\x01\x00\x01\x00", 9));
}

inline quint32 crc32Of(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        crc ^= static_cast<uchar>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

inline QByteArray pngChunk(const char* type, const QByteArray& payload) {
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(payload.size()), out.data());
    const QByteArray typed = QByteArray(type) + payload;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32Of(typed), crc.data());
    return out + typed + crc;
}

// A PNG that declares a size and holds only a few rows of data.
inline QByteArray pngDeclaring(quint32 width, quint32 height) {
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8;                                                          // bit depth
    header[9] = 6;                                                          // RGBA
    const QByteArray zlibStream = qCompress(QByteArray(4096, '\0')).mid(4); // without Qt's length prefix
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", zlibStream) +
           pngChunk("IEND", {});
}

// The average difference of the channels of two pictures of one size, alpha among them.
inline double meanChannelError(const QImage& a, const QImage& b) {
    const QImage first = a.convertToFormat(QImage::Format_ARGB32);
    const QImage second = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            const QRgb p = first.pixel(x, y), q = second.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
        }
    return sum / (4.0 * first.width() * first.height());
}

} // namespace image_fixtures
