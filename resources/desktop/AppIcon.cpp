/*
 * Paints a blue rounded card, then a yellow disc, then a white hill polygon, each over the ones
 * before it, and leaves the caller's painter state as it was.
 */
#include "resources/desktop/AppIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace res {

void DrawAppIcon(QPainter& p) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(40, 120, 200));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    p.setBrush(QColor(255, 210, 60));
    p.drawEllipse(QRectF(8, 8, 8, 8));
    p.setBrush(Qt::white);
    QPainterPath hill;
    hill.moveTo(5, 26);
    hill.lineTo(14, 16);
    hill.lineTo(20, 22);
    hill.lineTo(23, 19);
    hill.lineTo(27, 26);
    hill.closeSubpath();
    p.drawPath(hill);
    p.restore();
}

} // namespace res
