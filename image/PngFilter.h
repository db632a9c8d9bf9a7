#pragma once

#include <QRgb>

#include <cstddef>
#include <cstdint>

// The PNG encoder's per-row work: packing 32-bit pixels into the file's byte order, and choosing and
// applying one of the five filters. The fastest code the processor runs is picked once, at the first call;
// every path writes the same bytes.

// The filter a row got, and how its filtered bytes are spread: how many are 0, and how many are ±1 or ±2
// (1, 2, 254 or 255), which tell the kinds of picture apart.
struct FilteredRow {
    std::uint8_t filter = 0; // 0 None, 1 Sub, 2 Up, 3 Average, 4 Paeth
    std::uint32_t zeros = 0;
    std::uint32_t smallSteps = 0;
};

// One row of pixels as the file stores it: red, green, blue, and alpha when channels is 4 (channels is 3
// or 4). out holds width * channels bytes.
void PackPngRow(const QRgb* pixels, int width, int channels, std::uint8_t* out);

// The filters a row may take. The least sum of magnitudes over all five (Any) is the rule that gives
// the smallest files of most screens and photographs. On smooth shading and soft alpha, Average and
// Paeth win that sum by differences that vary from byte to byte, while Sub leaves runs of the same small
// steps that deflate matches; on textures, None, Sub and Up do better than any rule that includes Paeth.
enum class PngFilters {
    Any,       // None, Sub, Up, Average or Paeth
    NoneSubUp, // None, Sub or Up
    Sub,       // Sub on every row
};

// Writes the filter type and the filtered row (1 + bytes) to out, with the filter of those allowed whose
// bytes have the least sum of magnitudes, read as signed; a tie goes to the lower filter type. above is
// the packed row before, null for the first row of the picture; bytesPerPixel is 3 or 4.
FilteredRow FilterPngRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes,
                         int bytesPerPixel, std::uint8_t* out, PngFilters filters = PngFilters::Any);
