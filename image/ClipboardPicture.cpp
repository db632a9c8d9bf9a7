#include "image/ClipboardPicture.h"

#include "image/CheckedImage.h"

#include <QCryptographicHash>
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

// The PNG and JPEG readers put 255 in the fourth byte of a picture without alpha, and converting a
// picture without alpha to 32-bit rows does the same. Other readers may leave there what the file or
// a blank picture held (the BMP reader does), which the alpha scan must see.
bool decodedOpaque(const DecodedImage& decoded) {
    return !decoded.image.hasAlphaChannel() && (decoded.format == "png" || decoded.format == "jpeg");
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

QByteArray ClipboardOfferKey(const QMimeData& data) {
    const ClipboardChoice choice = ChooseClipboardForm(data.formats());
    if (choice.form == ClipboardForm::None)
        return {};
    return choice.mime.toUtf8() + '\0' +
           QCryptographicHash::hash(data.data(choice.mime), QCryptographicHash::Sha1);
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

CError ToBgraRows(QImage& image) {
    return ConvertPicture(image, QImage::Format_ARGB32); // opaque 32-bit rows convert in place
}

CError ReadClipboardBitmap(const QMimeData& data, const QString& mime, ClipboardBitmap& bitmap,
                           const RowsDestination& destination) {
    CError result;
    const QByteArray bytes = data.data(mime);
    if (data.hasFormat(QLatin1String(BmpMime)))
        bitmap.forceOpaque =
            IsOpaqueBitfieldsBmp(mime == QLatin1String(BmpMime) ? bytes : data.data(BmpMime));
    DecodedImage decoded = DecodeImageBytes(bytes, destination);
    if (decoded.image.isNull()) {
        result.SetError();
        result.AddSystemText(decoded.errorText);
        return result;
    }
    bitmap.opaque = decodedOpaque(decoded);
    bitmap.rows = std::move(decoded.image);
    // Opaque 32-bit rows already are what the conversion would make of them. Read as rows with alpha
    // they stay where they are, in the caller's memory too, which a conversion would copy out of.
    if (!bitmap.opaque || bitmap.rows.format() != QImage::Format_RGB32 ||
        !bitmap.rows.reinterpretAsFormat(QImage::Format_ARGB32))
        result = ToBgraRows(bitmap.rows);
    return result;
}
