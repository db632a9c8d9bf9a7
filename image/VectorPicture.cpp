#include "image/VectorPicture.h"

#include <QPainter>
#include <QSvgRenderer>

QSize VectorPictureSize(const QByteArray& svg) {
    QSvgRenderer renderer(svg);
    const QSize size = renderer.isValid() ? renderer.defaultSize() : QSize();
    return size.isEmpty() ? QSize(0, 0) : size;
}

void DrawVectorPicture(QPainter& painter, const QByteArray& svg, const QRectF& rect) {
    QSvgRenderer renderer(svg);
    if (renderer.isValid())
        renderer.render(&painter, rect);
}

QImage RenderVectorPicture(const QByteArray& svg, QSize size) {
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    QPainter painter(&image);
    DrawVectorPicture(painter, svg, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}
