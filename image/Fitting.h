#pragma once

// The size at which a picture is shown and encoded.
struct FittedSize {
    int width = 0;
    int height = 0;
    bool scaled = false; // the picture was reduced
};

// Reduces a picture that exceeds maxSize on either side so that its longer side becomes maxSize. The
// other side keeps the proportion through a single-precision ratio and is truncated, so 2000 x 1500 at
// 1000 gives 1000 x 749. A picture keeps at least one pixel a side, whatever maxSize, so that every
// picture that decodes can be encoded: a rule of 1 x 501 fitted into 500 stays 1 pixel wide, and a
// maxSize below 1 counts as 1.
FittedSize FitToMaxSize(int width, int height, int maxSize);
