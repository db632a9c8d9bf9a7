#include "image/VectorPicture.h"

#include "image/CheckedImage.h"
#include "image/Decoder.h"
#include "image/Fitting.h"
#include "image/SelfContainedSvg.h"

#include <QPainter>
#include <QSvgRenderer>

namespace {

// The only way a document reaches the renderer.
void load(QSvgRenderer& renderer, const QByteArray& svg) {
    renderer.load(SelfContainedSvg(svg)); // an unreadable document leaves the renderer invalid
}

} // namespace

QSize VectorPictureSize(const QByteArray& svg) {
    QSvgRenderer renderer;
    load(renderer, svg);
    const QSize size = renderer.isValid() ? renderer.defaultSize() : QSize();
    return size.isEmpty() ? QSize(0, 0) : size;
}

CError CheckVectorPicture(const QByteArray& svg, int maxSize) {
    CError result;
    const QSize size = VectorPictureSize(svg);
    if (size.isEmpty()) {
        result.SetError(); // a document without a readable size has no picture in it
        return result;
    }
    const FittedSize fitted = FitToMaxSize(size.width(), size.height(), maxSize);
    if (!WithinAllocationLimit({fitted.width, fitted.height}, 32))
        return PictureTooLarge({fitted.width, fitted.height});
    return result;
}

void DrawVectorPicture(QPainter& painter, const QByteArray& svg, const QRectF& rect) {
    QSvgRenderer renderer;
    load(renderer, svg);
    if (renderer.isValid())
        renderer.render(&painter, rect);
}

QImage RenderVectorPicture(const QByteArray& svg, QSize size) {
    if (size.isEmpty() || !WithinAllocationLimit(size, 32))
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    QPainter painter(&image);
    DrawVectorPicture(painter, svg, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}
