#include "image/AlphaCheck.h"

#include "image/PixelFormat.h"

std::uint32_t CheckAlphaBytes(std::span<std::uint8_t> pixels, bool forceOpaque) {
    const std::size_t end = pixels.size();
    if (forceOpaque) {
        for (std::size_t i = 3; i < end; i += 4)
            pixels[i] = 255;
        return PixelFormat32bppRGB;
    }
    for (std::size_t i = 3; i < end; i += 4) {
        const std::uint8_t alpha = pixels[i];
        if (alpha != 0 && alpha != 255)
            return PixelFormat32bppARGB;
    }
    return PixelFormat32bppRGB;
}
