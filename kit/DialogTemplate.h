#pragma once

#include "kit/DialogUnits.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <span>

class QDialog;

namespace kit {

enum class ControlKind {
    PushButton,
    DefPushButton,
    Label,
    RadioButton,
    CheckBox,
    ProgressBar,
    Edit,
    MultiLineEdit,
    TrackBar,
    Picture
};

// Style bits of one control in a template.
namespace cs {
inline constexpr unsigned TabStop = 1u << 0;
inline constexpr unsigned Disabled = 1u << 1;
inline constexpr unsigned Hidden = 1u << 2;
inline constexpr unsigned CenterH = 1u << 3;
inline constexpr unsigned CenterV = 1u << 4;
inline constexpr unsigned Right = 1u << 5;
inline constexpr unsigned SunkenEdge = 1u << 6;
inline constexpr unsigned Border = 1u << 7;
inline constexpr unsigned ReadOnly = 1u << 8;
inline constexpr unsigned DigitsOnly = 1u << 9;
inline constexpr unsigned AutoTicks = 1u << 10;
inline constexpr unsigned Group = 1u << 11;
} // namespace cs

inline constexpr int NoControlId = -1;

struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* text;
    QRect units; // position and size in dialog units
    unsigned style;
};

struct DialogTemplate {
    int id;
    const char* caption;
    QSize units;
    bool resizable;
    std::span<const ControlTemplate> controls;
};

// Makes the widget for a control of a kind the builder does not know itself (a custom class by id),
// or returns null to get the standard widget for the control's kind.
using ControlFactory = std::function<QWidget*(const ControlTemplate&, QWidget* parent)>;

// Creates the template's controls as children of the dialog, in template (and tab) order, sized from
// dialog units, and sets the dialog's client size. Each control carries its numeric id in the
// property "controlId".
// Dialog units follow the font's average character, not the texts themselves, so in another font a
// text may need more room than its template gives it: a label, radio button, check box or push button
// is widened to its text (a right-aligned label to the left). Where that would crowd a neighbour on its
// row, everything to the right moves over, so that columns stay aligned, and the dialog grows with it. A
// label that breaks its lines keeps its width and gets the height its lines need. The client size is then the
// least a resizable dialog can be made.
void buildDialog(QDialog& dialog, const DialogTemplate& dialogTemplate, const DialogUnits& units,
                 const ControlFactory& factory = {});

// Applies a template's text, geometry and initial state to a widget made by a factory.
void applyTemplate(QWidget& widget, const ControlTemplate& control, const DialogUnits& units);

inline constexpr const char* ControlIdProperty = "controlId";

int controlId(const QWidget* widget);
// Gives a widget laid out in code the id by which findControl finds it, as a template's control has.
void setControlId(QWidget& widget, int id);
QWidget* findControl(const QWidget* root, int id);

template <typename T> T* findControl(const QWidget* root, int id) {
    return qobject_cast<T*>(findControl(root, id));
}

} // namespace kit
