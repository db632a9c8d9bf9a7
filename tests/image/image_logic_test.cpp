// The rules of picture handling that need no window: fitting, the alpha test, the status text, the
// format codes, the choice of clipboard form, decoding limits, the encoder lookup and the memory given
// back while idle.
#include "image/AlphaCheck.h"
#include "image/ClipboardPicture.h"
#include "image/Decoder.h"
#include "image/Encoder.h"
#include "image/Fitting.h"
#include "image/Panning.h"
#include "image/PictureMemory.h"
#include "image/PixelFormat.h"
#include "image/StatusText.h"
#include "resources/pixmaps/RawPictures.h"
#include "tests/image/ImageFixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <span>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace image_fixtures;

// ---- Fitting ----

struct FitCase {
    // The picture's size and the limit handed to FitToMaxSize. The limit may be zero or negative,
    // as the last rows of the table show.
    int width, height, maxSize;
    int fittedWidth, fittedHeight;
    // True in the table exactly where the fitted size differs from the given one: 1 x 1 at 0 stays
    // 1 x 1 and is not scaled, while 640 x 480 at 0 becomes 1 x 1 and is.
    bool scaled;
};

// Printed by its fields: the bytes of the struct include padding that was never written.
void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.width << " x " << c.height << " at " << c.maxSize;
}

class FitToMaxSizeTest : public testing::TestWithParam<FitCase> {};

// The expected sizes are written out rather than computed here, because a formula in the test
// could round differently from the function and hide a change of one pixel.
TEST_P(FitToMaxSizeTest, KeepsTheSinglePrecisionResults) {
    const FitCase& c = GetParam();
    const FittedSize fitted = FitToMaxSize(c.width, c.height, c.maxSize);
    EXPECT_EQ(fitted.width, c.fittedWidth);
    EXPECT_EQ(fitted.height, c.fittedHeight);
    EXPECT_EQ(fitted.scaled, c.scaled);
}

// Some rows pin a result one below the exact quotient: 2000 x 1500 at 1000 expects a height of
// 749, though 1500 * 1000 / 2000 is 750, and 1920 x 1080 at 800 expects 449, not 450. Turned on
// its side, 1500 x 2000 does expect 750. Rewriting the arithmetic in integers or doubles would
// therefore break the table even though the new numbers look better.
INSTANTIATE_TEST_SUITE_P(
    Table, FitToMaxSizeTest,
    testing::Values(FitCase{2000, 1500, 1000, 1000, 749, true}, FitCase{1500, 2000, 1000, 750, 1000, true},
                    FitCase{1000, 1000, 1000, 1000, 1000, false}, FitCase{1001, 1000, 1000, 1000, 999, true},
                    FitCase{1000, 1001, 1000, 999, 1000, true}, FitCase{1920, 1080, 800, 800, 449, true},
                    FitCase{1200, 1200, 500, 500, 500, true}, FitCase{0, 0, 500, 0, 0, false},
                    // Thin pictures keep a pixel on their short side, and every picture has some size
                    // with no maximum at all.
                    FitCase{3, 1, 2, 2, 1, true}, FitCase{1, 501, 500, 1, 500, true},
                    FitCase{2, 2000, 500, 1, 500, true}, FitCase{1000, 1, 500, 500, 1, true},
                    FitCase{640, 480, 0, 1, 1, true}, FitCase{1, 1, 0, 1, 1, false},
                    FitCase{2000, 1500, -300, 1, 1, true}));

// ---- Alpha ----

std::vector<std::uint8_t> pixelsWithAlpha(std::initializer_list<std::uint8_t> alphas) {
    // Four bytes a pixel with the alpha last, so {0, 128} gives 8 bytes with alphas at offsets 3
    // and 7. The colour bytes 128, 64 and 32 are neither 0 nor 255, so a check that read one of
    // them as alpha would report transparency where a case expects none.
    std::vector<std::uint8_t> bytes;
    for (const std::uint8_t alpha : alphas)
        bytes.insert(bytes.end(), {128, 64, 32, alpha});
    return bytes;
}

// count opaque pixels, with one whose alpha is the given one.
std::vector<std::uint8_t> manyPixelsWithAlphaAt(std::size_t count, std::size_t at, std::uint8_t alpha) {
    // The index must be below the count, since nothing checks it. For pixel 8999 of 9000 the
    // changed byte is 8999 * 4 + 3 = 35999, the very last of 36000, which a scan that stops early
    // would miss.
    std::vector<std::uint8_t> bytes(count * 4, 255);
    bytes[at * 4 + 3] = alpha;
    return bytes;
}

// Three bytes are one short of a pixel, so the length stops being a multiple of four. The vector
// is taken by value and the longer copy is returned.
std::vector<std::uint8_t> withTail(std::vector<std::uint8_t> bytes, std::uint8_t value) {
    bytes.insert(bytes.end(), {value, value, value});
    return bytes;
}

// One call of CheckAlphaBytes: the pixels and the flag go in, the format code is what must come
// back, and the name labels a failure.
struct AlphaCase {
    const char* name;
    std::vector<std::uint8_t> pixels;
    bool forceOpaque;
    std::uint32_t format;
};

TEST(CheckAlphaBytes, OnlyPartialTransparencyCountsAsAlpha) {
    // Alphas of 0 and 255 together still give the RGB code; a single alpha strictly between them,
    // even 1 or 254, is enough for ARGB. The pictures of 9000 pixels place that one alpha at the
    // end or in the middle, so a scan working in blocks is tried away from its first block too.
    const std::vector<AlphaCase> cases = {
        {"all 0", pixelsWithAlpha({0, 0, 0}), false, PixelFormat32bppRGB},
        {"all 255", pixelsWithAlpha({255, 255}), false, PixelFormat32bppRGB},
        {"0 and 255 only", pixelsWithAlpha({0, 255, 0, 255}), false, PixelFormat32bppRGB},
        {"one pixel at 128", pixelsWithAlpha({0, 0, 128, 0}), false, PixelFormat32bppARGB},
        {"one pixel at 1", pixelsWithAlpha({255, 1}), false, PixelFormat32bppARGB},
        {"forced opaque", pixelsWithAlpha({0, 128, 7}), true, PixelFormat32bppRGB},
        {"colour bytes are not alpha", {128, 128, 128, 255, 1, 2, 3, 0}, false, PixelFormat32bppRGB},
        {"one pixel at 128 far into the picture", manyPixelsWithAlphaAt(9000, 8999, 128), false,
         PixelFormat32bppARGB},
        {"one pixel at 254 in the middle", manyPixelsWithAlphaAt(9000, 4500, 254), false,
         PixelFormat32bppARGB},
        {"bytes after the last whole pixel are not alpha", withTail(manyPixelsWithAlphaAt(9000, 0, 0), 128),
         false, PixelFormat32bppRGB},
    };
    // Copied for each round, because CheckAlphaBytes may write into the pixels and the table is
    // const.
    for (AlphaCase c : cases) {
        // Forcing sets every alpha byte to 255 and leaves the colour bytes; otherwise nothing changes.
        std::vector<std::uint8_t> expected = c.pixels;
        // Worked out from the untouched pixels before the call. Alphas 0, 128 and 7 all become 255
        // when forced, and the expected code is RGB although 128 and 7 would otherwise count as
        // partial transparency.
        if (c.forceOpaque) {
            for (std::size_t i = 3; i < expected.size(); i += 4)
                expected[i] = 255;
        }
        // This call has to come before the comparison below, which looks at what it left in the
        // pixels.
        EXPECT_EQ(CheckAlphaBytes(c.pixels, c.forceOpaque), c.format) << c.name;
        EXPECT_EQ(c.pixels, expected) << c.name;
    }
}

// ---- Status line ----

TEST(StatusLineText, SizeAndKilobytes) {
    struct Case {
        int width, height;
        std::uint64_t fileSize;
        const char* text;
    };
    // A kilobyte is 1024 bytes, shown to one decimal: 12345 / 1024 = 12.056 gives 12.1, and 51 /
    // 1024 = 0.0498 gives 0.0. The number follows three spaces and is padded on the left to six
    // characters, so 12.1 has five spaces before it and 1024.0 has three; a longer one such as
    // 120563.3 simply runs on. A file size of 0 leaves the kilobytes out altogether.
    const Case cases[] = {
        {640, 480, 0, "Size 640 x 480"},
        {640, 480, 12345, "Size 640 x 480     12.1 Kb"},
        {1024, 768, 1048576, "Size 1024 x 768   1024.0 Kb"},
        {640, 480, 51, "Size 640 x 480      0.0 Kb"},
        {0, 0, 0, "Size 0 x 0"},
        {100, 100, 123456789, "Size 100 x 100   120563.3 Kb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusLineText(c.width, c.height, c.fileSize), QString::fromLatin1(c.text)) << c.text;
}

// ---- Pixel formats ----

TEST(PixelFormatOf, MapsDecodedFormatsOntoTheCodes) {
    // Several decoded formats share a code: straight and premultiplied ARGB are not told apart,
    // and an invalid format falls back to the 32-bit code without alpha instead of failing.
    const std::pair<QImage::Format, std::uint32_t> cases[] = {
        {QImage::Format_ARGB32, PixelFormat32bppARGB},
        {QImage::Format_ARGB32_Premultiplied, PixelFormat32bppARGB},
        {QImage::Format_RGB32, PixelFormat32bppRGB},
        {QImage::Format_Indexed8, PixelFormat8bppIndexed},
        {QImage::Format_Mono, PixelFormat1bppIndexed},
        {QImage::Format_Grayscale16, PixelFormat16bppGrayScale},
        {QImage::Format_RGB888, PixelFormat24bppRGB},
        {QImage::Format_RGBA64, PixelFormat64bppARGB},
        {QImage::Format_Invalid, PixelFormat32bppRGB},
    };
    for (const auto& [format, code] : cases)
        EXPECT_EQ(PixelFormatOf(format), code) << format;
    EXPECT_FALSE(HasAlpha(PixelFormat64bppARGB)); // only the one 32-bit code counts as alpha
}

// ---- Clipboard forms ----

TEST(ChooseClipboardForm, BitmapFirstThenVector) {
    // What the decoders are taken to support in this test. It is passed in, so the result does not
    // depend on the image plugins installed on the machine.
    const QList<QByteArray> decodable = {"image/bmp", "image/gif", "image/jpeg", "image/png",
                                         "image/svg+xml"};
    struct Case {
        QStringList offered;
        ClipboardForm form;
        const char* mime;
    };
    // PNG wins wherever it stands in the offer, then BMP, then another decodable raster type such
    // as GIF. SVG is taken only when no raster type is offered, even if it is listed first. A type
    // that is absent from the decodable list, like image/x-unknown, counts as no picture, and the
    // mime is then empty.
    const Case cases[] = {
        {{"image/png", "image/bmp"}, ClipboardForm::Bitmap, "image/png"},
        {{"image/jpeg", "image/bmp", "image/png"}, ClipboardForm::Bitmap, "image/png"},
        {{"image/jpeg", "image/bmp"}, ClipboardForm::Bitmap, "image/bmp"},
        {{"TARGETS", "image/gif", "image/jpeg"}, ClipboardForm::Bitmap, "image/gif"},
        {{"image/svg+xml", "image/png"}, ClipboardForm::Bitmap, "image/png"},
        {{"text/plain", "image/svg+xml"}, ClipboardForm::Vector, "image/svg+xml"},
        {{"text/plain", "UTF8_STRING"}, ClipboardForm::None, ""},
        {{"text/uri-list", "x-special/gnome-copied-files"}, ClipboardForm::None, ""},
        {{"image/x-unknown"}, ClipboardForm::None, ""},
        {{}, ClipboardForm::None, ""},
    };
    for (const Case& c : cases) {
        const ClipboardChoice choice = ChooseClipboardForm(c.offered, decodable);
        EXPECT_EQ(choice.form, c.form) << c.offered.join(',').toStdString();
        EXPECT_EQ(choice.mime, QString::fromLatin1(c.mime)) << c.offered.join(',').toStdString();
    }
}

TEST(IsOpaqueBitfieldsBmp, ReadsBitCountAndCompression) {
    QImage translucent(4, 3, QImage::Format_ARGB32);
    translucent.fill(qRgba(10, 20, 30, 128));
    // This call and the next differ only in their third argument, 3 against 0, so nothing else in
    // the file can account for the different answers.
    EXPECT_TRUE(IsOpaqueBitfieldsBmp(bmp32(2, 2, 3, 7)));
    EXPECT_FALSE(IsOpaqueBitfieldsBmp(bmp32(2, 2, 0, 7)));
    // What Qt and GTK programs put on the clipboard besides PNG: 24-bit BI_RGB.
    EXPECT_FALSE(IsOpaqueBitfieldsBmp(encode(translucent, "bmp")));
    // In a BMP file the bit count lies at offset 28 and the four-byte compression field at 30, so
    // 32 bytes end halfway through the latter. A truncated header must give false, not a read past
    // the end.
    EXPECT_FALSE(IsOpaqueBitfieldsBmp(bmp32(2, 2, 3, 7).left(32)));
    // Long enough for both headers, but without the BM signature that a bitmap starts with.
    EXPECT_FALSE(IsOpaqueBitfieldsBmp(QByteArray(64, 'x')));
}

TEST(ReadClipboardBitmap, GivesBlueGreenRedAlphaRowsTopFirst) {
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(qRgba(10, 20, 30, 128));
    // A corner pixel with four different values that also differs from the rest: swapped channels,
    // or rows delivered bottom first, would change the first bytes compared below.
    picture.setPixel(0, 0, qRgba(1, 2, 3, 4));
    QMimeData data;
    data.setData("image/png", encode(picture, "png"));
    data.setData("image/bmp", encode(picture, "bmp"));

    ClipboardBitmap bitmap;
    // Both forms are on offer, and the mime passed here selects the PNG.
    ASSERT_FALSE(ReadClipboardBitmap(data, "image/png", bitmap).IsError());
    EXPECT_FALSE(bitmap.forceOpaque);
    ASSERT_EQ(bitmap.rows.size(), QSize(3, 2));
    // Three pixels of four bytes with no padding at the end of the row. The check below reads raw
    // bytes, so size and stride are asserted first.
    ASSERT_EQ(bitmap.rows.bytesPerLine(), 3 * 4);
    const uchar* bytes = bitmap.rows.constBits();
    // The first two pixels of the top row: qRgba(1, 2, 3, 4) is stored as 3, 2, 1, 4, and
    // qRgba(10, 20, 30, 128) as 30, 20, 10, 128.
    EXPECT_EQ(std::vector<int>(bytes, bytes + 8), (std::vector<int>{3, 2, 1, 4, 30, 20, 10, 128}));
}

// With memory of the caller's for the rows, pictures that decode to 32-bit rows land in it; the rows of
// pictures without alpha from readers that fill it count as opaque without a scan.
TEST(ReadClipboardBitmap, DecodesIntoTheCallersMemory) {
    QImage opaque(5, 3, QImage::Format_RGB32);
    opaque.fill(qRgb(10, 20, 30));
    QImage allAlpha255(5, 3, QImage::Format_ARGB32);
    allAlpha255.fill(qRgba(10, 20, 30, 255));
    QImage palette = opaque.convertToFormat(QImage::Format_Indexed8);
    struct Case {
        const char* name;
        const char* mime;
        QByteArray data;
        // Whether the finished rows must start at the address the destination returned.
        bool inPlace;
        // The flag means known to be opaque without looking at the pixels. A PNG that has an alpha
        // channel expects false here even though its alphas are all 255.
        bool opaque;
    };
    // The two flags vary independently: a palette PNG is known to be opaque but its rows live
    // elsewhere, and a PNG with alpha lands in the memory without being called opaque.
    const Case cases[] = {
        {"PNG without alpha", "image/png", encode(opaque, "png"), true, true},
        {"PNG with alpha that is all 255", "image/png", encode(allAlpha255, "png"), true, false},
        {"palette PNG", "image/png", encode(palette, "png"), false, true},
        {"32-bit bitmap", "image/bmp", bmp32(5, 3, 0, 255), false, false},
    };
    for (const Case& c : cases) {
        // Declared before the bitmap and so destroyed after it, because the bitmap's rows may
        // point into this memory.
        std::vector<uchar> memory;
        // Sized on demand for rows of four bytes a pixel, 5 * 4 * 3 = 60 bytes here. The 0xA5
        // filling makes pixels that the reader leaves unwritten differ from the expected colour.
        // The pointer holds until the vector is assigned again.
        const RowsDestination destination = [&memory](QSize size, QImage::Format) {
            memory.assign(std::size_t(size.width()) * 4 * std::size_t(size.height()), 0xA5);
            return memory.data();
        };
        QMimeData data;
        data.setData(c.mime, c.data);
        ClipboardBitmap bitmap;
        ASSERT_FALSE(ReadClipboardBitmap(data, c.mime, bitmap, destination).IsError()) << c.name;
        // Comparing addresses shows whether the rows were decoded in place; equal contents would
        // not, as a copy has them too.
        EXPECT_EQ(bitmap.rows.constBits() == memory.data(), c.inPlace) << c.name;
        EXPECT_EQ(bitmap.opaque, c.opaque) << c.name;
        ASSERT_EQ(bitmap.rows.format(), QImage::Format_ARGB32) << c.name;
        ASSERT_EQ(bitmap.rows.size(), QSize(5, 3)) << c.name;
        // Compared as text, not as pointers. The bitmap case is left out because its colours come
        // from the fixture and not from the pictures filled above.
        if (c.mime == QLatin1String("image/png")) {
            // Bytes 56 to 59 are the last pixel: (2 * 5 + 4) * 4 = 56. Being last, it shows that
            // decoding reached the end of the memory.
            const uchar* bytes = bitmap.rows.constBits();
            EXPECT_EQ(std::vector<int>(bytes + 56, bytes + 60), (std::vector<int>{30, 20, 10, 255}))
                << c.name;
        }
    }
}

TEST(ReadClipboardBitmap, BitfieldsBmpOnOfferForcesOpaque) {
    QMimeData data;
    data.setData("image/bmp", bmp32(2, 2, 3, 7));
    ClipboardBitmap bitmap;
    ASSERT_FALSE(ReadClipboardBitmap(data, "image/bmp", bitmap).IsError());
    EXPECT_TRUE(bitmap.forceOpaque);
    // Only the colours are compared: forceOpaque is reported beside the rows, and this test makes
    // no demand on the alpha they hold.
    EXPECT_EQ(bitmap.rows.pixel(1, 1) & 0xFFFFFF, qRgb(50, 100, 200) & 0xFFFFFF);
}

TEST(Decoder, RefusesPicturesThatDeclareAnEnormousSize) {
    // At four bytes a pixel this size would take 40 GB, and the 60000 x 60000 one below 14.4 GB.
    // Both ways in, the plain decoder and the clipboard reader, have to refuse and leave a null
    // image behind.
    const DecodedImage bomb = DecodeImageBytes(pngDeclaring(100000, 100000));
    EXPECT_TRUE(bomb.image.isNull());
    EXPECT_FALSE(bomb.errorText.isEmpty());

    QMimeData data;
    data.setData("image/png", pngDeclaring(60000, 60000));
    ClipboardBitmap bitmap;
    const CError error = ReadClipboardBitmap(data, "image/png", bitmap);
    EXPECT_TRUE(error.IsError());
    EXPECT_TRUE(bitmap.rows.isNull());
}

// Its 8-bit rows decode within the allocation limit; a 32-bit row would hold more bits than Qt counts.
TEST(ReadClipboardBitmap, RefusesAPictureWhoseRowsCannotBeMade) {
    // A row of 67118336 pixels at 32 bits is 2147786752 bits, just over the 2147483647 that a
    // signed 32-bit int holds. At 8 bits a pixel the two rows take only about 128 MB, so the
    // refusal has to come when the 32-bit rows are made. The message is compared word for word.
    QMimeData data;
    data.setData(BmpMime, wideRle8Bmp());
    ClipboardBitmap bitmap;
    const CError error = ReadClipboardBitmap(data, BmpMime, bitmap);
    EXPECT_TRUE(error.IsError());
    EXPECT_EQ(error.GetText(), "The picture is too large: 67118336 x 2 pixels need more than 512 MB.");
    EXPECT_TRUE(bitmap.rows.isNull());
}

TEST(Decoder, AdmitsAnEightKScreenshot) {
    // The other side of the limit: 7680 * 4320 * 4 is 132710400 bytes, about 127 MB, and must
    // still decode. Lowering the decoder's limit below that breaks this test.
    QImage screen(7680, 4320, QImage::Format_RGB32);
    screen.fill(qRgb(20, 40, 60));
    QImageWriter::supportedImageFormats(); // load the plugins before timing-sensitive work
    const DecodedImage decoded = DecodeImageBytes(encode(screen, "png"));
    ASSERT_FALSE(decoded.image.isNull()) << decoded.errorText.toStdString();
    EXPECT_EQ(decoded.image.size(), QSize(7680, 4320));
}

// Leaves freed blocks of the sizes a 64 x 64 picture takes at 8 and 32 bits a pixel full of the pattern,
// so that pixels a decoder does not write show it.
void dirtyHeap(unsigned char pattern) {
    // A compiler may drop a memset on memory that is freed straight afterwards. It cannot see
    // through a volatile pointer which function is called, so the write stays.
    static void* (*volatile const fill)(void*, int, std::size_t) = std::memset; // not optimised away
    // The blocks are held until all are filled. Freeing each one inside the loop could hand the
    // same block out again and leave just one dirty.
    std::vector<void*> blocks;
    for (const std::size_t size : {std::size_t(64 * 64), std::size_t(64 * 64 * 4)})
        for (int i = 0; i < 32; ++i)
            blocks.push_back(fill(std::malloc(size), pattern, size));
    for (void* block : blocks)
        std::free(block);
}

// Bitmaps that claim 64 x 64 pixels and hold fewer: RLE data that stops or jumps, rows cut short. What
// they do not hold must come out the same every time, whatever the memory held before.
TEST(Decoder, BitmapPixelsThatTheFileDoesNotHoldHaveOneColour) {
    // A pixel to look at, with y counted from the top, and the colour it must have.
    struct Probe {
        QPoint at;
        QRgb colour;
    };
    struct Case {
        const char* name;
        QByteArray file;
        std::vector<Probe> probes;
    };
    // The palette constants are combined with a full alpha because pixel() returns the alpha as
    // well.
    constexpr QRgb First = FirstPaletteColour | 0xFF000000;
    constexpr QRgb Second = SecondPaletteColour | 0xFF000000;
    // Its rows are stored top first, so cutting the file short loses the lower part of the
    // picture. The indexed bitmaps are stored bottom first and lose the upper part.
    const QByteArray topDown32 = bmp32(64, 64, 0, 255);
    // The bytes 04 01 are a run of four pixels of index 1, so x 0 to 3 of the bottom row, y 63,
    // get the second colour. In the jumping case 00 02 0A 0A moves ten right and ten up from x 2,
    // which puts the next run at x 12, y 53. Three whole 8-bit rows fill y 63 to 61. Pixels never
    // reached take palette entry 0, and opaque black in the 32-bit file, where the data ends after
    // y 2.
    const Case cases[] = {
        {"RLE8 that ends after one run",
         indexedBmp(64, 64, 8, 1, QByteArray("\x04\x01\x00\x00", 4)),
         {{{0, 63}, Second}, {{3, 63}, Second}, {{4, 63}, First}, {{0, 0}, First}, {{40, 30}, First}}},
        {"RLE4 that ends after one run",
         indexedBmp(64, 64, 4, 2, QByteArray("\x04\x11\x00\x00", 4)),
         {{{3, 63}, Second}, {{4, 63}, First}, {{0, 0}, First}}},
        {"RLE8 that jumps and ends early",
         indexedBmp(64, 64, 8, 1, QByteArray("\x02\x01\x00\x02\x0A\x0A\x02\x01\x00\x01", 10)),
         {{{1, 63}, Second}, {{2, 63}, First}, {{12, 53}, Second}, {{11, 53}, First}, {{0, 0}, First}}},
        {"8-bit rows cut short",
         indexedBmp(64, 64, 8, 0, QByteArray(64 * 3, '\x01')),
         {{{0, 61}, Second}, {{63, 63}, Second}, {{0, 60}, First}, {{0, 0}, First}}},
        {"32-bit rows cut short",
         topDown32.left(14 + 40 + 64 * 4 * 3),
         {{{0, 2}, qRgb(50, 100, 200)}, {{0, 3}, qRgb(0, 0, 0)}, {{63, 63}, qRgb(0, 0, 0)}}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("cut.bmp"));
        QFile file(path);
        // One path serves all cases, so the file is truncated: the remains of a longer earlier
        // case would supply pixels that this one must lack.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.file);
        // Closing flushes the data before the decoder opens the same path.
        file.close();
        // The two patterns differ in every bit. An unwritten byte that happened to match the
        // expected colour after one of them cannot match after the other.
        for (const unsigned char pattern : {0xA5, 0x5A}) {
            dirtyHeap(pattern);
            const DecodedImage dropped = DecodeImageFile(path);
            // Dirtied a second time because the decode above may have used up or overwritten the
            // blocks freed before it.
            dirtyHeap(pattern);
            QMimeData data;
            data.setData(BmpMime, c.file);
            ClipboardBitmap copied;
            const CError error = ReadClipboardBitmap(data, BmpMime, copied);
            ASSERT_FALSE(dropped.image.isNull()) << c.name << ": " << dropped.errorText.toStdString();
            ASSERT_FALSE(error.IsError()) << c.name << ": " << error.GetText().toStdString();
            QImage droppedRows = dropped.image;
            // Converts its argument in place, so that the dropped file is probed in the same row
            // format as the clipboard picture.
            ASSERT_FALSE(ToBgraRows(droppedRows).IsError()) << c.name;
            for (const Probe& probe : c.probes) {
                // The pattern is cast to int so that it prints as 165 or 90 and not as a
                // character.
                const auto where = ::testing::Message() << c.name << " at " << probe.at.x() << ","
                                                        << probe.at.y() << " after " << int(pattern);
                EXPECT_EQ(droppedRows.pixel(probe.at), probe.colour) << "dropped file, " << where;
                EXPECT_EQ(copied.rows.pixel(probe.at), probe.colour) << "clipboard, " << where;
            }
        }
    }
}

// ---- Encoders ----

TEST(FindEncoder, ExactMimeLookupWithItsMessages) {
    // Taken from the running Qt, so the cases that find an encoder need its PNG and JPEG writers.
    const QList<QByteArray> installed = QImageWriter::supportedMimeTypes();
    struct Case {
        QList<QByteArray> installed;
        const char* mime;
        const char* message; // empty when found
        const char* format;
    };
    // The lookup respects case, and image/jpg is not accepted as a spelling of image/jpeg. The
    // format found need not equal the end of the mime: image/jpeg gives jpg. An empty list has a
    // message of its own, even for a type that would otherwise be found.
    const Case cases[] = {
        {installed, "image/png", "", "png"},
        {installed, "image/jpeg", "", "jpg"},
        {installed, "image/PNG", "Codec is apsent.", ""},
        {installed, "image/jpg", "Codec is apsent.", ""},
        {{}, "image/png", "Codecs are not installed.", ""},
    };
    for (const Case& c : cases) {
        QByteArray format;
        const CError error = FindEncoder(c.installed, QString::fromLatin1(c.mime), format);
        EXPECT_EQ(error.IsError(), *c.message != '\0') << c.mime;
        EXPECT_EQ(error.GetText(), QString::fromLatin1(c.message)) << c.mime;
        // On failure the format, fresh for each case, must still be empty.
        EXPECT_EQ(format, QByteArray(c.format)) << c.mime;
    }
}

// ---- Built-in pictures ----

TEST(RawPictures, TileAndBadgeAsStored) {
    const res::RawPicture grid = res::FindRawPicture("PNG_GRID", res::IDR_RAW_PICTURE);
    const res::RawPicture badge = res::FindRawPicture("PNG_DRAG", res::IDR_RAW_PICTURE);
    // Four bytes a pixel: 96 * 96 * 4 = 36864 and 160 * 70 * 4 = 44800. These are assertions
    // because the lambda below indexes the bytes without checking them.
    ASSERT_EQ(grid.bytes.size(), 36864u);
    ASSERT_EQ(badge.bytes.size(), 44800u);
    EXPECT_EQ(QSize(grid.width, grid.height), QSize(96, 96));
    EXPECT_EQ(QSize(badge.width, badge.height), QSize(160, 70));
    // The right name under another resource type finds nothing, which shows as empty bytes.
    EXPECT_TRUE(res::FindRawPicture("PNG_GRID", 149).bytes.empty());

    // Rows run from the top without padding, so pixel (12, 0) of the tile starts at byte 48 and
    // (0, 12) at 12 * 96 * 4 = 4608.
    auto pixel = [](const res::RawPicture& picture, int x, int y) {
        const std::uint8_t* p = picture.bytes.data() + (y * picture.width + x) * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]}; // blue, green, red, alpha
    };
    // Squares are 12 pixels wide, light where column plus row is even. Pixel (84, 0) lies in
    // square 7 of row 0 and is dark; (95, 95) lies in square 7 of row 7 and is light.
    const std::vector<int> light = {206, 206, 206, 255}, dark = {158, 158, 158, 255};
    EXPECT_EQ(pixel(grid, 0, 0), light);
    EXPECT_EQ(pixel(grid, 12, 0), dark);
    EXPECT_EQ(pixel(grid, 0, 12), dark);
    EXPECT_EQ(pixel(grid, 12, 12), light);
    EXPECT_EQ(pixel(grid, 95, 95), light); // 8 squares a side: the tile repeats without a seam
    EXPECT_EQ(pixel(grid, 84, 0), dark);

    EXPECT_EQ(pixel(badge, 0, 0)[3], 0); // a transparent margin
    const std::vector<int> panel = pixel(badge, 10, 10);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(panel[channel], 243, 1);
    EXPECT_NEAR(panel[3], 234, 1);
    // Counts the columns on row 35 whose blue byte is below 100. The panel itself is near 243, so
    // only dark marks add up.
    int darkText = 0;
    for (int x = 10; x < 150; ++x)
        darkText += pixel(badge, x, 35)[0] < 100;
    EXPECT_GT(darkText, 10); // the middle line of text
}

// ---- Panning ----

TEST(PanGrabArea, CoversThePictureAtItsSourceSize) {
    // The preview starts at (11, 47), away from the origin, so an area that lost the offset would
    // fail.
    const QRect preview(11, 47, 410, 200);
    // Smaller than the preview both ways, so there is nothing to pan and no area to grab.
    // Exceeding it in one direction is enough: 100 x 300 gives 100 wide and 300 cut to the
    // preview's 200.
    EXPECT_TRUE(PanGrabArea(preview, 100, 100).isEmpty());
    EXPECT_EQ(PanGrabArea(preview, 100, 300), QRect(11, 47, 100, 200));
    EXPECT_EQ(PanGrabArea(preview, 600, 50), QRect(11, 47, 410, 50));
    EXPECT_EQ(PanGrabArea(preview, 600, 300), preview);
    EXPECT_EQ(PanGrabArea(preview, 410, 100), QRect(11, 47, 410, 100)); // as wide: not narrower
}

TEST(ClampPanOffset, StaysBetweenZeroAndTheHiddenExtent) {
    // Picture 1000 wide in a preview 410 wide: at most 1000 - (410 - 18) = 608.
    EXPECT_EQ(ClampPanOffset(-5, 1000, 410), 0);
    EXPECT_EQ(ClampPanOffset(300, 1000, 410), 300);
    EXPECT_EQ(ClampPanOffset(5000, 1000, 410), 608);
    // The hidden extent is negative here, 300 - (410 - 18) = -92. The lower bound of 0 has to win
    // over it, or the picture would shift.
    EXPECT_EQ(ClampPanOffset(50, 300, 410), 0); // a picture that fits never moves
}

// ---- Memory given back while idle ----

// A buffer of whole pages whose first bytes hold a picture and the rest zeros, as the window keeps it
// after a small picture replaced a large one. Giving the spare back must keep every byte as it was and
// release the pages that only zeros fill, not the one the picture ends in.
TEST(PictureMemory, SparePagesGoBackAndEveryByteStays) {
    struct Case {
        const char* name;
        std::size_t pictureBytes;
        std::size_t spareBytes;
        std::size_t releasedPages; // the pages wholly within the spare
    };
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // In the first case the spare runs from 100 bytes into page 3 to 150 bytes into page 15, so
    // pages 4 to 14 lie wholly inside: 11. In the last it starts 10 bytes into page 1 and stops 10
    // bytes before that page ends, so nothing can go.
    const Case cases[] = {
        {"picture ends inside a page", 3 * page + 100, 12 * page + 50, 11},
        {"picture ends on a page boundary", 4 * page, 8 * page, 8},
        {"spare within the picture's last page", page + 10, page - 20, 0},
    };
    for (const Case& c : cases) {
        const std::size_t length = c.pictureBytes + c.spareBytes;
        // Rounded up to whole pages, since aligned_alloc wants a multiple of the alignment and
        // mincore reports page by page.
        const std::size_t pages = (length + page - 1) / page;
        // Memory from aligned_alloc must go back through free, hence the deleter. The page
        // alignment is what mincore requires of its address.
        const std::unique_ptr<std::uint8_t, decltype(&std::free)> buffer(
            static_cast<std::uint8_t*>(std::aligned_alloc(page, pages * page)), &std::free);
        ASSERT_TRUE(buffer) << c.name;
        std::memset(buffer.get(), 0xA5, c.pictureBytes);
        // Zeros are written to the end of the last page, beyond the spare itself. A page never
        // touched would not be resident and would be counted as released.
        std::memset(buffer.get() + c.pictureBytes, 0, pages * page - c.pictureBytes); // resident zeros

        ReturnSparePictureMemory(std::span(buffer.get() + c.pictureBytes, c.spareBytes));

        std::vector<unsigned char> resident(pages);
        // Has to run before the byte checks below: reading a released page brings it back into
        // memory, and the count would then be too low.
        ASSERT_EQ(mincore(buffer.get(), pages * page, resident.data()), 0) << c.name;
        // The lowest bit of each entry says whether that page is resident, so pages with it clear
        // are counted.
        const auto released = std::size_t(
            std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return !(r & 1); }));
        EXPECT_EQ(released, c.releasedPages) << c.name;
        EXPECT_TRUE(std::all_of(buffer.get(), buffer.get() + c.pictureBytes, [](std::uint8_t b) {
            return b == 0xA5;
        })) << c.name;
        // Released pages must read as zeros again, which is what they held before the call.
        EXPECT_TRUE(std::all_of(buffer.get() + c.pictureBytes, buffer.get() + length, [](std::uint8_t b) {
            return b == 0;
        })) << c.name;
    }
}

} // namespace
