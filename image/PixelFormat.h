#pragma once

#include <QImage>

#include <cstdint>

// Pixel formats are 32-bit codes with fixed values. Only PixelFormat32bppARGB counts as a picture with
// alpha; the program itself also produces PixelFormat32bppRGB.
inline constexpr std::uint32_t PixelFormat1bppIndexed = 0x00030101;
inline constexpr std::uint32_t PixelFormat8bppIndexed = 0x00030803;
inline constexpr std::uint32_t PixelFormat16bppGrayScale = 0x00101004;
inline constexpr std::uint32_t PixelFormat16bppRGB555 = 0x00021005;
inline constexpr std::uint32_t PixelFormat16bppRGB565 = 0x00021006;
inline constexpr std::uint32_t PixelFormat24bppRGB = 0x00021808;
inline constexpr std::uint32_t PixelFormat32bppRGB = 0x00022009;
inline constexpr std::uint32_t PixelFormat32bppARGB = 0x0026200A;
inline constexpr std::uint32_t PixelFormat48bppRGB = 0x0010300C;
inline constexpr std::uint32_t PixelFormat64bppARGB = 0x0034400D;
inline constexpr std::uint32_t PixelFormat64bppPARGB = 0x001A400E;

inline bool HasAlpha(std::uint32_t pixelFormat) {
    return pixelFormat == PixelFormat32bppARGB;
}

// The code for a decoded picture's format. Formats without a counterpart get a code without alpha.
std::uint32_t PixelFormatOf(QImage::Format format);
// The code for a picture decoded from a file. A file that could not be decoded (a null picture) has
// no format of its own and counts as a picture without alpha.
std::uint32_t PixelFormatOfDecoded(const QImage& picture);

// How 32-bit rows (blue, green, red, alpha on a little-endian machine) are read in place for a code:
// with alpha only for PixelFormat32bppARGB; otherwise the fourth byte is ignored.
inline QImage::Format RowFormatFor(std::uint32_t pixelFormat) {
    return HasAlpha(pixelFormat) ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}
