/*
 * Turns Qt's silent failures, a null picture or one in an unwanted format, into a too-large error.
 */
#include "image/CheckedImage.h"

#include "image/Decoder.h"

CError PictureTooLarge(QSize size) {
    CError result;
    result.SetError();
    result.AddSystemText(TooLargeText(size));
    return result;
}

CError CheckMadePicture(const QImage& made, QSize sourceSize, QImage::Format asked) {
    if (made.isNull() || (asked != QImage::Format_Invalid && made.format() != asked))
        return PictureTooLarge(sourceSize);
    return {};
}

CError ConvertPicture(QImage& picture, QImage::Format format) {
    // Taken before converting, because a failed conversion leaves a null picture without the size
    // to report.
    const QSize size = picture.size();
    picture.convertTo(format);
    CError result = CheckMadePicture(picture, size, format);
    // A picture left in another format is not null by itself.
    if (result.IsError())
        picture = QImage();
    return result;
}
