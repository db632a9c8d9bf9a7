// Draws the application's icon for the desktop's icon theme: a scalable SVG and PNGs at the sizes
// the hicolor theme looks for, laid out as DIR/scalable/apps/ID.svg and DIR/NxN/apps/ID.png.
#include "resources/desktop/AppIcon.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

namespace {

// Must equal the grid DrawAppIcon draws on: the SVG view box and the PNG scale factor are both
// taken from it.
constexpr int GridSize = 32;
constexpr int PngSizes[] = {16, 32, 48, 64, 128, 256};

// mkpath creates missing parents and also succeeds when the folder exists, so a second run into
// the same directory works.
bool makeFolder(const QString& path) {
    if (QDir().mkpath(path))
        return true;
    std::fprintf(stderr, "cannot create %s\n", qPrintable(path));
    return false;
}

bool writeSvg(const QString& folder, const QString& id) {
    if (!makeFolder(folder))
        return false;
    const QString path = folder + QLatin1Char('/') + id + QLatin1String(".svg");
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(GridSize, GridSize));
    // With a view box as large as the size, one drawing unit is one nominal pixel, so the SVG
    // needs no scaling.
    svg.setViewBox(QRect(0, 0, GridSize, GridSize));
    svg.setResolution(96); // so that the nominal size is GridSize pixels
    svg.setTitle(QStringLiteral("Glintpost"));
    QPainter p;
    if (!p.begin(&svg)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    res::DrawAppIcon(p);
    return p.end();
}

bool writePng(const QString& folder, const QString& id, int size) {
    if (!makeFolder(folder))
        return false;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the drawing does not cover the corners outside the
    // card.
    image.fill(Qt::transparent);
    QPainter p(&image);
    // For size 48 the factor is 1.5, so the 28-unit card becomes 42 pixels wide.
    p.scale(double(size) / GridSize, double(size) / GridSize);
    res::DrawAppIcon(p);
    // Painting has to end before the image is converted and saved.
    p.end();
    const QString path = folder + QLatin1Char('/') + id + QLatin1String(".png");
    if (image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Qt takes its own options out of argc and argv here, so the count below sees only the
    // remaining arguments.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR ICON_ID\n", argv[0]);
        // Wrong usage exits with 2, a failed write with 1; the first failure stops the run and
        // leaves earlier files in place.
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString id = QString::fromLocal8Bit(argv[2]);
    if (!writeSvg(root + QLatin1String("/scalable/apps"), id))
        return 1;
    for (const int size : PngSizes)
        if (!writePng(root + QStringLiteral("/%1x%1/apps").arg(size), id, size))
            return 1;
    return 0;
}
