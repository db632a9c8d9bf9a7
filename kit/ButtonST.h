#pragma once

#include <QIcon>
#include <QPushButton>

namespace kit {

// A flat push button drawn as one of three icons: at rest, under the pointer, and pressed. A
// disabled button draws its icon greyed, and one with the focus the style's focus frame over it.
class CButtonST : public QPushButton {
    Q_OBJECT
public:
    explicit CButtonST(QWidget* parent = nullptr);

    void SetIcon(const QIcon& hover, const QIcon& rest, const QIcon& pressed);
    void DrawBorder(bool draw) {
        m_draw_border = draw;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum class Face { Rest, Hover, Pressed };
    // Which of the three icons the button shows now.
    Face currentFace() const;

    QIcon m_hover;
    QIcon m_rest;
    QIcon m_pressed;
    bool m_hovered = false;
    bool m_draw_border = true;
};

} // namespace kit
