#pragma once

#include <cstdint>
#include <span>

// Decides the pixel format of 32-bit rows (blue, green, red, alpha). With forceOpaque every alpha byte
// is set to 255 and the rows count as opaque. Otherwise they count as having alpha only when some
// pixel is partly transparent: alpha bytes that are all 0, all 255, or only 0 and 255 count as opaque,
// since that is what programs without transparency leave there.
std::uint32_t CheckAlphaBytes(std::span<std::uint8_t> pixels, bool forceOpaque);
