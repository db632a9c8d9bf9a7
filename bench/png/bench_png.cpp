// PNG encoding of the pictures Convert typically gets, by Convert's own path (WriteImageFile, which takes
// our writer where it can) and by QImageWriter (the library's default compression, as Convert used it
// before), both into files, printed as one table: the time and size of each, ours as ratios to
// QImageWriter's, and the time to read every pixel byte once, below which no encoder goes. Times are
// medians of several runs. Every file is decoded again and compared with the picture.
// The corpus is made in code, the same on every run: screenshots at one and two device pixels per point,
// a photograph, alpha artwork (two with a colour space of their own, as copied from a drawing program),
// a smooth 3D render, a wallpaper with a text key (which Convert drops), smooth shading, a repeated tile, a
// wood texture and pixel art. Below the table, the time one thread takes to pack and filter each picture's
// rows, on each path of the row filter this processor runs. Arguments: the number of runs (5 by default),
// and "all" to add a row for each deflater. With PNG_CORPUS_SAVE set to a folder, the pictures are also
// saved there for a closer look; with PNG_CORPUS_ONLY set to a part of their names, only those pictures are
// encoded.
#include "base/Error.h"
#include "image/Conversion.h"
#include "image/Encoder.h"
#include "image/PixelFormat.h"
#include "image/PngFilterPaths.h"
#include "image/PngWriter.h"

#include <QColorSpace>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace {

// A little noise of the kind a camera's sensor leaves, so that no two neighbours are exactly equal.
void addNoise(QImage& image, int amplitude, std::uint32_t seed) {
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(random.bounded(2 * amplitude + 1)) - amplitude;
            const QRgb p = row[x];
            row[x] = qRgba(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) + n, 0, 255),
                           std::clamp(qBlue(p) + n, 0, 255), qAlpha(p));
        }
    }
}

// Something like a photograph: a sky, hills, soft blobs of foliage and light, and sensor noise.
QImage photo(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(70, 120, 190));
    sky.setColorAt(0.55, QColor(200, 215, 230));
    sky.setColorAt(1, QColor(60, 90, 40));
    painter.fillRect(image.rect(), sky);
    QRandomGenerator random(11);
    for (int hill = 0; hill < 4; ++hill) {
        QPainterPath path(QPointF(0, height));
        for (int x = 0; x <= width; x += 40)
            path.lineTo(x, height * (0.5 + 0.1 * hill) + 60 * std::sin(x / (150.0 + 40 * hill) + hill));
        path.lineTo(width, height);
        painter.fillPath(path, QColor(40 + 20 * hill, 80 + 15 * hill, 30 + 10 * hill));
    }
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 400; ++i) {
        const QPointF centre(random.bounded(width), height * 0.45 + random.bounded(height * 0.55));
        const double radius = 5 + random.bounded(60.0);
        QRadialGradient leaf(centre, radius);
        leaf.setColorAt(0, QColor::fromHsv(60 + int(random.bounded(80)), 120 + int(random.bounded(120)),
                                           60 + int(random.bounded(160)), 200));
        leaf.setColorAt(1, QColor(0, 0, 0, 0));
        painter.setBrush(leaf);
        painter.drawEllipse(centre, radius, radius);
    }
    painter.end();
    addNoise(image, 6, 5);
    return image;
}

void drawIcon(QPainter& painter, QRect where, int hue) {
    QLinearGradient fill(where.topLeft(), where.bottomRight());
    fill.setColorAt(0, QColor::fromHsv(hue, 160, 250));
    fill.setColorAt(1, QColor::fromHsv(hue, 220, 150));
    painter.setBrush(fill);
    painter.setPen(QPen(QColor(0, 0, 0, 90), 1));
    painter.drawRoundedRect(where.adjusted(2, 2, -2, -2), 6, 6);
    painter.setBrush(QColor(255, 255, 255, 180));
    painter.drawEllipse(where.center(), where.width() / 5, where.height() / 5);
}

// A desktop: a wallpaper, a panel with icons, windows with title bars, menus and lines of anti-aliased
// text, a sidebar of icons and one small photograph in a viewer. width and height are in points; a
// HiDPI screen draws each point as scale x scale pixels.
QImage screenshot(int width, int height, int scale = 1) {
    QImage image(width * scale, height * scale, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient wallpaper(0, 0, width, height);
    wallpaper.setColorAt(0, QColor(30, 60, 100));
    wallpaper.setColorAt(1, QColor(90, 40, 110));
    painter.fillRect(image.rect(), wallpaper);
    painter.fillRect(0, 0, width, 32, QColor(36, 36, 40));
    for (int i = 0; i < 12; ++i)
        drawIcon(painter, QRect(8 + i * 36, 2, 28, 28), i * 30);
    QFont font(QStringLiteral("DejaVu Sans"), 10);
    painter.setFont(font);
    painter.setPen(QColor(230, 230, 230));
    painter.drawText(QRect(width - 200, 0, 190, 32), Qt::AlignRight | Qt::AlignVCenter, "Thu 14:02");
    QRandomGenerator random(3);
    const char* lines[] = {"The quick brown fox jumps over the lazy dog.",
                           "void OnConvert() { WriteImageFile(picture, path, format, quality); }",
                           "Pack my box with five dozen liquor jugs — 1234567890",
                           "Sphinx of black quartz, judge my vow. (MIME: image/png)"};
    for (int w = 0; w < 5; ++w) {
        const QRect window(60 + w * 230 + int(random.bounded(60)), 70 + w * 90, 820, 600);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 60));
        painter.drawRoundedRect(window.adjusted(-6, -4, 6, 10), 10, 10); // shadow
        painter.fillRect(window, QColor(250, 250, 250));
        painter.fillRect(window.adjusted(0, 0, 0, -window.height() + 30), QColor(225, 225, 228));
        painter.fillRect(window.adjusted(0, 30, -window.width() + 180, 0), QColor(240, 240, 244));
        for (int i = 0; i < 8; ++i)
            drawIcon(painter, QRect(window.left() + 8, window.top() + 40 + i * 40, 32, 32), 200 + i * 17);
        painter.setPen(QColor(30, 30, 30));
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 9, QFont::Bold));
        painter.drawText(window.adjusted(10, 0, 0, -window.height() + 30), Qt::AlignVCenter,
                         QStringLiteral("Document %1 — Editor").arg(w + 1));
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 10 + w % 3));
        for (int line = 0; line < 26; ++line) {
            painter.setPen(line % 7 == 0 ? QColor(20, 90, 170) : QColor(40, 40, 40));
            painter.drawText(window.left() + 190, window.top() + 56 + line * 21, lines[(line + w) % 4]);
        }
    }
    painter.drawImage(QRect(1300, 560, 560, 420), photo(560 * scale, 420 * scale));
    return image;
}

// Pictures with alpha as Convert composes them (premultiplied), with shapes of several opacities, soft
// shadows and anti-aliased edges over full transparency, text, and a photograph on part of it.
QImage withAlpha(int width, int height, bool withPhoto) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator random(17);
    if (withPhoto)
        painter.drawImage(QRect(width / 2, height / 3, width / 2 - 40, height / 2),
                          photo(width / 2 - 40, height / 2));
    for (int i = 0; i < 30; ++i) {
        const QRectF shape(random.bounded(width - 300), random.bounded(height - 300),
                           80 + random.bounded(220.0), 80 + random.bounded(220.0));
        QRadialGradient glow(shape.center(), shape.width() / 2);
        glow.setColorAt(0, QColor::fromHsv(int(random.bounded(360)), 200, 240, 255));
        glow.setColorAt(0.7, QColor::fromHsv(int(random.bounded(360)), 200, 200, 120));
        glow.setColorAt(1, QColor(0, 0, 0, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        if (i % 3 == 0)
            painter.drawRoundedRect(shape, 20, 20);
        else
            painter.drawEllipse(shape);
    }
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 28, QFont::Bold));
    for (int line = 0; line < 12; ++line) {
        painter.setPen(QColor(20, 20, 20, 140 + line * 9));
        painter.drawText(40, 80 + line * 60, QStringLiteral("Label %1 with a soft edge").arg(line));
    }
    for (int i = 0; i < 20; ++i)
        drawIcon(painter, QRect(40 + i * 70, height - 120, 64, 64), i * 18);
    return image;
}

// Value noise: smooth random values between the points of a grid, summed over several octaves.
class Noise {
public:
    explicit Noise(std::uint32_t seed) {
        QRandomGenerator random(seed);
        for (double& v : m_values)
            v = random.generateDouble();
    }
    double operator()(double x, double y, int octaves) const {
        double sum = 0, amplitude = 0.5;
        for (int o = 0; o < octaves; ++o, x *= 2, y *= 2, amplitude /= 2)
            sum += amplitude * smooth(x, y);
        return sum;
    }

private:
    static constexpr int Size = 256;
    double at(int x, int y) const {
        return m_values[std::size_t((y & (Size - 1)) * Size + (x & (Size - 1)))];
    }
    double smooth(double x, double y) const {
        const int ix = int(std::floor(x)), iy = int(std::floor(y));
        const double fx = x - ix, fy = y - iy;
        const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        const double top = at(ix, iy) + sx * (at(ix + 1, iy) - at(ix, iy));
        const double bottom = at(ix, iy + 1) + sx * (at(ix + 1, iy + 1) - at(ix, iy + 1));
        return top + sy * (bottom - top);
    }
    std::array<double, Size * Size> m_values{};
};

struct Sphere {
    double x, y, z, radius;
    QColor colour;
};

// A smooth 3D render without noise: shaded spheres with highlights and soft shadows on a floor that fades
// into a sky, the long runs of one-step differences that renderers and wallpapers are made of.
QImage render(int width, int height) {
    const Sphere spheres[] = {{-1.6, -0.3, -6, 0.7, QColor(200, 60, 50)},
                              {0, 0, -7, 1, QColor(70, 140, 210)},
                              {1.7, -0.4, -5.5, 0.6, QColor(230, 200, 80)},
                              {0.6, -0.75, -4.4, 0.25, QColor(120, 200, 120)}};
    const double light[] = {-0.5, 0.8, 0.35}; // towards the light, about unit length
    QImage image(width, height, QImage::Format_RGB32);
    for (int py = 0; py < height; ++py) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(py));
        for (int px = 0; px < width; ++px) {
            // A ray from the eye at the origin through the pixel, on a screen one unit away.
            const double dx = (px - width / 2.0) / height, dy = -(py - height / 2.0) / height, dz = -1;
            const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
            const double rx = dx / length, ry = dy / length, rz = dz / length;
            double nearest = 1e9, r = 0, g = 0, b = 0;
            for (const Sphere& s : spheres) {
                const double b2 = rx * s.x + ry * s.y + rz * s.z;
                const double d = b2 * b2 - (s.x * s.x + s.y * s.y + s.z * s.z - s.radius * s.radius);
                if (d < 0 || b2 - std::sqrt(d) >= nearest)
                    continue;
                nearest = b2 - std::sqrt(d);
                const double nx = (rx * nearest - s.x) / s.radius, ny = (ry * nearest - s.y) / s.radius,
                             nz = (rz * nearest - s.z) / s.radius;
                const double diffuse = std::max(0.0, nx * light[0] + ny * light[1] + nz * light[2]);
                const double h = nx * (light[0] - rx) + ny * (light[1] - ry) + nz * (light[2] - rz);
                const double specular = std::pow(std::max(0.0, h / 1.5), 40) * 255;
                const double shade = 0.15 + 0.85 * diffuse;
                r = s.colour.red() * shade + specular;
                g = s.colour.green() * shade + specular;
                b = s.colour.blue() * shade + specular;
            }
            if (nearest == 1e9 && ry < -0.01) { // the floor at y = -1, darker under each sphere
                const double t = -1 / ry, fx = rx * t, fz = rz * t;
                double lit = 1;
                for (const Sphere& s : spheres) {
                    const double distance = std::hypot(fx - s.x, fz - s.z) / (s.radius * 1.8);
                    lit *= 1 - 0.6 * std::exp(-distance * distance * 2);
                }
                const double fade = std::exp(t / 30);
                r = (180 * lit) * fade + 200 * (1 - fade);
                g = (170 * lit) * fade + 215 * (1 - fade);
                b = (160 * lit) * fade + 235 * (1 - fade);
            } else if (nearest == 1e9) {
                r = 200 - 120 * ry, g = 215 - 80 * ry, b = 235 - 20 * ry;
            }
            row[px] = qRgb(std::clamp(int(r + 0.5), 0, 255), std::clamp(int(g + 0.5), 0, 255),
                           std::clamp(int(b + 0.5), 0, 255));
        }
    }
    return image;
}

// A wood texture: rings bent by noise, with a fine grain along them.
QImage wood(int width, int height) {
    const Noise noise(23);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            const double bend = noise(u * 4, v * 16, 4);
            const double ring = std::fmod((u * 14 + bend * 3), 1.0);
            const double grain = noise(u * 400, v * 12, 2);
            const double t = 0.6 * ring * ring + 0.4 * grain;
            row[x] = qRgb(int(150 - 70 * t), int(100 - 50 * t), int(55 - 30 * t));
        }
    }
    return image;
}

// One small tile of shapes, repeated across the picture, as in a patterned background.
QImage tiled(int width, int height) {
    QImage tile(90, 90, QImage::Format_RGB32);
    tile.fill(QColor(238, 232, 220));
    QPainter tilePainter(&tile);
    tilePainter.setRenderHint(QPainter::Antialiasing);
    tilePainter.setPen(QPen(QColor(160, 110, 80), 3));
    tilePainter.setBrush(QColor(200, 150, 120));
    tilePainter.drawEllipse(QPointF(45, 45), 22, 22);
    tilePainter.setPen(QPen(QColor(90, 120, 150), 2));
    tilePainter.drawLine(0, 0, 90, 90);
    tilePainter.drawLine(90, 0, 0, 90);
    tilePainter.setBrush(QColor(120, 160, 110));
    tilePainter.drawRect(QRectF(2, 38, 12, 14));
    tilePainter.end();
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QBrush(tile));
    return image;
}

// A scene in a 16-colour palette, drawn without anti-aliasing and enlarged eight times.
QImage pixelArt(int width, int height) {
    constexpr int Scale = 8;
    QImage small(width / Scale, height / Scale, QImage::Format_RGB32);
    QPainter painter(&small);
    QRandomGenerator random(31);
    const QColor palette[] = {
        QColor(20, 12, 28),    QColor(68, 36, 52),    QColor(48, 52, 109),   QColor(78, 74, 78),
        QColor(133, 76, 48),   QColor(52, 101, 36),   QColor(208, 70, 72),   QColor(117, 113, 97),
        QColor(89, 125, 206),  QColor(210, 125, 44),  QColor(133, 149, 161), QColor(109, 170, 44),
        QColor(210, 170, 153), QColor(109, 194, 202), QColor(218, 212, 94),  QColor(222, 238, 214)};
    for (int band = 0; band < 6; ++band) // a sky in steps
        painter.fillRect(0, band * small.height() / 12, small.width(), small.height() / 12 + 1,
                         palette[band % 2 ? 13 : 8]);
    painter.fillRect(0, small.height() / 2, small.width(), small.height() / 2, palette[5]);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 40; ++i) { // trees, houses and stones
        const int x = int(random.bounded(small.width())),
                  y = small.height() / 2 + int(random.bounded(small.height() / 2));
        painter.setBrush(palette[random.bounded(16)]);
        if (i % 3 == 0) {
            painter.drawRect(x, y - 10, 12, 10);
            painter.setBrush(palette[6]);
            painter.drawPolygon(
                QPolygon({QPoint(x - 2, y - 10), QPoint(x + 6, y - 17), QPoint(x + 14, y - 10)}));
        } else {
            painter.drawEllipse(QPoint(x, y), 3 + i % 5, 4 + i % 4);
            painter.fillRect(x, y + 3, 2, 4, palette[4]);
        }
    }
    painter.end();
    return small.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// Soft light over a plain gradient, with no objects and no noise, as in an abstract wallpaper: so smooth
// that a band's file depends on every match across many rows, which no slice of a few rows shows.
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

QImage withColourSpace(QImage image, const QColorSpace& colourSpace) {
    image.setColorSpace(colourSpace);
    return image;
}

// A picture with a text key, as Convert hands it to the writer: without the text, which it never publishes.
QImage withText(QImage image) {
    image.setText(QStringLiteral("Comment"), QStringLiteral("Rendered for the desktop"));
    QImage picture;
    const CError error = ConversionPicture(image, PixelFormat32bppRGB, image.size(),
                                           QStringLiteral("image/png"), false, picture);
    if (error.IsError())
        std::abort(); // a small picture of the bench's own
    return picture;
}

struct Picture {
    const char* name;
    QImage image;
};

// QImageWriter's file for the picture at path, as Convert wrote it before; its bytes.
QByteArray qtFile(const QImage& image, const QString& path) {
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !QImageWriter(&file, "png").write(image))
        return {};
    file.close();
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The file Convert writes for the picture at path; its bytes.
QByteArray convertFile(const QImage& image, const QString& path) {
    QFile::remove(path);
    if (WriteImageFile(image, path, "png", std::nullopt).IsError())
        return {};
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

double medianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Reads every byte of the picture once: the least any encoder has to do.
double floorMs(const QImage& image, int runs) {
    volatile std::uint64_t sink = 0;
    return medianMs(runs, [&] {
        std::uint64_t sum = 0;
        const uchar* bits = image.constBits();
        for (qsizetype i = 0; i < image.sizeInBytes(); ++i)
            sum += bits[i];
        sink = sum;
    });
}

bool samePixels(const QByteArray& ours, const QByteArray& theirs) {
    const QImage a = QImage::fromData(ours, "png").convertToFormat(QImage::Format_ARGB32);
    const QImage b = QImage::fromData(theirs, "png").convertToFormat(QImage::Format_ARGB32);
    return !a.isNull() && a == b;
}

// Packs and filters every row of the picture on one thread, as the encoder does in each band.
double filterMs(const QImage& picture, png_filter::Path path, int runs) {
    const QImage image =
        picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int channels = image.hasAlphaChannel() ? 4 : 3;
    const std::size_t rowBytes = std::size_t(image.width()) * std::size_t(channels);
    std::vector<std::uint8_t> rows(2 * rowBytes);
    std::vector<std::uint8_t> lines((rowBytes + 1) * std::size_t(image.height()));
    volatile std::uint64_t sink = 0;
    return medianMs(runs, [&] {
        std::uint8_t* current = rows.data();
        std::uint8_t* above = nullptr;
        std::uint64_t zeros = 0;
        for (int y = 0; y < image.height(); ++y) {
            png_filter::PackRow(path, reinterpret_cast<const QRgb*>(image.constScanLine(y)), image.width(),
                                channels, current);
            zeros += png_filter::FilterRow(path, current, above, rowBytes, channels,
                                           lines.data() + std::size_t(y) * (rowBytes + 1))
                         .zeros;
            above = current;
            current = current == rows.data() ? rows.data() + rowBytes : rows.data();
        }
        sink = zeros;
    });
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const bool everyDeflater = argc > 2 && std::strcmp(argv[2], "all") == 0;
    const QImage artwork = withAlpha(1200, 900, false);
    const Picture corpus[] = {
        {"screenshot 1920x1080", screenshot(1920, 1080)},
        {"HiDPI screenshot 3840x2160", screenshot(1920, 1080, 2)},
        {"photo 1920x1080", photo(1920, 1080)},
        {"mixed with alpha 2000x1500", withAlpha(2000, 1500, true)},
        {"partial alpha 1200x900", artwork},
        {"alpha, Display P3 1200x900", withColourSpace(artwork, QColorSpace::DisplayP3)},
        {"alpha, sRGB 1200x900", withColourSpace(artwork, QColorSpace::SRgb)},
        {"3D render 2048x2048", render(2048, 2048)},
        {"wallpaper, text 1920x1080", withText(render(1920, 1080))},
        {"smooth shading 2000x1600", smoothShading(2000, 1600)},
        {"tiled pattern 2048x2048", tiled(2048, 2048)},
        {"wood texture 2048x2048", wood(2048, 2048)},
        {"pixel art 1024x768", pixelArt(1024, 768)},
    };
    if (const char* dir = std::getenv("PNG_CORPUS_SAVE")) {
        int i = 0;
        for (const Picture& picture : corpus)
            picture.image.save(QStringLiteral("%1/corpus%2.png").arg(dir).arg(i++));
    }
    struct Way {
        const char* name;
        PngDeflater deflater;
    };
    std::vector<Way> ways = {{"ours", PngDeflater::Automatic}};
    if (everyDeflater)
        ways.insert(ways.end(), {{"  libdeflate", PngDeflater::Libdeflate}, {"  zlib", PngDeflater::Zlib}});
    const QTemporaryDir dir;
    const QString qtPath = dir.filePath(QStringLiteral("qt.png"));
    const QString ourPath = dir.filePath(QStringLiteral("ours.png"));

    std::printf("PNG encoding, median of %d runs, %d cores\n", runs, QThread::idealThreadCount());
    std::printf("%-28s %-12s %9s %11s %8s %8s %9s %6s\n", "picture", "writer", "time ms", "size", "time x",
                "size x", "floor ms", "pixels");
    double logSum = 0;
    qint64 qtTotal = 0, ourTotal = 0;
    int counted = 0;
    const char* only = std::getenv("PNG_CORPUS_ONLY");
    for (const Picture& picture : corpus) {
        if (only && !std::strstr(picture.name, only))
            continue;
        QByteArray theirs;
        const double qtMs = medianMs(runs, [&] { theirs = qtFile(picture.image, qtPath); });
        std::printf("%-28s %-12s %9.1f %11lld\n", picture.name, "Qt", qtMs,
                    static_cast<long long>(theirs.size()));
        for (const Way& way : ways) {
            // The automatic choice is timed on Convert's path; the others on the writer alone, which
            // leaves pictures it does not take to QImageWriter.
            const bool convert = way.deflater == PngDeflater::Automatic;
            if (!convert && !PngEncodes(picture.image))
                continue;
            QByteArray ours;
            const double ourMs = medianMs(runs, [&] {
                ours = convert ? convertFile(picture.image, ourPath) : EncodePng(picture.image, way.deflater);
            });
            const double timeRatio = ourMs / qtMs;
            std::printf("%-28s %-12s %9.1f %11lld %8.3f %8.3f %9.2f %6s\n", "", way.name, ourMs,
                        static_cast<long long>(ours.size()), timeRatio,
                        double(ours.size()) / double(theirs.size()), floorMs(picture.image, runs),
                        samePixels(ours, theirs) ? "same" : "DIFFER");
            if (convert) {
                logSum += std::log(timeRatio);
                ++counted;
                qtTotal += theirs.size();
                ourTotal += ours.size();
            }
        }
    }
    std::printf("geometric mean of our time ratios: %.3f\n", std::exp(logSum / counted));
    std::printf("whole corpus: %lld bytes against %lld, %.4f x\n", static_cast<long long>(ourTotal),
                static_cast<long long>(qtTotal), double(ourTotal) / double(qtTotal));
    std::printf("\nrow filter on one thread, ms per picture\n%-28s", "picture");
    for (const png_filter::Path path : png_filter::Paths) {
        if (png_filter::Runs(path))
            std::printf(" %9s", png_filter::nameOf(path));
    }
    std::printf("\n");
    for (const Picture& picture : corpus) {
        std::printf("%-28s", picture.name);
        for (const png_filter::Path path : png_filter::Paths) {
            if (png_filter::Runs(path))
                std::printf(" %9.2f", filterMs(picture.image, path, runs));
        }
        std::printf("\n");
    }
    return 0;
}
