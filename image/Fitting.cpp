#include "image/Fitting.h"

#include <algorithm>

namespace {

// Truncation takes the shorter side of a thin picture to 0, which no encoder writes.
int keepAPixel(int fitted) {
    return std::max(fitted, 1);
}

} // namespace

FittedSize FitToMaxSize(int width, int height, int maxSize) {
    maxSize = std::max(maxSize, 1);
    if (width <= maxSize && height <= maxSize)
        return {width, height, false};
    // The ratio is held in single precision; the division and product are carried out wider before
    // truncation. Both steps are visible in the results (1920 x 1080 at 800 gives 800 x 449).
    const float ratio = static_cast<float>(width) / static_cast<float>(height);
    const double wideRatio = ratio;
    if (width > height)
        return {maxSize, keepAPixel(static_cast<int>(maxSize / wideRatio)), true};
    return {keepAPixel(static_cast<int>(maxSize * wideRatio)), maxSize, true};
}
