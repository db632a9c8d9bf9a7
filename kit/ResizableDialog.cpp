#include "kit/ResizableDialog.h"

#include <QResizeEvent>

#include <cmath>

namespace kit {

CResizableDialog::CResizableDialog(QWidget* parent) : QDialog(parent) {
    setSizeGripEnabled(true);
}

void CResizableDialog::ResizableInit() {
    m_initial_client_size = size();
}

QPoint CResizableDialog::anchorPoint(QPointF percent, QSize clientSize) const {
    return QPoint(static_cast<int>(std::lround(clientSize.width() * percent.x() / 100.0)),
                  static_cast<int>(std::lround(clientSize.height() * percent.y() / 100.0)));
}

void CResizableDialog::AddAnchor(QWidget* control, QPointF topLeftPercent, QPointF bottomRightPercent) {
    if (!control)
        return;
    const QRect r = control->geometry();
    // Offsets are taken against the size recorded by ResizableInit, the size the layout was drawn for.
    const QPoint topLeftAnchor = anchorPoint(topLeftPercent, m_initial_client_size);
    const QPoint bottomRightAnchor = anchorPoint(bottomRightPercent, m_initial_client_size);
    const QPoint bottomRight(r.x() + r.width(), r.y() + r.height());
    m_anchors.push_back({control, topLeftPercent, bottomRightPercent, r.topLeft() - topLeftAnchor,
                         bottomRight - bottomRightAnchor});
}

void CResizableDialog::FitAnchoredWidth(QWidget* control) {
    const int missing = control->sizeHint().width() - control->width();
    if (missing <= 0)
        return;
    for (Anchor& anchor : m_anchors)
        if (anchor.control == control)
            anchor.topLeftOffset.rx() -= missing;
    control->setGeometry(control->geometry().adjusted(-missing, 0, 0, 0));
}

void CResizableDialog::ArrangeLayout() {
    const QSize clientSize = size();
    for (const Anchor& anchor : m_anchors) {
        if (!anchor.control)
            continue;
        const QPoint topLeft = anchorPoint(anchor.topLeftPercent, clientSize) + anchor.topLeftOffset;
        const QPoint bottomRight =
            anchorPoint(anchor.bottomRightPercent, clientSize) + anchor.bottomRightOffset;
        anchor.control->setGeometry(
            QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y())));
    }
}

void CResizableDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    ArrangeLayout();
}

} // namespace kit
