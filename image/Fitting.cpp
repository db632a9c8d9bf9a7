#include "image/Fitting.h"

FittedSize FitToMaxSize(int width, int height, int maxSize) {
    if (width <= maxSize && height <= maxSize)
        return {width, height, false};
    // The ratio is held in single precision; the division and product are carried out wider before
    // truncation. Both steps are visible in the results (1920 x 1080 at 800 gives 800 x 449).
    const float ratio = static_cast<float>(width) / static_cast<float>(height);
    const double wideRatio = ratio;
    if (width > height)
        return {maxSize, static_cast<int>(maxSize / wideRatio), true};
    return {static_cast<int>(maxSize * wideRatio), maxSize, true};
}
