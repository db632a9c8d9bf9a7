#include "preview/DragBadge.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

constexpr int FocusRingWidth = 2;

} // namespace

CDragBadge::CDragBadge(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setAccessibleName(QStringLiteral("Link to the uploaded picture"));
    hide();
}

void CDragBadge::paintEvent(QPaintEvent*) {
    if (!hasFocus())
        return; // the preview has painted the badge under this control
    // In the highlight colour and not the style's dotted frame: the ring lies over any picture.
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), FocusRingWidth));
    const int inset = FocusRingWidth / 2;
    painter.drawRect(rect().adjusted(inset, inset, -inset, -inset));
}

void CDragBadge::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            emit activated();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}
