// The widget kit on its own: dialog units, anchored layout and the flat button's faces.
#include "kit/ButtonST.h"
#include "kit/DialogUnits.h"
#include "kit/ResizableDialog.h"

#include "tests/support/Clipboard.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(DialogUnits, RoundHalfAwayFromZero) {
    const struct {
        int a, b, c, expected;
    } cases[] = {
        {7, 6, 4, 11},   // 10.5
        {5, 6, 4, 8},    // 7.5
        {1, 13, 8, 2},   // 1.625
        {3, 13, 8, 5},   // 4.875
        {-7, 6, 4, -11}, // the same distance from zero below it
        {7, -6, 4, -11}, {7, 6, -4, -11}, {0, 6, 4, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kit::mulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

// With a base unit of 6 x 13, x is scaled by 6/4 and y by 13/8, and both edges are rounded
// separately. The unit square at (1, 1) runs from 1.5 to 3 across, so from 2 to 3: it is 1 pixel
// wide, where its width alone would round to 2.
TEST(DialogUnits, RectanglesConvertTheirEdgesNotTheirSize) {
    const kit::DialogUnits reference(6, 13);
    const struct {
        QRect units;
        QRect pixels;
    } cases[] = {
        // Left 7 -> 10.5 -> 11, right 57 -> 85.5 -> 86: the width is 75, not 50 * 1.5 rounded.
        {QRect(7, 7, 50, 14), QRect(11, 11, 75, 23)},
        {QRect(0, 0, 286, 170), QRect(0, 0, 429, 276)},
        {QRect(1, 1, 1, 1), QRect(2, 2, 1, 1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reference.toPixels(c.units), c.pixels);
    EXPECT_EQ(reference.toPixels(QSize(286, 170)), QSize(429, 276));
}

// Anchors are percentages of the dialog's growth. From 200 x 100 to 300 x 160 it grows by 100 and
// 60, so a corner anchored at {50, 50} moves by 50 and 30: (90, 45) becomes (140, 75).
TEST(ResizableDialog, ControlsKeepTheirDistanceToTheirAnchors) {
    kit::CResizableDialog dialog;
    dialog.resize(200, 100);
    struct Row {
        const char* name;
        QPointF topLeft, bottomRight;
        QRect before, after;
    };
    const Row rows[] = {
        {"fixed to the top left", {0, 0}, {0, 0}, QRect(10, 10, 30, 20), QRect(10, 10, 30, 20)},
        {"stretched both ways", {0, 0}, {100, 100}, QRect(10, 40, 180, 50), QRect(10, 40, 280, 110)},
        {"follows the bottom right", {100, 100}, {100, 100}, QRect(170, 80, 20, 10), QRect(270, 140, 20, 10)},
        {"stretched across only", {0, 100}, {100, 100}, QRect(0, 90, 200, 10), QRect(0, 150, 300, 10)},
        {"kept in the middle", {50, 50}, {50, 50}, QRect(90, 45, 20, 10), QRect(140, 75, 20, 10)},
    };
    std::vector<QWidget*> controls;
    for (const Row& row : rows) {
        auto* control = new QWidget(&dialog);
        control->setGeometry(row.before);
        controls.push_back(control);
    }
    dialog.ResizableInit();
    for (std::size_t i = 0; i < controls.size(); ++i)
        dialog.AddAnchor(controls[i], rows[i].topLeft, rows[i].bottomRight);
    // The dialog is not shown, and Qt holds back the resize event of a hidden widget, so the
    // layout has to be asked for directly.
    dialog.resize(300, 160);
    dialog.ArrangeLayout();
    for (std::size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ(controls[i]->geometry(), rows[i].after) << rows[i].name;
}

QIcon solid(QColor colour) {
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Grabbing paints the widget on the spot, shown or not. The alpha bits are forced on because
// QColor::rgb() returns an opaque value, and the two are compared as whole numbers.
QRgb centreOf(QWidget& widget) {
    const QImage image = widget.grab().toImage();
    return image.pixel(image.width() / 2, image.height() / 2) | 0xFF000000;
}

TEST(FlatButton, ShowsTheIconOfItsState) {
    kit::CButtonST button;
    button.resize(16, 16);
    button.DrawBorder(false);
    const QColor rest(200, 0, 0), hover(0, 200, 0), pressed(0, 0, 200);
    // The arguments are the hover icon, the resting icon and the pressed icon, in that order.
    button.SetIcon(solid(hover), solid(rest), solid(pressed));
    EXPECT_EQ(centreOf(button), rest.rgb());

    QEnterEvent enter(QPointF(8, 8), QPointF(8, 8), QPointF(8, 8));
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_EQ(centreOf(button), hover.rgb());

    // The pointer is still over the button, so this also checks that pressed wins over hover.
    button.setDown(true);
    EXPECT_EQ(centreOf(button), pressed.rgb());
    button.setDown(false);

    // Disabled, the pointer over it changes nothing and the resting icon is drawn greyed.
    button.setEnabled(false);
    // solid() supplies a normal pixmap alone, and the grey is derived from it by the style. The
    // expected colour is therefore made the same way instead of being written down.
    const QImage greyedRest = solid(rest).pixmap(16, QIcon::Disabled).toImage();
    EXPECT_EQ(centreOf(button), greyedRest.pixel(8, 8) | 0xFF000000);

    QEvent leave(QEvent::Leave);
    button.setEnabled(true);
    QCoreApplication::sendEvent(&button, &leave);
    EXPECT_EQ(centreOf(button), rest.rgb());
}

// Tab brings the keyboard focus, and a keyboard user must see where Space and Enter go.
TEST(FlatButton, ShowsWhenItHasTheKeyboardFocus) {
    QWidget window;
    auto* before = new QPushButton(QStringLiteral("before"), &window);
    auto* button = new kit::CButtonST(&window);
    button->setGeometry(100, 0, 40, 24);
    button->DrawBorder(false);
    button->SetIcon(solid(Qt::green), solid(Qt::red), solid(Qt::blue));
    window.show();
    window.activateWindow();
    // The window system activates a window some time after the request, and hasFocus() is true
    // only inside the active window.
    ASSERT_TRUE(testing_support::waitFor([&] { return window.isActiveWindow(); }));
    before->setFocus();
    const QImage unfocused = button->grab().toImage();

    // The focus chain follows the order of creation, so Tab on the first button leads to the flat
    // one.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(before, &tab);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_NE(button->grab().toImage(), unfocused);
}

} // namespace
