#include "image/StaticBitmap.h"

#include <QPainter>

CStaticBitmap::CStaticBitmap(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setLineWidth(1);
}

void CStaticBitmap::setText(const QString& text) {
    m_text = text;
    update();
}

void CStaticBitmap::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextWordWrap, m_text);
}
