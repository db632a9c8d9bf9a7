#include "image/Decoder.h"

#include <QBuffer>
#include <QImageReader>

#include <mutex>

namespace {

DecodedImage decode(QImageReader& reader) {
    static std::once_flag limitSet;
    std::call_once(limitSet, [] { QImageReader::setAllocationLimit(DecoderAllocationLimitMb); });
    reader.setAutoTransform(false);
    DecodedImage result;
    if (!reader.read(&result.image) || result.image.isNull()) {
        result.image = QImage();
        result.errorText = reader.errorString();
    }
    return result;
}

} // namespace

DecodedImage DecodeImageFile(const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return decode(reader);
}

DecodedImage DecodeImageBytes(const QByteArray& bytes) {
    QByteArray data = bytes; // shares, no copy
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return decode(reader);
}
