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

} // namespace

void applyTemplate(QWidget& widget, const ControlTemplate& control, const DialogUnits& units) {
    widget.setProperty(ControlIdProperty, control.id);
    widget.setGeometry(units.toPixels(control.units));
    if (control.text)
        applyText(widget, QString::fromUtf8(control.text));
    applyStyle(widget, control);
}

void buildDialog(QDialog& dialog, const DialogTemplate& dialogTemplate, const DialogUnits& units,
                 const ControlFactory& factory) {
    dialog.setWindowTitle(QString::fromUtf8(dialogTemplate.caption));
    const QSize clientSize = units.toPixels(dialogTemplate.units);
    dialog.resize(clientSize);
    if (!dialogTemplate.resizable)
        dialog.setFixedSize(clientSize);
    QWidget* previous = nullptr;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        QWidget* widget = factory ? factory(control, &dialog) : nullptr;
        if (!widget)
            widget = makeStandardControl(control, &dialog);
        applyTemplate(*widget, control, units);
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

int controlId(const QWidget* widget) {
    const QVariant id = widget->property(ControlIdProperty);
    return id.isValid() ? id.toInt() : NoControlId;
}

QWidget* findControl(const QWidget* root, int id) {
    const auto children = root->findChildren<QWidget*>();
    for (QWidget* child : children)
        if (controlId(child) == id)
            return child;
    return nullptr;
}

} // namespace kit
