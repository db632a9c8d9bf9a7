#pragma once

// The size at which a picture is shown and encoded.
struct FittedSize {
    int width = 0;
    int height = 0;
    bool scaled = false; // the picture was reduced
};

// Reduces a picture that exceeds maxSize on either side so that its longer side becomes maxSize. The
// other side keeps the proportion through a single-precision ratio and is truncated, so 2000 x 1500 at
// 1000 gives 1000 x 749.
FittedSize FitToMaxSize(int width, int height, int maxSize);
