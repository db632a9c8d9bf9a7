#pragma once

#include <QDialog>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <vector>

namespace kit {

// A dialog whose controls follow anchor points given in percent of the client area. Each control
// keeps the distance of its top-left and bottom-right corners to their anchor points that it had when
// the anchors were recorded. A size grip sits in the bottom-right corner while the window is not
// maximized.
class CResizableDialog : public QDialog {
    Q_OBJECT
public:
    explicit CResizableDialog(QWidget* parent = nullptr);

    // Records the current client size as the reference for all anchors added afterwards.
    void ResizableInit();
    void AddAnchor(QWidget* control, QPointF topLeftPercent, QPointF bottomRightPercent);
    // Widens an anchored control to the left until its text fits, and keeps that width as the window
    // resizes: for texts set while the window runs, which the template's width was not made for.
    void FitAnchoredWidth(QWidget* control);
    void ArrangeLayout();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Anchor {
        QPointer<QWidget> control;
        QPointF topLeftPercent;
        QPointF bottomRightPercent;
        QPoint topLeftOffset;
        QPoint bottomRightOffset;
    };

    QPoint anchorPoint(QPointF percent, QSize clientSize) const;

    QSize m_initial_client_size;
    std::vector<Anchor> m_anchors;
};

} // namespace kit
