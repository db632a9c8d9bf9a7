// The files the desktop reads: the theme icons must show the program's own picture at every size,
// and the menu entry may offer Glintpost only for pictures that it can open.
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

const QString IconDir = QStringLiteral(GLINTPOST_ICON_DIR);
const QString AppId = QStringLiteral(GLINTPOST_APP_ID);

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The largest difference of one channel over all pixels, and how many pixels differ by more than a
// smoothing step at an edge would.
struct Difference {
    int largest = 0;
    int far = 0;
};

Difference compare(const QImage& a, const QImage& b) {
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int channel = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            d.largest = std::max(d.largest, channel);
            if (channel > 40)
                ++d.far;
        }
    return d;
}

TEST(ThemeIcons, ScalableIconIsDrawnInVectorsNotAnEmbeddedBitmap) {
    const QByteArray svg =
        readAll(IconDir + QStringLiteral("/scalable/apps/") + AppId + QStringLiteral(".svg"));
    ASSERT_FALSE(svg.isEmpty());
    EXPECT_TRUE(svg.contains("<path")) << svg.constData();
    EXPECT_FALSE(svg.contains("<image")) << svg.constData();
    EXPECT_FALSE(svg.contains("data:")) << svg.constData();
    EXPECT_TRUE(QSvgRenderer(svg).isValid());
}

// Each PNG shows what the SVG shows at that size; only the smoothing of edges may differ.
TEST(ThemeIcons, PngsMatchTheScalableIconAtEverySize) {
    QSvgRenderer renderer(IconDir + QStringLiteral("/scalable/apps/") + AppId + QStringLiteral(".svg"));
    ASSERT_TRUE(renderer.isValid());
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const QString path =
            IconDir + QStringLiteral("/%1x%1/apps/").arg(size) + AppId + QStringLiteral(".png");
        const QImage png = QImage(path).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(png.size(), QSize(size, size)) << path.toStdString();
        QImage drawn(size, size, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter p(&drawn);
        renderer.render(&p);
        p.end();
        const Difference d = compare(png, drawn.convertToFormat(QImage::Format_ARGB32));
        EXPECT_EQ(d.far, 0) << size << " px: largest difference " << d.largest;
        // The card fills the middle and leaves the corners clear.
        EXPECT_EQ(qAlpha(png.pixel(0, 0)), 0) << size;
        EXPECT_EQ(qAlpha(png.pixel(size / 2, size / 2)), 255) << size;
    }
}

TEST(DesktopEntry, OffersOnlyPictureTypesThatTheDecoderReads) {
    QList<QByteArray> offered;
    for (const QByteArray& line : readAll(QStringLiteral(GLINTPOST_DESKTOP_FILE)).split('\n'))
        if (line.startsWith("MimeType="))
            offered = line.mid(int(qstrlen("MimeType="))).split(';');
    offered.removeAll(QByteArray());
    ASSERT_FALSE(offered.isEmpty());
    const QList<QByteArray> decodable = QImageReader::supportedMimeTypes();
    for (const QByteArray& type : offered)
        EXPECT_TRUE(decodable.contains(type)) << type.constData();
}

} // namespace
