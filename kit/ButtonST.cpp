#include "kit/ButtonST.h"

#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace kit {

CButtonST::CButtonST(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    setAttribute(Qt::WA_Hover);
}

void CButtonST::SetIcon(const QIcon& hover, const QIcon& rest, const QIcon& pressed) {
    m_hover = hover;
    m_rest = rest;
    m_pressed = pressed;
    update();
}

CButtonST::Face CButtonST::currentFace() const {
    if (isDown())
        return Face::Pressed;
    if (m_hovered && isEnabled())
        return Face::Hover;
    return Face::Rest;
}

void CButtonST::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    if (m_draw_border) {
        QStyleOptionButton option;
        initStyleOption(&option);
        option.icon = QIcon();
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButtonBevel, option);
    }
    const QIcon* icon = &m_rest;
    switch (currentFace()) {
    case Face::Pressed:
        icon = &m_pressed;
        break;
    case Face::Hover:
        icon = &m_hover;
        break;
    case Face::Rest:
        break;
    }
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    icon->paint(&painter, rect(), Qt::AlignCenter, mode);
    if (hasFocus()) {
        // Drawn last, over the icon: a keyboard user sees where Space and Enter go.
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void CButtonST::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QPushButton::enterEvent(event);
}

void CButtonST::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QPushButton::leaveEvent(event);
}

} // namespace kit
