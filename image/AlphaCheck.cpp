#include "image/AlphaCheck.h"

#include "image/PixelFormat.h"

#include <algorithm>
#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "the alpha byte is the top byte of a pixel read as one number only on little-endian machines");

std::uint32_t CheckAlphaBytes(std::span<std::uint8_t> pixels, bool forceOpaque) {
    const std::size_t end = pixels.size();
    if (forceOpaque) {
        for (std::size_t i = 3; i < end; i += 4)
            pixels[i] = 255;
        return PixelFormat32bppRGB;
    }
    // A block of pixels is scanned without a branch for each, which the compiler makes vector code of;
    // the first block with a partly transparent pixel ends the scan.
    constexpr std::size_t BlockPixels = 4096;
    const std::size_t count = end / 4;
    for (std::size_t first = 0; first < count; first += BlockPixels) {
        const std::size_t last = std::min(count, first + BlockPixels);
        std::uint32_t partial = 0;
        for (std::size_t i = first; i < last; ++i) {
            std::uint32_t pixel;
            std::memcpy(&pixel, &pixels[i * 4], sizeof pixel);
            // Alpha plus one, in eight bits, is 1 for 0 and 0 for 255, and 2 or more for anything else.
            partial |= ((pixel >> 24) + 1) & 0xFE;
        }
        if (partial != 0)
            return PixelFormat32bppARGB;
    }
    return PixelFormat32bppRGB;
}
