#include "kit/DialogTemplate.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>

#include <algorithm>
#include <utility>
#include <vector>

namespace kit {
namespace {

Qt::Alignment labelAlignment(unsigned style) {
    Qt::Alignment alignment = Qt::AlignTop;
    if (style & cs::CenterV)
        alignment = Qt::AlignVCenter;
    if (style & cs::CenterH)
        alignment |= Qt::AlignHCenter;
    else if (style & cs::Right)
        alignment |= Qt::AlignRight;
    else
        alignment |= Qt::AlignLeft;
    return alignment;
}

QWidget* makeStandardControl(const ControlTemplate& control, QWidget* parent) {
    switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        auto* button = new QPushButton(parent);
        button->setDefault(control.kind == ControlKind::DefPushButton);
        button->setAutoDefault(false);
        return button;
    }
    case ControlKind::RadioButton:
        return new QRadioButton(parent);
    case ControlKind::CheckBox:
        return new QCheckBox(parent);
    case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        bar->setRange(0, 100);
        bar->setValue(0);
        return bar;
    }
    case ControlKind::Edit:
        return new QLineEdit(parent);
    case ControlKind::MultiLineEdit: {
        auto* edit = new QPlainTextEdit(parent);
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        return edit;
    }
    case ControlKind::TrackBar:
        return new QSlider(Qt::Horizontal, parent);
    case ControlKind::Label:
    case ControlKind::Picture:
        return new QLabel(parent);
    }
    return nullptr;
}

void applyStyle(QWidget& widget, const ControlTemplate& control) {
    const unsigned style = control.style;
    if (auto* label = qobject_cast<QLabel*>(&widget)) {
        label->setAlignment(labelAlignment(style));
        label->setWordWrap(!(style & cs::CenterV) && control.kind == ControlKind::Label);
    }
    if (auto* frame = qobject_cast<QFrame*>(&widget)) {
        if (style & cs::SunkenEdge) {
            frame->setFrameShape(QFrame::Panel); // a one-pixel sunken edge
            frame->setFrameShadow(QFrame::Sunken);
            frame->setLineWidth(1);
        }
    }
    if (auto* text = qobject_cast<QPlainTextEdit*>(&widget))
        text->setReadOnly(style & cs::ReadOnly);
    if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
        edit->setReadOnly(style & cs::ReadOnly);
        edit->setFrame(style & cs::Border);
        if (style & cs::DigitsOnly)
            edit->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    }
    if (auto* slider = qobject_cast<QSlider*>(&widget); slider && (style & cs::AutoTicks))
        slider->setTickPosition(QSlider::TicksBelow);
    widget.setFocusPolicy((style & cs::TabStop) || qobject_cast<QLineEdit*>(&widget) ||
                                  qobject_cast<QPlainTextEdit*>(&widget) || qobject_cast<QSlider*>(&widget)
                              ? Qt::StrongFocus
                              : Qt::NoFocus);
    widget.setEnabled(!(style & cs::Disabled));
    widget.setVisible(!(style & cs::Hidden));
}

void applyText(QWidget& widget, const QString& text) {
    if (auto* button = qobject_cast<QAbstractButton*>(&widget))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(&widget))
        label->setText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(&widget))
        edit->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(&widget))
        plain->setPlainText(text);
    else
        widget.setProperty("text", text); // custom controls declare a "text" property
}

// The kinds whose text the template's fixed width may cut off in a font other than the one the
// template was drawn for.
bool showsText(const ControlTemplate& control) {
    if (!control.text)
        return false;
    switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
    case ControlKind::Label:
    case ControlKind::RadioButton:
    case ControlKind::CheckBox:
        return true;
    default:
        return false;
    }
}

bool wrapsLines(const QWidget& widget) {
    const auto* label = qobject_cast<const QLabel*>(&widget);
    return label && label->wordWrap();
}

// The width a control needs for its text: a label that breaks its lines needs its longest word, anything
// else its one line.
int neededWidth(const QWidget& widget) {
    return wrapsLines(widget) ? widget.minimumSizeHint().width() : widget.sizeHint().width();
}

bool startsAtTop(const QWidget& widget) {
    const auto* label = qobject_cast<const QLabel*>(&widget);
    return label && (label->alignment() & Qt::AlignTop);
}

int neededHeight(const QWidget& widget, int width) {
    return wrapsLines(widget) ? widget.heightForWidth(width) : widget.sizeHint().height();
}

// Extra width put into the layout at vertical lines of the template. A left edge on a line moves with it,
// a right edge only when it lies past the line, so that the control that asked for the room keeps its
// place and what spans the line stretches.
class Widening {
public:
    void insert(int line, int pixels) { m_lines.emplace_back(line, pixels); }
    int total() const {
        int sum = 0;
        for (const auto& [line, pixels] : m_lines)
            sum += pixels;
        return sum;
    }
    QRect map(const QRect& r) const {
        int left = r.left(), right = r.left() + r.width();
        for (const auto& [line, pixels] : m_lines) {
            if (r.left() >= line)
                left += pixels;
            if (r.left() + r.width() > line)
                right += pixels;
        }
        return QRect(left, r.top(), right - left, r.height());
    }

private:
    std::vector<std::pair<int, int>> m_lines;
};

struct Placed {
    QWidget* widget;
    QRect original; // in pixels, as the template has it
    bool fits;      // shows text that must fit
    bool growsLeft; // right-aligned text keeps its right edge
};

// One past the last pixel, as templates count: left plus width.
int rightOf(const QRect& r) {
    return r.left() + r.width();
}
int bottomOf(const QRect& r) {
    return r.top() + r.height();
}

bool sameRow(const QRect& a, const QRect& b) {
    return a.top() < bottomOf(b) && b.top() < bottomOf(a);
}

// How much further right everything from the control's right edge on must go, for it to end at
// `right` and still keep its gap to each neighbour after it on its row.
int shortfallAfter(const Placed& control, int right, const std::vector<Placed>& placed,
                   const Widening& widening, int keptGapLimit) {
    const int edge = rightOf(control.original);
    int shortfall = 0;
    for (const Placed& other : placed) {
        if (&other == &control || other.original.left() < edge || !sameRow(other.original, control.original))
            continue;
        const int gap = std::min(other.original.left() - edge, keptGapLimit);
        shortfall = std::max(shortfall, right + gap - widening.map(other.original).left());
    }
    return shortfall;
}

// How much further right everything from the control's left edge on must go, for it to begin at
// `left` and still keep its gap to each neighbour before it on its row and to the dialog's left edge.
int shortfallBefore(const Placed& control, int left, const std::vector<Placed>& placed,
                    const Widening& widening, int keptGapLimit) {
    const int edge = control.original.left();
    int shortfall = std::min(edge, keptGapLimit) - left;
    for (const Placed& other : placed) {
        const int otherRight = rightOf(other.original);
        if (&other == &control || otherRight > edge || !sameRow(other.original, control.original))
            continue;
        const int gap = std::min(edge - otherRight, keptGapLimit);
        shortfall = std::max(shortfall, rightOf(widening.map(other.original)) + gap - left);
    }
    return shortfall;
}

// Widens each text control that its template makes too narrow for its text in the dialog's font. Where
// the wider control would come closer to a neighbour on its row than the template's gap (at most
// MaxKeptGap units), everything from there on to the right moves over and the dialog grows with it, so
// that columns stay aligned and stretched controls still reach the right edge. A control that needs more
// height grows around its middle, or downwards when its text starts at the top. Returns the client
// size that holds every control.
QSize fitTexts(std::vector<Placed>& placed, QSize clientSize, const DialogUnits& units) {
    constexpr int MaxKeptGap = 4;
    const int keptGapLimit = units.toPixelsX(MaxKeptGap);
    std::vector<const Placed*> order;
    for (const Placed& p : placed)
        order.push_back(&p);
    std::stable_sort(order.begin(), order.end(), [](const Placed* a, const Placed* b) {
        return a->original.left() < b->original.left();
    });

    Widening widening;
    for (const Placed* p : order) {
        if (!p->fits)
            continue;
        const QRect now = widening.map(p->original);
        const int width = neededWidth(*p->widget);
        if (width <= now.width())
            continue;
        if (p->growsLeft) {
            const int shortfall = shortfallBefore(*p, rightOf(now) - width, placed, widening, keptGapLimit);
            if (shortfall > 0)
                widening.insert(p->original.left(), shortfall);
        } else {
            const int shortfall = shortfallAfter(*p, now.left() + width, placed, widening, keptGapLimit);
            if (shortfall > 0)
                widening.insert(rightOf(p->original), shortfall);
        }
    }

    // The template's own margins to the right and bottom edges are the least a grown control keeps.
    int marginX = clientSize.width(), marginY = clientSize.height();
    for (const Placed& p : placed) {
        marginX = std::min(marginX, clientSize.width() - rightOf(p.original));
        marginY = std::min(marginY, clientSize.height() - bottomOf(p.original));
    }
    marginX = std::max(0, marginX);
    marginY = std::max(0, marginY);
    QSize size(clientSize.width() + widening.total(), clientSize.height());
    for (Placed& p : placed) {
        QRect r = widening.map(p.original);
        if (p.fits) {
            const int width = neededWidth(*p.widget);
            if (width > r.width()) {
                if (p.growsLeft)
                    r.setLeft(rightOf(r) - width);
                else
                    r.setWidth(width);
            }
            const int height = neededHeight(*p.widget, r.width());
            if (height > r.height()) {
                const int top =
                    startsAtTop(*p.widget) ? r.top() : std::max(0, r.top() - (height - r.height()) / 2);
                r = QRect(r.left(), top, r.width(), height);
            }
        }
        p.widget->setGeometry(r);
        size = size.expandedTo(QSize(rightOf(r) + marginX, bottomOf(r) + marginY));
    }
    return size;
}

} // namespace

void applyTemplate(QWidget& widget, const ControlTemplate& control, const DialogUnits& units) {
    setControlId(widget, control.id);
    widget.setGeometry(units.toPixels(control.units));
    if (control.text)
        applyText(widget, QString::fromUtf8(control.text));
    applyStyle(widget, control);
}

void buildDialog(QDialog& dialog, const DialogTemplate& dialogTemplate, const DialogUnits& units,
                 const ControlFactory& factory) {
    dialog.setWindowTitle(QString::fromUtf8(dialogTemplate.caption));
    std::vector<Placed> placed;
    QWidget* previous = nullptr;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        QWidget* widget = factory ? factory(control, &dialog) : nullptr;
        if (!widget)
            widget = makeStandardControl(control, &dialog);
        applyTemplate(*widget, control, units);
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
        const bool rightAligned = (control.style & cs::Right) && !(control.style & cs::CenterH);
        placed.push_back(
            {widget, widget->geometry(), showsText(control), rightAligned && qobject_cast<QLabel*>(widget)});
    }
    const QSize clientSize = fitTexts(placed, units.toPixels(dialogTemplate.units), units);
    dialog.resize(clientSize);
    if (dialogTemplate.resizable)
        dialog.setMinimumSize(clientSize);
    else
        dialog.setFixedSize(clientSize);
}

int controlId(const QWidget* widget) {
    const QVariant id = widget->property(ControlIdProperty);
    return id.isValid() ? id.toInt() : NoControlId;
}

void setControlId(QWidget& widget, int id) {
    widget.setProperty(ControlIdProperty, id);
}

QWidget* findControl(const QWidget* root, int id) {
    const auto children = root->findChildren<QWidget*>();
    for (QWidget* child : children)
        if (controlId(child) == id)
            return child;
    return nullptr;
}

} // namespace kit
