// Converting a picture to a file without a window: the picture drawn at its target size on the
// background of its format, the vector branch, the encode-and-write step with its messages, and what of
// the source besides its pixels reaches the file.
#include "image/Conversion.h"
#include "image/Decoder.h"
#include "image/Fitting.h"
#include "image/PixelFormat.h"
#include "tests/image/ImageFixtures.h"

#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <string>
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
        QImage picture;
        ASSERT_FALSE(ConversionPicture(c.source, c.pixelFormat, c.target, c.mime, true, picture).IsError())
            << c.name;
        ASSERT_EQ(picture.size(), c.target) << c.name;
        EXPECT_EQ(picture.depth(), 32) << c.name;
        for (const Probe& p : c.probes)
            EXPECT_EQ(picture.pixel(p.at), p.colour) << c.name << " at " << p.at.x() << "," << p.at.y();
    }
}

TEST(ConversionPicture, TargetWithASideOfZeroGivesNoPicture) {
    QImage picture;
    EXPECT_FALSE(ConversionPicture(solid(3, 1, Red), PixelFormat32bppRGB, {2, 0}, "image/png", true, picture)
                     .IsError());
    EXPECT_TRUE(picture.isNull());
    EXPECT_FALSE(VectorConversionPicture(Svg, {0, 40}, "image/png", picture).IsError());
    EXPECT_TRUE(picture.isNull());
}

// However thin a picture, and whatever the maximum size, it keeps a pixel on each side and is written.
TEST(ConversionPicture, ThinPicturesAndTheSmallestMaximumAreWritten) {
    struct Case {
        const char* name;
        QSize source;
        int maxSize;
        QSize written;
    };
    const Case cases[] = {
        {"a rule", {1, 501}, 500, {1, 500}},
        {"a separator", {2, 2000}, 500, {1, 500}},
        {"a line", {1000, 1}, 500, {500, 1}},
        {"no maximum size", {640, 480}, 0, {1, 1}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        for (const char* mime : {"image/png", "image/jpeg"}) {
            const std::string name = std::string(c.name) + " as " + mime;
            const FittedSize fitted = FitToMaxSize(c.source.width(), c.source.height(), c.maxSize);
            QImage picture;
            ASSERT_FALSE(ConversionPicture(solid(c.source.width(), c.source.height(), Red),
                                           PixelFormat32bppRGB, {fitted.width, fitted.height}, mime,
                                           fitted.scaled, picture)
                             .IsError())
                << name;
            // Files are made anew, never replaced.
            const QString path = dir.filePath(QString::fromLatin1(c.name) + QString::fromLatin1(mime).mid(6));
            std::uint64_t fileSize = 0;
            const CError written = WriteConversion(picture, path, mime, 90, fileSize);
            ASSERT_FALSE(written.IsError()) << name << ": " << written.GetText().toStdString();
            EXPECT_EQ(QImage(path).size(), c.written) << name;
        }
    }
}

// The picture decodes as 8-bit rows; Qt cannot scale it, since it scales through 32-bit rows, which for
// this width it cannot make. Drawing nothing would write a blank file.
TEST(ConversionPicture, PictureThatQtCannotScaleIsRefused) {
    const QImage source = DecodeImageBytes(image_fixtures::wideRle8Bmp()).image;
    ASSERT_EQ(source.size(), QSize(67118336, 2));
    QImage picture;
    const CError error =
        ConversionPicture(source, PixelFormatOf(source.format()), {500, 1}, "image/jpeg", true, picture);
    EXPECT_TRUE(error.IsError());
    EXPECT_EQ(error.GetText(), "The picture is too large: 67118336 x 2 pixels need more than 512 MB.");
    EXPECT_TRUE(picture.isNull());
}

TEST(VectorConversionPicture, DrawsTheDocumentAtTheTargetSize) {
    struct Case {
        const char* mime;
        QRgb around;
    };
    for (const Case& c : {Case{"image/png", qRgba(0, 0, 0, 0)}, Case{"image/jpeg", qRgb(255, 255, 255)}}) {
        QImage picture;
        ASSERT_FALSE(VectorConversionPicture(Svg, {60, 40}, c.mime, picture).IsError()) << c.mime;
        ASSERT_EQ(picture.size(), QSize(60, 40)) << c.mime;
        EXPECT_EQ(picture.pixel(30, 20), Red | 0xFF000000) << c.mime; // drawn at half its size
        EXPECT_EQ(picture.pixel(16, 11), Red | 0xFF000000) << c.mime;
        EXPECT_EQ(picture.pixel(13, 8), c.around) << c.mime;
    }
}

// ---- Nothing but pixels and colour goes out ----

// A picture that carries one kind of metadata besides its pixels and a wide-gamut profile, with a text
// from the metadata that must not reach the published file.
struct MetadataCase {
    const char* name;
    QByteArray file;
    const char* marker;
};

const QByteArray Xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                       "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
                       "xmlns:exif='http://ns.adobe.com/exif/1.0/' exif:GPSLatitude='48,51.5N' "
                       "exif:GPSLongitude='2,21.0E'/></rdf:RDF></x:xmpmeta>";

// A little-endian TIFF directory with one entry: Artist (0x013B), ASCII, 9 bytes at offset 26.
const QByteArray Exif("II*\0\x08\0\0\0\x01\0\x3b\x01\x02\0\x09\0\0\0\x1a\0\0\0\0\0\0\0Jane Roe\0", 35);

// Opaque red on the left half; on the right, transparent for a PNG and blue for a JPEG.
QImage twoHalves(bool withAlpha) {
    QImage image = solid(64, 48, Red);
    for (int y = 0; y < 48; ++y)
        for (int x = 32; x < 64; ++x)
            image.setPixel(x, y, withAlpha ? qRgba(0, 0, 0, 0) : Blue | 0xFF000000);
    image.setColorSpace(QColorSpace::DisplayP3);
    return image;
}

// The PNG with the chunk after its header.
QByteArray pngWith(const char* type, const QByteArray& payload) {
    QByteArray file = image_fixtures::encode(twoHalves(true), "png");
    return file.insert(8 + 25, image_fixtures::pngChunk(type, payload));
}

// The JPEG with the segment after its start marker.
QByteArray jpegWith(std::uint8_t marker, const QByteArray& payload) {
    QByteArray segment(4, '\0');
    segment[0] = '\xff';
    segment[1] = char(marker);
    qToBigEndian<quint16>(quint16(payload.size() + 2), segment.data() + 2);
    QByteArray file = image_fixtures::encode(twoHalves(false), "jpeg");
    return file.insert(2, segment + payload);
}

std::vector<MetadataCase> metadataCases() {
    return {
        {"PNG tEXt", pngWith("tEXt", QByteArray("Author\0Jane Roe", 15)), "Jane Roe"},
        {"PNG zTXt", pngWith("zTXt", QByteArray("Comment\0\0", 9) + qCompress("Met at Jane Roe's").mid(4)),
         "Jane Roe"},
        {"PNG iTXt XMP", pngWith("iTXt", QByteArray("XML:com.adobe.xmp\0\0\0\0\0", 22) + Xmp), "48,51.5N"},
        {"PNG eXIf", pngWith("eXIf", Exif), "Jane Roe"},
        // Where the picture was on a page: 7 and 9 pixels.
        {"PNG oFFs", pngWith("oFFs", QByteArray("\0\0\0\x07\0\0\0\x09\0", 9)), "oFFs"},
        {"JPEG comment", jpegWith(0xFE, "Jane Roe was here"), "Jane Roe"},
        {"JPEG APP1 EXIF", jpegWith(0xE1, QByteArray("Exif\0\0", 6) + Exif), "Jane Roe"},
        {"JPEG APP1 XMP", jpegWith(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + Xmp), "48,51.5N"},
    };
}

class PublishedMetadataTest : public testing::Test {
protected:
    QTemporaryDir dir;
};

// Every way through Convert: to PNG and to JPEG, at the original size (where a PNG source is not drawn
// anew) and reduced (drawn anew). What the source says besides its pixels stays behind; its colour
// space goes along.
TEST_F(PublishedMetadataTest, OnlyPixelsAndTheColourProfileAreWritten) {
    const QByteArray profile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    struct Way {
        const char* mime;
        QSize target;
    };
    const Way ways[] = {
        {"image/png", {64, 48}}, {"image/png", {32, 24}}, {"image/jpeg", {64, 48}}, {"image/jpeg", {32, 24}}};
    for (const MetadataCase& c : metadataCases()) {
        const QImage source = DecodeImageBytes(c.file).image;
        ASSERT_FALSE(source.isNull()) << c.name;
        for (const Way& way : ways) {
            const std::string name =
                std::string(c.name) + " to " + way.mime + " at " + std::to_string(way.target.width());
            const bool reduced = way.target != source.size();
            QImage picture;
            ASSERT_FALSE(ConversionPicture(source, PixelFormatOf(source.format()), way.target, way.mime,
                                           reduced, picture)
                             .IsError())
                << name;
            const QString path = dir.path() + "/out";
            std::uint64_t fileSize = 0;
            ASSERT_FALSE(WriteConversion(picture, path, way.mime, 90, fileSize).IsError()) << name;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
            const QByteArray written = file.readAll();
            file.remove();

            EXPECT_FALSE(written.contains(c.marker)) << name;
            const QImage back = QImage::fromData(written);
            ASSERT_EQ(back.size(), way.target) << name;
            EXPECT_TRUE(back.textKeys().isEmpty()) << name << ": " << back.textKeys().join(',').toStdString();
            EXPECT_TRUE(back.colorSpace().iccProfile() == profile) << name;
            if (way.mime == std::string("image/jpeg"))
                continue; // lossy: the size and the profile are what can be compared
            const QImage pixels = back.convertToFormat(QImage::Format_ARGB32);
            if (!reduced) {
                EXPECT_EQ(pixels, source.convertToFormat(QImage::Format_ARGB32)) << name;
                continue;
            }
            EXPECT_EQ(pixels.pixel(8, 12), source.pixel(16, 24)) << name;  // the middle of the left half
            EXPECT_EQ(pixels.pixel(24, 12), source.pixel(48, 24)) << name; // and of the right half
        }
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
    QImage picture;
    ASSERT_FALSE(
        ConversionPicture(gradient, PixelFormat32bppARGB, gradient.size(), "image/png", false, picture)
            .IsError());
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
