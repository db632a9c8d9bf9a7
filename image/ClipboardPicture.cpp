#include "image/ClipboardPicture.h"

#include "image/Decoder.h"

#include <QImageReader>
#include <QMimeData>
#include <QtEndian>

#include <bit>

static_assert(std::endian::native == std::endian::little,
              "Format_ARGB32 holds blue, green, red, alpha in memory only on little-endian machines");

namespace {

bool isVectorType(const QString& mime) {
    return mime.startsWith(QLatin1String("image/svg"));
}

} // namespace

ClipboardChoice ChooseClipboardForm(const QStringList& offered, const QList<QByteArray>& decodable) {
    QStringList raster;
    for (const QString& mime : offered)
        if (!isVectorType(mime) && decodable.contains(mime.toLatin1()))
            raster << mime;
    for (const QString& preferred : {QStringLiteral("image/png"), QString::fromLatin1(BmpMime)})
        if (raster.contains(preferred))
            return {ClipboardForm::Bitmap, preferred};
    if (!raster.isEmpty())
        return {ClipboardForm::Bitmap, raster.first()};
    if (offered.contains(QLatin1String(VectorPictureMime)))
        return {ClipboardForm::Vector, QString::fromLatin1(VectorPictureMime)};
    return {};
}

ClipboardChoice ChooseClipboardForm(const QStringList& offered) {
    return ChooseClipboardForm(offered, QImageReader::supportedMimeTypes());
}

bool IsOpaqueBitfieldsBmp(const QByteArray& bmpFile) {
    constexpr qsizetype fileHeaderSize = 14;
    constexpr qsizetype bitCountOffset = fileHeaderSize + 14;
    constexpr qsizetype compressionOffset = fileHeaderSize + 16;
    constexpr quint32 biBitfields = 3;
    if (bmpFile.size() < compressionOffset + 4 || !bmpFile.startsWith("BM"))
        return false;
    const auto* bytes = reinterpret_cast<const uchar*>(bmpFile.constData());
    return qFromLittleEndian<quint16>(bytes + bitCountOffset) == 32 &&
           qFromLittleEndian<quint32>(bytes + compressionOffset) == biBitfields;
}

QImage ToBgraRows(QImage image) {
    image.convertTo(QImage::Format_ARGB32); // in place where it can be: opaque 32-bit rows already are
    return image;
}

CError ReadClipboardBitmap(const QMimeData& data, const QString& mime, ClipboardBitmap& bitmap) {
    CError result;
    const QByteArray bytes = data.data(mime);
    if (data.hasFormat(QLatin1String(BmpMime)))
        bitmap.forceOpaque =
            IsOpaqueBitfieldsBmp(mime == QLatin1String(BmpMime) ? bytes : data.data(BmpMime));
    DecodedImage decoded = DecodeImageBytes(bytes);
    if (decoded.image.isNull()) {
        result.SetError();
        result.AddSystemText(decoded.errorText);
        return result;
    }
    bitmap.rows = ToBgraRows(std::move(decoded.image));
    return result;
}
