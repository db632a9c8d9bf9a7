// A picture offered on the clipboard, taken the way the main window takes it: the form chosen from the
// offered type, the bitmap decoded with the BMP header test and converted to 32-bit rows, its alpha
// checked and the preview's picture made from it; or the vector form measured and rendered. Then the
// same bytes as a file dropped on the preview, which decodes every type, SVG included, as a raster.
#include "image/AlphaCheck.h"
#include "image/ClipboardPicture.h"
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
    const FittedSize fitted = FitToMaxSize(rows.width(), rows.height(), PreviewSide);
    (void)PrepareForDrawing(rows, QSize(fitted.width, fitted.height), fitted.scaled);
}

void takeVector(const QByteArray& svg) {
    const QSize size = VectorPictureSize(svg);
    if (size.isEmpty())
        return; // the main window refuses a document without a size
    const FittedSize fitted = FitToMaxSize(size.width(), size.height(), PreviewSide);
    (void)RenderVectorPicture(svg, QSize(fitted.width, fitted.height));
}

void takeDroppedFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
    file.close();
    const DecodedImage decoded = DecodeImageFile(path);
    if (decoded.image.isNull())
        return; // refused like a damaged file
    (void)PixelFormatOf(decoded.image.format());
    const FittedSize fitted = FitToMaxSize(decoded.image.width(), decoded.image.height(), PreviewSide);
    (void)PrepareForDrawing(decoded.image, QSize(fitted.width, fitted.height), fitted.scaled);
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
