#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace res {

// Both raw pictures are stored under this id, each in a resource type of its own name.
inline constexpr int IDR_RAW_PICTURE = 148;

// A picture stored as raw 32-bit pixels: blue, green, red, alpha, rows top first, no gap between rows.
struct RawPicture {
    int width = 0;
    int height = 0;
    std::span<const std::uint8_t> bytes;
};

// "PNG_GRID" (the checkerboard tile) or "PNG_DRAG" (the drag badge) with IDR_RAW_PICTURE; an empty
// picture for anything else.
RawPicture FindRawPicture(std::string_view type, int id);

namespace detail {
extern const std::uint8_t GridBytes[96 * 96 * 4];
extern const std::uint8_t DragBytes[160 * 70 * 4];
} // namespace detail

} // namespace res
