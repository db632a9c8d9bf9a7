#pragma once

#include <QWidget>

// The keyboard's and the screen reader's handle on the badge that the preview paints over an
// uploaded picture: a see-through control on top of it that takes the focus in the Tab order, draws
// a ring while it has it, and carries the badge's tooltip and context menu. The mouse passes
// through to the window, which starts the drag.
class CDragBadge : public QWidget {
    Q_OBJECT
public:
    explicit CDragBadge(QWidget* parent = nullptr);

signals:
    // Enter or Return while the badge has the focus.
    void activated();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
