#pragma once

#include "base/Error.h"

#include <QImage>
#include <QSize>

// Qt's conversions, copies and scalings of a picture report no failure. When they cannot allocate the new
// rows they give a null picture and say "QImage: out of memory, returning null image" on the console only;
// a conversion Qt has no path for gives a picture in another format. A picture that decoded within the
// allocation limit can still fail there: Qt makes no row of more than 2^31 - 1 bits, so an 8-bit picture
// 67,118,336 pixels wide decodes but has no 32-bit rows. What the program makes of a decoded picture on
// its way to the buffer, the preview or a file is checked here and goes no further on a failure, which is
// given in the words for a picture over the decoder's allocation limit.

// The refusal of a picture of this size, as too large to make.
CError PictureTooLarge(QSize size);

// Checks what Qt made from a picture of sourceSize; asked is the format the caller needs, or
// Format_Invalid for any.
CError CheckMadePicture(const QImage& made, QSize sourceSize, QImage::Format asked = QImage::Format_Invalid);

// Converts the picture to the format, in place where Qt can. On failure the picture is null.
CError ConvertPicture(QImage& picture, QImage::Format format);
