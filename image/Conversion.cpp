#include "image/Conversion.h"

#include "base/OutputFormat.h"
#include "image/CheckedImage.h"
#include "image/Decoder.h"
#include "image/Encoder.h"
#include "image/PixelFormat.h"
#include "image/VectorPicture.h"

#include <QColorSpace>
#include <QFile>
#include <QPainter>

namespace {

constexpr std::uint32_t LosslessQuality = 100;

CError composeTarget(const QImage& source, QSize target, bool hasAlpha, bool whiteBackground, bool smooth,
                     QImage& composed) {
    composed = QImage();
    // Nothing to draw (a dropped file that no longer decodes): the writer refuses an empty picture in
    // its own words.
    if (target.isEmpty() || source.isNull())
        return {};
    const bool sameSize = source.size() == target;
    if (sameSize && (!whiteBackground || !source.hasAlphaChannel())) {
        const QImage::Format rows = hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        composed = source.convertToFormat(rows);
        return CheckMadePicture(composed, source.size(), rows);
    }
    const QImage::Format canvas = hasAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    composed = QImage(target, canvas);
    if (CError made = CheckMadePicture(composed, target, canvas); made.IsError())
        return made;
    // A scaled picture that Qt could not make would draw nothing, and the file would be blank.
    const QImage drawn = sameSize ? source
                                  : source.scaled(target, Qt::IgnoreAspectRatio,
                                                  smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    if (CError made = CheckMadePicture(drawn, source.size()); made.IsError()) {
        composed = QImage();
        return made;
    }
    composed.fill(whiteBackground ? Qt::white : Qt::transparent);
    QPainter painter(&composed);
    painter.drawImage(QPoint(0, 0), drawn);
    return {};
}

// What goes out is the pixels and their colour, nothing else: text that a source file carried (an author,
// a comment, an XMP packet with the place a photograph was taken) would go out as text chunks or JPEG
// comments that the user never sees, and an offset as a chunk of its own. QImage cannot drop its text, so
// a picture that has some is copied without it. The colour space is the source's, also where the picture
// was drawn anew, which would otherwise have none and change colour on screens that honour profiles.
CError publishable(QImage& picture, const QColorSpace& colorSpace) {
    if (!picture.textKeys().isEmpty()) {
        // A view of the rows carries no metadata, and neither does its copy.
        const QImage rows(picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine(),
                          picture.format());
        QImage copy = rows.copy();
        if (CError made = CheckMadePicture(copy, picture.size(), picture.format()); made.IsError()) {
            picture = QImage();
            return made;
        }
        copy.setDotsPerMeterX(picture.dotsPerMeterX());
        copy.setDotsPerMeterY(picture.dotsPerMeterY());
        picture = std::move(copy);
    }
    // Both leave a picture alone that has these already, rather than copy rows it shares with the source.
    picture.setOffset(QPoint());
    picture.setColorSpace(colorSpace);
    return {};
}

// What the encoder is given for quality: nothing for a format without one, the top for a picture with
// alpha in a format that is lossless there (the encoder's top quality is lossless), else the setting.
std::optional<std::uint32_t> encoderQuality(const OutputFormatRow* row, const QImage& picture,
                                            std::uint32_t quality) {
    if (!row || !row->takesQuality)
        return std::nullopt;
    if (row->losslessWithAlpha && picture.hasAlphaChannel())
        return LosslessQuality;
    return quality;
}

} // namespace

CError ConversionPicture(const QImage& source, std::uint32_t pixelFormat, QSize target, const QString& mime,
                         bool smooth, QImage& picture) {
    const bool hasAlpha = HasAlpha(pixelFormat) || source.hasAlphaChannel();
    CError result = composeTarget(source, target, hasAlpha, !KeepsAlpha(mime), smooth, picture);
    if (result.IsError() || picture.isNull())
        return result;
    return publishable(picture, source.colorSpace());
}

CError VectorConversionPicture(const QByteArray& svg, QSize target, const QString& mime, QImage& picture) {
    picture = QImage();
    if (target.isEmpty())
        return {}; // the writer refuses an empty picture with its own words
    if (!WithinAllocationLimit(target, 32))
        return PictureTooLarge(target);
    picture = QImage(target, QImage::Format_ARGB32_Premultiplied);
    if (CError made = CheckMadePicture(picture, target); made.IsError())
        return made;
    picture.fill(KeepsAlpha(mime) ? Qt::transparent : Qt::white);
    {
        QPainter painter(&picture);
        DrawVectorPicture(painter, svg, QRectF(QPointF(0, 0), QSizeF(target)));
    }
    return {};
}

CError WriteConversion(const QImage& picture, const QString& path, const QString& mime, std::uint32_t quality,
                       std::uint64_t& fileSize) {
    QByteArray format;
    CError result = FindInstalledEncoder(mime, format);
    if (result.IsError()) {
        result.AddFormat("Codecs format error.\r\n[%s]", mime);
        return result;
    }
    const OutputFormatRow* row = OutputFormatOfMime(mime);
    result = WriteImageFile(picture, path, format, encoderQuality(row, picture, quality));
    if (result.IsError()) {
        result.AddFormat("Save file error.\r\n[%s]", path);
        return result;
    }
    QFile written(path);
    fileSize = written.open(QIODevice::ReadOnly) ? static_cast<std::uint64_t>(written.size()) : 0;
    return result;
}
