#pragma once

// The separate implementations behind PngFilter.h, so that tests and benchmarks hold each one the machine
// runs to the same answers; the encoder itself uses PngFilter.h only.

#include "image/PngFilter.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace png_filter {

enum class Path {
    Portable, // plain C++, on every processor
    Avx2,     // x86-64 with AVX2
};

constexpr Path Paths[] = {Path::Portable, Path::Avx2};

const char* nameOf(Path path);

// Whether this build has the path and this processor runs it.
bool Runs(Path path);

// The path PackPngRow and FilterPngRow take.
Path Fastest();

void PackRow(Path path, const QRgb* pixels, int width, int channels, std::uint8_t* out);

// Each filter's sum of magnitudes over the row, by filter type.
std::array<std::uint64_t, 5> Costs(Path path, const std::uint8_t* row, const std::uint8_t* above,
                                   std::size_t bytes, int bytesPerPixel);

// Writes the row as the given filter makes it (bytes, no filter type) to out and counts its bytes.
FilteredRow Apply(Path path, int filter, const std::uint8_t* row, const std::uint8_t* above,
                  std::size_t bytes, int bytesPerPixel, std::uint8_t* out);

FilteredRow FilterRow(Path path, const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes,
                      int bytesPerPixel, std::uint8_t* out, PngFilters filters = PngFilters::Any);

} // namespace png_filter
