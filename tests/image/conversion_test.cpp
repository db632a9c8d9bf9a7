// Converting a picture to a file without a window: the picture drawn at its target size on the
// background of its format, the vector branch, and the encode-and-write step with its messages.
#include "image/Conversion.h"
#include "image/PixelFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr QRgb Red = qRgb(220, 30, 30);
constexpr QRgb Blue = qRgb(0, 0, 200);

QImage solid(int width, int height, QRgb colour, QImage::Format format = QImage::Format_ARGB32) {
    QImage image(width, height, format);
    image.fill(colour);
    return image;
}

// Blue on the right half, fully transparent on the left.
QImage halfTransparent(int width, int height) {
    QImage image = solid(width, height, Blue);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x)
            image.setPixel(x, y, qRgba(255, 0, 0, 0));
    return image;
}

// A red square in the middle of a document of 120 x 80 with nothing around it.
const QByteArray Svg = "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='80'>"
                       "<rect x='30' y='20' width='60' height='40' fill='#dc1e1e'/></svg>";

// ---- The picture to encode ----

TEST(ConversionPicture, DrawsTheSourceAtTheTargetSizeOnTheBackgroundOfTheFormat) {
    QImage palette(40, 20, QImage::Format_Indexed8);
    palette.setColorTable({Red, qRgba(0, 0, 0, 0)});
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            palette.setPixel(x, y, x < 20 ? 0 : 1);
    struct Probe {
        QPoint at;
        QRgb colour;
    };
    struct Case {
        const char* name;
        QImage source;
        std::uint32_t pixelFormat;
        QSize target;
        const char* mime;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"PNG keeps transparency",
         halfTransparent(64, 32),
         PixelFormat32bppARGB,
         {64, 32},
         "image/png",
         {{{8, 8}, qRgba(255, 0, 0, 0)}, {{50, 8}, Blue | 0xFF000000}}},
        {"JPEG is white where the source was transparent",
         halfTransparent(64, 32),
         PixelFormat32bppARGB,
         {64, 32},
         "image/jpeg",
         {{{8, 8}, qRgb(255, 255, 255)}, {{50, 8}, Blue | 0xFF000000}}},
        {"opaque source without alpha",
         solid(30, 20, Red, QImage::Format_RGB32),
         PixelFormat32bppRGB,
         {30, 20},
         "image/png",
         {{{5, 5}, Red | 0xFF000000}}},
        {"reduced to its fitted size",
         solid(200, 100, Red),
         PixelFormat32bppRGB,
         {100, 49},
         "image/jpeg",
         {{{99, 48}, Red | 0xFF000000}}},
        {"palette with a transparent entry",
         palette,
         PixelFormat8bppIndexed,
         {40, 20},
         "image/png",
         {{{5, 5}, Red | 0xFF000000}, {{30, 5}, qRgba(0, 0, 0, 0)}}},
    };
    for (const Case& c : cases) {
        const QImage picture = ConversionPicture(c.source, c.pixelFormat, c.target, c.mime, true);
        ASSERT_EQ(picture.size(), c.target) << c.name;
        EXPECT_EQ(picture.depth(), 32) << c.name;
        for (const Probe& p : c.probes)
            EXPECT_EQ(picture.pixel(p.at), p.colour) << c.name << " at " << p.at.x() << "," << p.at.y();
    }
}

TEST(ConversionPicture, TargetWithASideOfZeroGivesNoPicture) {
    EXPECT_TRUE(ConversionPicture(solid(3, 1, Red), PixelFormat32bppRGB, {2, 0}, "image/png", true).isNull());
    EXPECT_TRUE(VectorConversionPicture(Svg, {0, 40}, "image/png").isNull());
}

TEST(VectorConversionPicture, DrawsTheDocumentAtTheTargetSize) {
    struct Case {
        const char* mime;
        QRgb around;
    };
    for (const Case& c : {Case{"image/png", qRgba(0, 0, 0, 0)}, Case{"image/jpeg", qRgb(255, 255, 255)}}) {
        const QImage picture = VectorConversionPicture(Svg, {60, 40}, c.mime);
        ASSERT_EQ(picture.size(), QSize(60, 40)) << c.mime;
        EXPECT_EQ(picture.pixel(30, 20), Red | 0xFF000000) << c.mime; // drawn at half its size
        EXPECT_EQ(picture.pixel(16, 11), Red | 0xFF000000) << c.mime;
        EXPECT_EQ(picture.pixel(13, 8), c.around) << c.mime;
    }
}

// ---- Writing ----

class WriteConversionTest : public testing::Test {
protected:
    QString path(const QString& name) const { return dir.path() + "/" + name; }

    QTemporaryDir dir;
};

TEST_F(WriteConversionTest, WritesWithTheEncoderOfTheMimeTypeAndGivesTheFileSize) {
    struct Case {
        const char* name;
        const char* mime;
        const char* format;
    };
    const Case cases[] = {{"a.png", "image/png", "png"}, {"a.jpg", "image/jpeg", "jpeg"}};
    for (const Case& c : cases) {
        std::uint64_t fileSize = 0;
        const CError error = WriteConversion(solid(40, 30, Red), path(c.name), c.mime, 90, fileSize);
        ASSERT_FALSE(error.IsError()) << c.name << ": " << error.GetText().toStdString();
        EXPECT_EQ(QImageReader(path(c.name)).format(), c.format) << c.name;
        EXPECT_EQ(fileSize, static_cast<std::uint64_t>(QFileInfo(path(c.name)).size())) << c.name;
        EXPECT_GT(fileSize, 0u) << c.name;
    }
}

TEST_F(WriteConversionTest, PngKeepsAlphaExactly) {
    QImage gradient(64, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            gradient.setPixel(x, y, qRgba(x * 4, y * 8, 77, x * 4));
    const QImage picture =
        ConversionPicture(gradient, PixelFormat32bppARGB, gradient.size(), "image/png", false);
    std::uint64_t fileSize = 0;
    ASSERT_FALSE(WriteConversion(picture, path("g.png"), "image/png", 100, fileSize).IsError());
    const QImage written = QImage(path("g.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(written.size(), gradient.size());
    for (int y = 0; y < 32; ++y) {
        for (int x = 1; x < 64; ++x) // column 0 is fully transparent, where colour has no meaning
            ASSERT_EQ(written.pixel(x, y), gradient.pixel(x, y)) << x << "," << y;
    }
}

TEST_F(WriteConversionTest, QualityReachesJpeg) {
    QImage noise(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            noise.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * x + y) % 256, (x ^ y) % 256));
    std::uint64_t low = 0, high = 0;
    ASSERT_FALSE(WriteConversion(noise, path("q0.jpg"), "image/jpeg", 0, low).IsError());
    ASSERT_FALSE(WriteConversion(noise, path("q100.jpg"), "image/jpeg", 100, high).IsError());
    EXPECT_GT(high, low * 3);
}

TEST_F(WriteConversionTest, FailuresCarryTheirMessagesAndLeaveTheSizeAlone) {
    QFile blocker(path("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QImage picture = solid(40, 30, Red);
    struct Case {
        const char* name;
        QString path;
        const char* mime;
        QString message;
    };
    const Case cases[] = {
        {"encoder names are exact", path("b.png"), "image/PNG",
         "Codecs format error.\r\n[image/PNG]\r\n\tCodec is apsent."},
        {"folder is a file", path("blocker/c.png"), "image/png",
         "Save file error.\r\n[" + path("blocker/c.png") + "]\r\n\tNot a directory"},
    };
    for (const Case& c : cases) {
        std::uint64_t fileSize = 77;
        const CError error = WriteConversion(picture, c.path, c.mime, 100, fileSize);
        EXPECT_TRUE(error.IsError()) << c.name;
        EXPECT_EQ(error.GetText(), c.message) << c.name;
        EXPECT_EQ(fileSize, 77u) << c.name;
        EXPECT_FALSE(QFile::exists(c.path)) << c.name;
    }
}

// A picture with a side of 0 cannot be encoded; the writer's reason follows the path.
TEST_F(WriteConversionTest, EmptyPictureIsNotSaved) {
    std::uint64_t fileSize = 0;
    const CError error = WriteConversion(QImage(), path("z.png"), "image/png", 100, fileSize);
    EXPECT_EQ(error.GetText(), "Save file error.\r\n[" + path("z.png") + "]\r\n\tImage is empty");
    EXPECT_FALSE(QFile::exists(path("z.png")));
}

} // namespace
