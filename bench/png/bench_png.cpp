// PNG encoding of the pictures Convert typically gets, by our writer and by QImageWriter (the library's
// default compression, as Convert used it before), printed as one table: the time and size of each, ours
// as ratios to QImageWriter's, and the time to read every pixel byte once, below which no encoder goes.
// Times are medians of several runs. Every file is decoded again and compared with the picture.
// Below the table, the time one thread takes to pack and filter each picture's rows, on each path of the
// row filter this processor runs.
// Arguments: the number of runs (5 by default), and "all" to add a row for each deflater. With
// PNG_CORPUS_SAVE set to a folder, the pictures are also saved there for a closer look.
#include "image/PngFilterPaths.h"
#include "image/PngWriter.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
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
// text, a sidebar of icons and one small photograph in a viewer.
QImage screenshot(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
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
    painter.drawImage(QRect(1300, 560, 560, 420), photo(560, 420));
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

struct Picture {
    const char* name;
    QImage image;
};

QByteArray qtPng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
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
    const Picture corpus[] = {
        {"screenshot 1920x1080", screenshot(1920, 1080)},
        {"photo 1920x1080", photo(1920, 1080)},
        {"mixed with alpha 2000x1500", withAlpha(2000, 1500, true)},
        {"partial alpha 1200x900", withAlpha(1200, 900, false)},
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

    std::printf("PNG encoding, median of %d runs, %u cores\n", runs, std::thread::hardware_concurrency());
    std::printf("%-28s %-10s %9s %11s %8s %8s %9s %6s\n", "picture", "writer", "time ms", "size", "time x",
                "size x", "floor ms", "pixels");
    double logSum = 0;
    int counted = 0;
    for (const Picture& picture : corpus) {
        QByteArray theirs;
        const double qtMs = medianMs(runs, [&] { theirs = qtPng(picture.image); });
        std::printf("%-28s %-10s %9.1f %11lld\n", picture.name, "Qt", qtMs,
                    static_cast<long long>(theirs.size()));
        for (const Way& way : ways) {
            QByteArray ours;
            const double ourMs = medianMs(runs, [&] { ours = EncodePng(picture.image, way.deflater); });
            const double timeRatio = ourMs / qtMs;
            std::printf("%-28s %-10s %9.1f %11lld %8.3f %8.3f %9.2f %6s\n", "", way.name, ourMs,
                        static_cast<long long>(ours.size()), timeRatio,
                        double(ours.size()) / double(theirs.size()), floorMs(picture.image, runs),
                        samePixels(ours, theirs) ? "same" : "DIFFER");
            if (way.deflater == PngDeflater::Automatic) {
                logSum += std::log(timeRatio);
                ++counted;
            }
        }
    }
    std::printf("geometric mean of our time ratios: %.3f\n", std::exp(logSum / counted));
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
