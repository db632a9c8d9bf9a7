#include "resources/Templates.h"

#include "resources/ResourceIds.h"

#include <array>

namespace res {
namespace {

using kit::ControlKind;
namespace cs = kit::cs;

constexpr std::array mainControls{
    kit::ControlTemplate{IDC_MENU_BUTTON, ControlKind::PushButton, nullptr, {253, 7, 26, 15}, cs::TabStop},
    kit::ControlTemplate{
        IDC_CONVERT, ControlKind::PushButton, "Convert", {7, 7, 53, 16}, cs::TabStop | cs::Disabled},
    kit::ControlTemplate{IDC_PREVIEW,
                         ControlKind::Label,
                         "No suitable image on the clipboard",
                         {7, 29, 272, 122},
                         cs::CenterH | cs::CenterV | cs::SunkenEdge},
    kit::ControlTemplate{IDC_PNG,
                         ControlKind::RadioButton,
                         "PNG (best for graphics)",
                         {67, 7, 89, 16},
                         cs::Group | cs::TabStop},
    kit::ControlTemplate{IDC_JPG, ControlKind::RadioButton, "JPG (Best for photos)", {163, 7, 83, 16}, 0},
    kit::ControlTemplate{IDC_CORNER_BOX, ControlKind::Label, nullptr, {267, 140, 12, 11}, cs::Hidden},
    kit::ControlTemplate{
        IDC_STATUS, ControlKind::Label, "No image", {180, 155, 94, 11}, cs::Right | cs::CenterV},
    kit::ControlTemplate{
        IDC_PROGRESS, ControlKind::ProgressBar, nullptr, {7, 155, 148, 10}, cs::Border | cs::Hidden},
    kit::ControlTemplate{
        IDC_PERCENT, ControlKind::Label, "0%", {156, 155, 20, 11}, cs::Right | cs::CenterV | cs::Hidden},
};

} // namespace

const kit::DialogTemplate& MainDialogTemplate() {
    static const kit::DialogTemplate main{IDD_MAIN, "Glintpost", {286, 170}, true, mainControls};
    return main;
}

QString LoadString(int id) {
    switch (id) {
    case IDS_HELP:
        return QStringLiteral("Help");
    case IDS_WEBSITE:
        return QStringLiteral("Website");
    case IDS_SETTINGS:
        return QStringLiteral("Settings");
    case IDS_ABOUT:
        return QStringLiteral("About");
    default:
        return {};
    }
}

} // namespace res
