#include "resources/Icons.h"

#include "resources/ResourceIds.h"
#include "resources/desktop/AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace res {
namespace {

enum class Panel { None, Light, Outlined };

// The menu button's face: a small picture glyph and a downward triangle, on an optional panel.
QPixmap menuButtonFace(Panel panel) {
    QPixmap pixmap(39, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (panel != Panel::None) {
        p.setPen(panel == Panel::Outlined ? QPen(QColor(60, 60, 60), 1) : Qt::NoPen);
        p.setBrush(QColor(230, 236, 244));
        p.drawRoundedRect(QRectF(0.5, 0.5, 38, 23), 4, 4);
    }
    p.setPen(QPen(QColor(70, 90, 120), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(7, 6, 16, 12), 2, 2);
    p.drawLine(QPointF(9, 16), QPointF(14, 11));
    p.drawLine(QPointF(14, 11), QPointF(21, 16));
    QPainterPath triangle;
    triangle.moveTo(27, 10);
    triangle.lineTo(33, 10);
    triangle.lineTo(30, 14);
    triangle.closeSubpath();
    p.fillPath(triangle, QColor(70, 90, 120));
    return pixmap;
}

// The application's picture card at any size.
QPixmap appIcon(int size = 32) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.scale(size / 32.0, size / 32.0);
    DrawAppIcon(p);
    return pixmap;
}

// An open hand for panning: white with a dark outline, 32 x 32.
QPixmap openHand() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath hand;
    const qreal fingerTops[] = {7, 4, 5, 8};
    for (int i = 0; i < 4; ++i)
        hand.addRoundedRect(QRectF(9.5 + i * 3.5, fingerTops[i], 3.5, 14), 1.75, 1.75);
    hand.addRoundedRect(QRectF(9.5, 13, 14, 13), 4, 4);
    QPainterPath thumb;
    thumb.addRoundedRect(QRectF(4, 15, 3.5, 9), 1.75, 1.75);
    QTransform tilt;
    tilt.translate(5.75, 19.5);
    tilt.rotate(-35);
    tilt.translate(-5.75, -19.5);
    hand = hand.united(tilt.map(thumb).translated(3, 0)).simplified();
    p.setPen(QPen(QColor(20, 20, 20), 1.2));
    p.setBrush(Qt::white);
    p.drawPath(hand);
    return pixmap;
}

// The About picture: the application's picture card, large.
QPixmap aboutPicture() {
    QPixmap pixmap(128, 128);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // Drawn at its size rather than scaled up from the 32-pixel icon, so it stays sharp.
    p.drawPixmap(8, 8, appIcon(112));
    return pixmap;
}

} // namespace

QPixmap LoadBitmap(int id) {
    if (id == IDB_ABOUT)
        return aboutPicture();
    return {};
}

QIcon LoadIcon(int id) {
    switch (id) {
    case IDI_APP:
        return QIcon(appIcon());
    case IDI_MENU_REST:
        return QIcon(menuButtonFace(Panel::None));
    case IDI_MENU_HOVER:
        return QIcon(menuButtonFace(Panel::Light));
    case IDI_MENU_PRESSED:
        return QIcon(menuButtonFace(Panel::Outlined));
    default:
        return {};
    }
}

QCursor LoadCursor(int id) {
    if (id == IDC_PAN)
        return QCursor(openHand(), 16, 16);
    return {};
}

} // namespace res
