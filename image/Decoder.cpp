#include "image/Decoder.h"

#include "base/Error.h"
#include "image/VectorPicture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void applyAllocationLimit() {
    static std::once_flag limitSet;
    std::call_once(limitSet, [] { QImageReader::setAllocationLimit(DecoderAllocationLimitMb); });
}

// Qt's own words for data it cannot read.
const QString UnreadableText = QStringLiteral("Unable to read image data");

DecodedImage failed(const QString& reason) {
    return {QImage(), reason, {}};
}

QString cannotOpen(int code) {
    return QStringLiteral("cannot open: ") + SystemErrorText(code);
}

// What a file that is not a regular one is, in the words of a refusal.
QString refusalOf(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("is a folder");
    return QStringLiteral("is not a regular file");
}

// Closes a descriptor that no QFile has taken over.
struct DescriptorGuard {
    int fd;
    ~DescriptorGuard() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Opens a picture file when it is a regular file; otherwise gives the reason, empty when it is open.
QString openPictureFile(const QString& path, QFile& file) {
    const QByteArray native = QFile::encodeName(path);
    // The type is asked before anything opens the file: opening a FIFO for reading waits for a
    // writer, and opening a device can already act on it.
    struct stat status {};
    if (::stat(native.constData(), &status) != 0)
        return cannotOpen(errno);
    if (!S_ISREG(status.st_mode))
        return refusalOf(status.st_mode);
    // Something else may have been put at the path since; without blocking, the open returns at
    // once whatever it finds, and the open file is asked again.
    DescriptorGuard opened{::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (opened.fd < 0)
        return cannotOpen(errno);
    if (::fstat(opened.fd, &status) != 0)
        return cannotOpen(errno);
    if (!S_ISREG(status.st_mode))
        return refusalOf(status.st_mode);
    // A regular file never blocks, so the flag changes nothing for the reads that follow.
    if (!file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return QStringLiteral("cannot open: ") + file.errorString();
    opened.fd = -1;
    return {};
}

// A reader, with the device it reads when it does not own one; no reader, and the reason, when the
// data cannot be opened.
struct Reading {
    std::unique_ptr<QIODevice> device;
    std::unique_ptr<QImageReader> reader;
    QString refusal;
};
using OpenReading = std::function<Reading()>;

DecodedImage readAsItComes(QImageReader& reader) {
    DecodedImage result;
    if (!reader.read(&result.image) || result.image.isNull())
        return failed(reader.errorString());
    return result;
}

// The reader fills a picture it is handed when that picture already has the size and format it would
// make, so a picture over the destination's memory receives the rows in place.
DecodedImage readIntoDestination(QImageReader& reader, const RowsDestination& destination) {
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    const bool rows32 = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32;
    // The reader checks the limit only when it allocates itself.
    if (!rows32 || size.isEmpty() || !WithinAllocationLimit(size, 32))
        return readAsItComes(reader);
    uchar* memory = destination(size, format);
    if (!memory)
        return readAsItComes(reader);
    DecodedImage result;
    result.image = QImage(memory, size.width(), size.height(), qsizetype(size.width()) * 4, format);
    if (!reader.read(&result.image) || result.image.isNull())
        return failed(reader.errorString());
    return result;
}

// Qt's BMP reader leaves the pixels that a file does not hold as the allocator left them: rows of a short
// file, and whatever RLE data skips with a jump, an early end of line or an early end. It fills a picture
// it is handed when that picture already has the size and format it would make, so it is handed one
// filled with 0. Should it make a picture of its own after all, that one is thrown away and the file read
// again into a blank picture of that size and format.
DecodedImage readIntoBlank(QImageReader& first, const OpenReading& open) {
    QSize size = first.size();
    size.setHeight(std::abs(size.height())); // top-down bitmaps report a negative height
    QImage::Format format = first.imageFormat();
    QImageReader* reader = &first;
    Reading again;
    for (int attempt = 0; attempt < 2; ++attempt) {
        QImage blank;
        if (!size.isEmpty() && format != QImage::Format_Invalid) {
            // The reader checks the limit only when it allocates itself.
            if (!WithinAllocationLimit(size, QImage::toPixelFormat(format).bitsPerPixel()))
                return failed(TooLargeText(size));
            blank = QImage(size, format);
            if (blank.isNull())
                return failed(TooLargeText(size));
            blank.fill(0);
        }
        const uchar* prepared = blank.constBits();
        if (!reader->read(&blank) || blank.isNull())
            return failed(reader->errorString());
        if (prepared && blank.constBits() == prepared)
            return {blank, {}, {}};
        size = blank.size();
        format = blank.format();
        again = open();
        if (!again.reader)
            return failed(again.refusal);
        again.reader->setAutoTransform(false);
        reader = again.reader.get();
    }
    return failed(UnreadableText);
}

// SVG content reaches the decoder as a dropped file, or on the clipboard under a raster type. It is drawn
// like a vector picture: without the resources it names, and only within the allocation limit.
DecodedImage drawDocument(QIODevice& device) {
    device.seek(0);
    const QByteArray svg = device.readAll();
    const QSize size = VectorPictureSize(svg);
    if (size.isEmpty())
        return failed(UnreadableText);
    if (!WithinAllocationLimit(size, 32))
        return failed(TooLargeText(size));
    DecodedImage result;
    result.image = RenderVectorPicture(svg, size);
    if (result.image.isNull())
        return failed(TooLargeText(size));
    return result;
}

DecodedImage decodeAs(QImageReader& reader, const QByteArray& format, const OpenReading& open,
                      const RowsDestination& destination) {
    if (format == "svg" || format == "svgz")
        return drawDocument(*reader.device());
    if (format == "bmp" || format == "dib")
        return readIntoBlank(reader, open);
    if (destination)
        return readIntoDestination(reader, destination);
    return readAsItComes(reader);
}

DecodedImage decode(const OpenReading& open, const RowsDestination& destination = {}) {
    applyAllocationLimit();
    Reading first = open();
    if (!first.reader)
        return failed(first.refusal);
    QImageReader& reader = *first.reader;
    reader.setAutoTransform(false);
    // Asked before reading: once the data has been read, the reader no longer names it.
    const QByteArray format = reader.format();
    DecodedImage result = decodeAs(reader, format, open, destination);
    result.format = format;
    return result;
}

} // namespace

bool WithinAllocationLimit(QSize size, int bitsPerPixel) {
    applyAllocationLimit();
    const qint64 limitMb = QImageReader::allocationLimit();
    if (limitMb <= 0)
        return true; // no limit
    if (size.width() <= 0 || size.height() <= 0)
        return true; // nothing to allocate
    const qint64 bytesPerLine = (qint64(size.width()) * bitsPerPixel + 31) / 32 * 4;
    return bytesPerLine * size.height() <= limitMb * 1024 * 1024;
}

QString TooLargeText(QSize size) {
    applyAllocationLimit();
    return FormatText("The picture is too large: %d x %d pixels need more than %d MB.", size.width(),
                      size.height(), QImageReader::allocationLimit());
}

DecodedImage DecodeImageFile(const QString& path) {
    return decode([&path] {
        Reading reading;
        auto file = std::make_unique<QFile>();
        reading.refusal = openPictureFile(path, *file);
        if (!reading.refusal.isEmpty())
            return reading;
        // Read from the device, the reader decides the format from the content alone, as it would
        // be told to for the path.
        reading.reader = std::make_unique<QImageReader>(file.get());
        reading.device = std::move(file);
        return reading;
    });
}

DecodedImage DecodeImageBytes(const QByteArray& bytes) {
    return DecodeImageBytes(bytes, {});
}

DecodedImage DecodeImageBytes(const QByteArray& bytes, const RowsDestination& destination) {
    return decode(
        [&bytes] {
            Reading reading;
            auto buffer = std::make_unique<QBuffer>();
            buffer->setData(bytes); // shares, no copy
            buffer->open(QIODevice::ReadOnly);
            reading.reader = std::make_unique<QImageReader>(buffer.get());
            reading.device = std::move(buffer);
            return reading;
        },
        destination);
}
