// A picture offered on the clipboard, taken the way the main window takes it: the form chosen from the
// offered type, the bitmap decoded with the BMP header test and converted to 32-bit rows, its alpha
// checked and the preview's picture made from it; or the vector form measured and rendered. Then the
// same bytes as a file dropped on the preview, which decodes every type, SVG included, as a raster, and
// converted as Convert and the upload command convert it. A picture that is taken has some size and is
// drawn and converted at it: whatever Qt cannot make on the way is refused, never passed on empty.
#include "image/AlphaCheck.h"
#include "image/CheckedImage.h"
#include "image/ClipboardPicture.h"
#include "image/Conversion.h"
#include "image/Decoder.h"
#include "image/Fitting.h"
#include "image/PictureCache.h"
#include "image/PixelFormat.h"
#include "image/VectorPicture.h"

#include "tests/fuzz/FuzzCheck.h"

#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

// Smaller than the program's default maximum size, so that an input costs little to draw; the drawing
// code does not depend on the size.
constexpr int PreviewSide = 64;

// The type that a program copying these bytes would offer them as. Bytes of no known type go as PNG:
// the decoder goes by the content, whatever the type says.
QString offeredType(const QByteArray& bytes) {
    static const struct {
        const char* magic;
        const char* mime;
    } types[] = {
        {"\x89PNG", "image/png"}, {"\xFF\xD8", "image/jpeg"}, {"BM", BmpMime}, {"GIF8", "image/gif"}};
    for (const auto& type : types)
        if (bytes.startsWith(type.magic))
            return QString::fromLatin1(type.mime);
    return QString::fromLatin1(bytes.contains("<svg") ? VectorPictureMime : "image/png");
}

// Whatever its size, a picture keeps a pixel a side.
QSize fittedSize(QSize size) {
    const FittedSize fitted = FitToMaxSize(size.width(), size.height(), PreviewSide);
    FUZZ_CHECK(fitted.width >= 1 && fitted.height >= 1);
    return {fitted.width, fitted.height};
}

void takeBitmap(const QMimeData& offer, const QString& mime) {
    ClipboardBitmap bitmap;
    // Damaged and oversized pictures are refused: that is their expected end.
    if (ReadClipboardBitmap(offer, mime, bitmap).IsError())
        return;
    // The main window copies the rows as one block: blue, green, red, alpha, no gap between rows.
    QImage& rows = bitmap.rows;
    FUZZ_CHECK(rows.format() == QImage::Format_ARGB32);
    FUZZ_CHECK(rows.bytesPerLine() == qsizetype{rows.width()} * 4);
    (void)CheckAlphaBytes(std::span(rows.bits(), static_cast<std::size_t>(rows.sizeInBytes())),
                          bitmap.forceOpaque);
    const QSize target = fittedSize(rows.size());
    FUZZ_CHECK(PrepareForDrawing(rows, target, target != rows.size()).size() == target);
}

void takeVector(const QByteArray& svg) {
    const QSize size = VectorPictureSize(svg);
    if (size.isEmpty())
        return; // the main window refuses a document without a size
    (void)RenderVectorPicture(svg, fittedSize(size));
}

void takeDroppedFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
    file.close();
    const DecodedImage decoded = DecodeImageFile(path);
    if (decoded.image.isNull())
        return; // refused like a damaged file
    const std::uint32_t pixelFormat = PixelFormatOfDecoded(decoded.image);
    const QSize target = fittedSize(decoded.image.size());
    const bool scaled = target != decoded.image.size();
    // The preview refuses a picture it cannot draw.
    const QImage drawable = PrepareForDrawing(decoded.image, target, scaled);
    if (CheckMadePicture(drawable, decoded.image.size()).IsError())
        return;
    FUZZ_CHECK(drawable.size() == target);
    for (const char* mime : {"image/png", "image/jpeg"}) {
        QImage converted;
        if (ConversionPicture(decoded.image, pixelFormat, target, QString::fromLatin1(mime), scaled,
                              converted)
                .IsError())
            continue; // refused as too large, which Convert reports
        FUZZ_CHECK(converted.size() == target && converted.depth() == 32);
    }
}

QTemporaryDir* dropFolder = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    (void)argc;
    // Damaged pictures are expected here, and the decoders' complaints about each would only slow the
    // run; a fatal message still ends it.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Qt's image plugins need an application; the offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int qtArgc = 1;
    static char* qtArgv[] = {(*argv)[0], nullptr};
    static QGuiApplication* app = new QGuiApplication(qtArgc, qtArgv);
    dropFolder = new QTemporaryDir;
    FUZZ_CHECK(dropFolder->isValid());
    // Gone before the leak check at exit, which runs after this: fontconfig, loaded by the first text
    // drawn, holds part of its configuration where the check sees no pointer to it, and frees it only
    // when Qt lets go of it.
    std::atexit([] {
        delete dropFolder;
        delete app;
        app = nullptr;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QMimeData offer;
    offer.setData(offeredType(bytes), bytes);
    const ClipboardChoice choice = ChooseClipboardForm(offer.formats());
    switch (choice.form) {
    case ClipboardForm::Bitmap:
        takeBitmap(offer, choice.mime);
        break;
    case ClipboardForm::Vector:
        takeVector(offer.data(choice.mime));
        break;
    case ClipboardForm::None:
        break;
    }
    takeDroppedFile(dropFolder->filePath(QStringLiteral("dropped")), bytes);
    return 0;
}
