// Our PNG encoder: the file decodes to the pixels QImageWriter's file decodes to, alpha included, for
// every picture Convert makes, through either compressor; its chunks are sound and are those
// QImageWriter writes, the colour space's included; pictures it does not write as QImageWriter would are
// left to QImageWriter.
#include "image/Encoder.h"
#include "image/PngWriter.h"
#include "tests/image/ImageFixtures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

QByteArray qtPng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(QImageWriter(&buffer, "png").write(image));
    return bytes;
}

QImage decoded(const QByteArray& png) {
    return QImage::fromData(png, "png").convertToFormat(QImage::Format_ARGB32);
}

struct Chunk {
    std::string type;
    QByteArray data;
    bool crcMatches = false;
};

// The file's chunks after the signature, each with whether its stored CRC is right.
std::vector<Chunk> chunksOf(const QByteArray& png) {
    std::vector<Chunk> chunks;
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const auto length = qsizetype(qFromBigEndian<quint32>(png.constData() + at));
        if (at + 12 + length > png.size())
            break;
        Chunk chunk;
        chunk.type = png.mid(at + 4, 4).toStdString();
        chunk.data = png.mid(at + 8, length);
        const auto stored = qFromBigEndian<quint32>(png.constData() + at + 8 + length);
        const uLong crc =
            crc32(0, reinterpret_cast<const Bytef*>(png.constData() + at + 4), uInt(length + 4));
        chunk.crcMatches = crc == stored;
        chunks.push_back(chunk);
        at += 12 + length;
    }
    return chunks;
}

std::vector<std::string> typesOf(const std::vector<Chunk>& chunks) {
    std::vector<std::string> types;
    for (const Chunk& chunk : chunks) {
        if (types.empty() || types.back() != chunk.type)
            types.push_back(chunk.type); // a run of IDAT chunks counts once
    }
    return types;
}

// The filtered rows, inflated by zlib, which also checks the stream's own checksum.
QByteArray inflatedRows(const std::vector<Chunk>& chunks, qsizetype expected) {
    QByteArray stream;
    for (const Chunk& chunk : chunks) {
        if (chunk.type == "IDAT")
            stream += chunk.data;
    }
    QByteArray rows(expected + 1, '\0'); // one byte more shows a stream that holds too much
    uLongf length = uLongf(rows.size());
    const int status = uncompress(reinterpret_cast<Bytef*>(rows.data()), &length,
                                  reinterpret_cast<const Bytef*>(stream.constData()), uLong(stream.size()));
    if (status != Z_OK)
        return {};
    rows.truncate(qsizetype(length));
    return rows;
}

QImage noise(int width, int height, QImage::Format format, std::uint32_t seed) {
    QImage image(width, height, format);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = random.generate();
    }
    return format == QImage::Format_ARGB32_Premultiplied ? image.convertToFormat(format) : image;
}

// Each channel the mean of the pixel to the left and the one above, rounded down as the filter does.
QRgb meanOf(QRgb left, QRgb above) {
    return qRgba((qRed(left) + qRed(above)) / 2, (qGreen(left) + qGreen(above)) / 2,
                 (qBlue(left) + qBlue(above)) / 2, (qAlpha(left) + qAlpha(above)) / 2);
}

// Bands of rows that each filter wins: noise (none), a horizontal ramp (sub), copies of the row above
// (up), rows that the mean of both neighbours predicts (average) and a diagonal of
// steps that only the Paeth predictor follows.
QImage everyFilter(QImage::Format format) {
    const bool opaque = format == QImage::Format_RGB32;
    QImage image = noise(64, 50, QImage::Format_ARGB32, 5);
    for (int y = 0; y < 50; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < 64 && opaque; ++x)
            row[x] |= 0xFF000000; // so that the conversion below leaves the colours alone
    }
    for (int y = 10; y < 50; ++y) {
        if (y == 30)
            continue; // noise again, for the average rows to start from
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const auto* above = reinterpret_cast<const QRgb*>(image.constScanLine(y - 1));
        for (int x = 0; x < 64; ++x) {
            if (y < 20)
                row[x] = qRgba(x * 3, x * 2, x, opaque ? 255 : 255 - x);
            else if (y < 30)
                row[x] = above[x];
            else if (y < 40)
                row[x] = meanOf(x > 0 ? row[x - 1] : 0, above[x]) | (opaque ? 0xFF000000 : 0);
            else
                row[x] = (x + y) % 5 == 0 ? qRgba(250, 10, 130, 255) : above[(x + 63) % 64];
        }
    }
    return image.convertToFormat(format);
}

// Partial alpha, fully transparent pixels that still carry colour, and opaque ones.
QImage alphaRamp(int width, int height, QImage::Format format) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgba(x * 37 % 256, y * 11 % 256, 90, (x * 255 / std::max(width - 1, 1)) & 255));
    }
    return image.convertToFormat(format);
}

// Soft glows over transparency above and below text-like stripes, so that the bands of one stream go to
// different compressors and back.
QImage stripesBetweenGlows(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        const int glowY = y < height / 2 ? height / 6 : height * 5 / 6;
        for (int x = 0; x < width; ++x) {
            const int distance = std::abs(x - width / 2) + std::abs(y - glowY);
            const QRgb glow = qRgba(200, 120 + (x + y) % 3, 40, std::max(0, 255 - distance));
            const QRgb stripe = (x / 3 + y / 7) % 4 == 0 ? qRgba(20, 20, 20, 255) : qRgba(250, 250, 250, 255);
            image.setPixel(x, y, y < height / 3 || y >= height * 2 / 3 ? glow : stripe);
        }
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Blocks of flat colour, as pixel art enlarged: nearly every filtered byte is 0, and the bands that filter
// the rows are joined into fewer ones to compress.
QImage flatBlocks(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(9);
    for (int y = 0; y < height; y += 8) {
        for (int x = 0; x < width; x += 8)
            image.setPixel(x, y, random.generate());
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, image.pixel(x / 8 * 8, y / 8 * 8));
    }
    return image;
}

// Shading without noise, as renders and wallpapers have: Sub leaves runs of the same small steps that
// deflate matches, where Average and Paeth leave differences of one that vary from byte to byte.
QImage smoothShading(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double light = std::sin(x / 97.0) * std::cos(y / 131.0);
            row[x] = qRgb(int(128 + 100 * light), int(120 + 60 * light + y / 8), int(200 - x / 6));
        }
    }
    return image;
}

// Grain along rows with rings across them, as in wood: the rows above predict better than Paeth does.
QImage grain(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(13);
    std::vector<int> along(std::size_t(width) + 1);
    for (int& v : along)
        v = int(random.bounded(24));
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int t = (along[std::size_t(x)] + along[std::size_t(x) + 1] + (x * 3 + y * y / 40) % 50) / 2;
            row[x] = qRgb(150 - t, 100 - t / 2, 55 - t / 3);
        }
    }
    return image;
}

struct Case {
    const char* name;
    QImage image;
};

std::vector<Case> pictures() {
    return {
        {"1 x 1 opaque", noise(1, 1, QImage::Format_RGB32, 1)},
        {"1 x 1 with alpha", alphaRamp(1, 1, QImage::Format_ARGB32)},
        {"one column", noise(1, 37, QImage::Format_ARGB32, 2)},
        {"one row", noise(41, 1, QImage::Format_RGB32, 3)},
        {"odd size, no alpha", noise(13, 7, QImage::Format_RGB32, 4)},
        {"straight alpha with colour under full transparency", alphaRamp(77, 9, QImage::Format_ARGB32)},
        {"premultiplied alpha", alphaRamp(77, 9, QImage::Format_ARGB32_Premultiplied)},
        {"premultiplied noise", noise(33, 21, QImage::Format_ARGB32_Premultiplied, 6)},
        {"every filter, RGB", everyFilter(QImage::Format_RGB32)},
        {"every filter, RGBA", everyFilter(QImage::Format_ARGB32)},
        {"several bands with alpha", alphaRamp(300, 401, QImage::Format_ARGB32_Premultiplied)},
        {"several bands of noise", noise(257, 263, QImage::Format_RGB32, 7)},
        {"stripes between glows", stripesBetweenGlows(400, 600)},
        {"flat blocks in joined bands", flatBlocks(403, 301)},
        {"smooth shading", smoothShading(500, 400)},
        {"grain", grain(500, 400)},
    };
}

TEST(PngWriter, DecodesToThePixelsOfQtsFileWithSoundChunks) {
    for (const Case& c : pictures()) {
        ASSERT_TRUE(PngEncodes(c.image)) << c.name;
        const QByteArray theirs = qtPng(c.image);
        const std::vector<Chunk> theirChunks = chunksOf(theirs);
        for (const PngDeflater deflater :
             {PngDeflater::Automatic, PngDeflater::Libdeflate, PngDeflater::Zlib}) {
            const std::string name = std::string(c.name) + " / deflater " + std::to_string(int(deflater));
            const QByteArray ours = EncodePng(c.image, deflater);
            ASSERT_TRUE(ours.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8))) << name;
            const std::vector<Chunk> chunks = chunksOf(ours);
            EXPECT_EQ(typesOf(chunks), typesOf(theirChunks)) << name;
            for (const Chunk& chunk : chunks)
                EXPECT_TRUE(chunk.crcMatches) << name << ": " << chunk.type;
            // Same colour type, depth and size; the resolution as QImageWriter states it.
            ASSERT_FALSE(chunks.empty()) << name;
            EXPECT_EQ(chunks[0].data, theirChunks[0].data) << name;
            EXPECT_EQ(chunks[1].data, theirChunks[1].data) << name;
            const int channels = c.image.hasAlphaChannel() ? 4 : 3;
            const qsizetype rowsLength = qsizetype(c.image.height()) * (1 + c.image.width() * channels);
            EXPECT_EQ(inflatedRows(chunks, rowsLength).size(), rowsLength) << name;
            EXPECT_EQ(decoded(ours), decoded(theirs)) << name;
        }
    }
}

// The colour space as the decoder makes it of a PNG that states nothing but its gamma.
QColorSpace gammaOnly() {
    QByteArray file = qtPng(noise(1, 1, QImage::Format_RGB32, 12));
    const QByteArray gamma("\x00\x00\xb1\x8f", 4);                // 1 / 2.2, in units of 1 / 100000
    file.insert(8 + 25, image_fixtures::pngChunk("gAMA", gamma)); // after the signature and IHDR
    return QImage::fromData(file, "png").colorSpace();
}

QColorSpace named(QColorSpace colorSpace, const QString& description) {
    colorSpace.setDescription(description);
    return colorSpace;
}

TEST(PngWriter, WritesTheColourChunksQtWrites) {
    struct ColourCase {
        const char* name;
        QColorSpace colorSpace;
    };
    const ColourCase colourSpaces[] = {
        {"sRGB", QColorSpace::SRgb},
        {"Display P3", QColorSpace::DisplayP3},
        {"Adobe RGB", QColorSpace::AdobeRgb},
        {"gamma only", gammaOnly()},
        // libpng's rules for a keyword: at most 79 characters, spaces neither doubled nor at the ends.
        {"name longer than a keyword",
         named(QColorSpace::DisplayP3, "  Wide  gamut " + QString(90, QLatin1Char('w')) + ' ')},
    };
    for (const ColourCase& colour : colourSpaces) {
        ASSERT_TRUE(colour.colorSpace.isValid()) << colour.name;
        for (const QImage::Format format :
             {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied}) {
            const std::string name = std::string(colour.name) + " / format " + std::to_string(int(format));
            QImage image = alphaRamp(300, 401, format);
            image.setColorSpace(colour.colorSpace);
            ASSERT_TRUE(PngEncodes(image)) << name;
            const QByteArray ours = EncodePng(image);
            const QByteArray theirs = qtPng(image);
            std::vector<Chunk> ourChunks = chunksOf(ours);
            std::vector<Chunk> theirChunks = chunksOf(theirs);
            const auto isPixels = [](const Chunk& chunk) { return chunk.type == "IDAT"; };
            std::erase_if(ourChunks, isPixels);
            std::erase_if(theirChunks, isPixels);
            ASSERT_EQ(ourChunks.size(), theirChunks.size()) << name;
            for (std::size_t i = 0; i < ourChunks.size(); ++i) {
                EXPECT_EQ(ourChunks[i].type, theirChunks[i].type) << name;
                EXPECT_EQ(ourChunks[i].data, theirChunks[i].data) << name << ": " << ourChunks[i].type;
                EXPECT_TRUE(ourChunks[i].crcMatches) << name << ": " << ourChunks[i].type;
            }
            const QImage back = QImage::fromData(ours, "png");
            EXPECT_EQ(back.colorSpace(), colour.colorSpace) << name;
            EXPECT_EQ(decoded(ours), decoded(theirs)) << name;
        }
    }
}

TEST(PngWriter, UsesEveryFilterWhereItWins) {
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
        const QImage image = everyFilter(format);
        const int lineLength = 1 + image.width() * (format == QImage::Format_RGB32 ? 3 : 4);
        const QByteArray rows =
            inflatedRows(chunksOf(EncodePng(image)), qsizetype(image.height()) * lineLength);
        ASSERT_EQ(rows.size(), qsizetype(image.height()) * lineLength) << format;
        std::vector<int> used(5, 0);
        for (int y = 0; y < image.height(); ++y) {
            const int filter = static_cast<uchar>(rows[y * lineLength]);
            ASSERT_LT(filter, 5) << format << " row " << y;
            ++used[std::size_t(filter)];
        }
        for (int filter = 0; filter < 5; ++filter)
            EXPECT_GT(used[std::size_t(filter)], 0) << format << " filter " << filter;
    }
}

// Pictures whose bands are judged by slices that misjudge them: a small repeating ramp with alpha, and a
// large smooth render whose file came out 5 % larger than QImageWriter's.
TEST(PngWriter, NoFileIsLargerThanQtsByMoreThanHalfAPercent) {
    const Case cases[] = {
        {"several bands with alpha", alphaRamp(300, 401, QImage::Format_ARGB32_Premultiplied)},
        {"large smooth shading", smoothShading(2000, 1600)},
        {"smooth shading", smoothShading(500, 400)},
        {"stripes between glows", stripesBetweenGlows(400, 600)},
        {"flat blocks", flatBlocks(403, 301)},
        {"grain", grain(500, 400)},
        {"noise", noise(257, 263, QImage::Format_RGB32, 7)},
    };
    for (const Case& c : cases) {
        const double ours = double(EncodePng(c.image).size());
        const double theirs = double(qtPng(c.image).size());
        EXPECT_LE(ours, 1.005 * theirs) << c.name << ": " << ours / theirs << " x QImageWriter's";
    }
}

// Where rows of a texture follow the rows above them, Paeth wins each row's sum of magnitudes, yet None,
// Sub and Up leave the bytes that deflate matches: the encoder takes those, and a file well below
// QImageWriter's.
TEST(PngWriter, TakesTheFiltersThatSuitThePicture) {
    const QImage image = grain(500, 400);
    const int lineLength = 1 + image.width() * 3;
    const QByteArray ours = EncodePng(image);
    const QByteArray rows = inflatedRows(chunksOf(ours), qsizetype(image.height()) * lineLength);
    ASSERT_EQ(rows.size(), qsizetype(image.height()) * lineLength);
    for (int y = 0; y < image.height(); ++y)
        EXPECT_LE(static_cast<uchar>(rows[y * lineLength]), 2) << "row " << y;
    EXPECT_LT(double(ours.size()), 0.9 * double(qtPng(image).size()));
    EXPECT_EQ(decoded(ours), decoded(qtPng(image)));
}

TEST(PngWriter, LeavesToQtWhatItWouldWriteDifferently) {
    QImage withText = noise(8, 8, QImage::Format_RGB32, 8);
    withText.setText("Title", "kept");
    QImage withOffset = noise(8, 8, QImage::Format_ARGB32, 9);
    withOffset.setOffset({3, 4});
    QImage grey(8, 8, QImage::Format_Grayscale8);
    grey.fill(7);
    QImage palette(8, 8, QImage::Format_Indexed8);
    palette.setColorTable({qRgb(1, 2, 3)});
    palette.fill(0);
    struct Refused {
        const char* name;
        QImage image;
        const char* chunkQtWrites;
    };
    const Refused cases[] = {
        {"text", withText, "tEXt"},
        {"offset", withOffset, "oFFs"},
        {"grey", grey, "IDAT"},
        {"palette", palette, "PLTE"},
        {"rgb888", noise(8, 8, QImage::Format_RGB32, 10).convertToFormat(QImage::Format_RGB888), "IDAT"},
        {"null", QImage(), nullptr},
    };
    QTemporaryDir dir;
    for (const Refused& c : cases) {
        EXPECT_FALSE(PngEncodes(c.image)) << c.name;
        EXPECT_TRUE(EncodePng(c.image).isEmpty()) << c.name;
        if (!c.chunkQtWrites)
            continue;
        // Convert still writes them, through QImageWriter, with what it keeps.
        const QString path = dir.path() + "/" + c.name + ".png";
        ASSERT_FALSE(WriteImageFile(c.image, path, "png", std::nullopt).IsError()) << c.name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
        const QByteArray written = file.readAll();
        EXPECT_EQ(written, qtPng(c.image)) << c.name;
        EXPECT_TRUE(written.contains(c.chunkQtWrites)) << c.name;
    }
}

// A file size limit makes the write fail part way, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_signal)(int) = nullptr;
};

TEST(PngWriter, FailedWriteReportsTheSystemReasonAndLeavesNoFile) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/big.png";
    CError error;
    {
        const FileSizeLimit limit(1000);
        error = WriteImageFile(noise(200, 200, QImage::Format_ARGB32, 11), path, "png", std::nullopt);
    }
    EXPECT_TRUE(error.IsError());
    EXPECT_EQ(error.GetText(), "File too large");
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
