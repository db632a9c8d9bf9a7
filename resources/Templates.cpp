#include "resources/Templates.h"

#include "resources/ResourceIds.h"

#include <array>

namespace res {
namespace {

using kit::ControlKind;
namespace cs = kit::cs;

constexpr std::array mainControls{
    kit::ControlTemplate{IDC_MENU_BUTTON, ControlKind::PushButton, nullptr, {293, 7, 26, 15}, cs::TabStop},
    kit::ControlTemplate{
        IDC_CONVERT, ControlKind::PushButton, "Convert", {7, 7, 53, 16}, cs::TabStop | cs::Disabled},
    kit::ControlTemplate{IDC_PREVIEW,
                         ControlKind::Label,
                         "No suitable image on the clipboard",
                         {7, 29, 312, 122},
                         cs::CenterH | cs::CenterV | cs::SunkenEdge},
    kit::ControlTemplate{IDC_PNG,
                         ControlKind::RadioButton,
                         RowOf(OutputFormat::Png).label,
                         {67, 7, 89, 16},
                         cs::Group | cs::TabStop},
    kit::ControlTemplate{
        IDC_JPG, ControlKind::RadioButton, RowOf(OutputFormat::Jpeg).label, {163, 7, 83, 16}, 0},
    kit::ControlTemplate{
        IDC_WEBP, ControlKind::RadioButton, RowOf(OutputFormat::Webp).label, {253, 7, 34, 16}, 0},
    kit::ControlTemplate{IDC_CORNER_BOX, ControlKind::Label, nullptr, {307, 140, 12, 11}, cs::Hidden},
    kit::ControlTemplate{
        IDC_STATUS, ControlKind::Label, "No image", {180, 155, 134, 11}, cs::Right | cs::CenterV},
    kit::ControlTemplate{
        IDC_PROGRESS, ControlKind::ProgressBar, nullptr, {7, 155, 148, 10}, cs::Border | cs::Hidden},
    kit::ControlTemplate{
        IDC_PERCENT, ControlKind::Label, "0%", {156, 155, 20, 11}, cs::Right | cs::CenterV | cs::Hidden},
};

constexpr int Unnamed = kit::NoControlId;

constexpr std::array settingsControls{
    kit::ControlTemplate{IDOK, ControlKind::DefPushButton, "Apply", {204, 85, 50, 14}, cs::TabStop},
    kit::ControlTemplate{IDCANCEL, ControlKind::PushButton, "Cancel", {263, 85, 50, 14}, cs::TabStop},
    kit::ControlTemplate{Unnamed, ControlKind::Label, "User id:", {7, 7, 66, 14}, cs::CenterV},
    kit::ControlTemplate{
        IDC_USER_ID, ControlKind::Edit, nullptr, {80, 7, 233, 14}, cs::TabStop | cs::ReadOnly | cs::Border},
    kit::ControlTemplate{Unnamed, ControlKind::Label, "JPEG/WebP quality:", {7, 49, 66, 14}, cs::CenterV},
    kit::ControlTemplate{
        IDC_QUALITY, ControlKind::TrackBar, nullptr, {74, 48, 245, 17}, cs::TabStop | cs::AutoTicks},
    kit::ControlTemplate{Unnamed, ControlKind::Label, "0", {81, 65, 8, 8}, 0},
    kit::ControlTemplate{Unnamed, ControlKind::Label, "10 ", {102, 65, 8, 8}, 0},
    kit::ControlTemplate{Unnamed, ControlKind::Label, "20", {125, 65, 8, 8}, 0},
    kit::ControlTemplate{Unnamed, ControlKind::Label, "30 ", {147, 65, 8, 8}, 0},
    kit::ControlTemplate{Unnamed, ControlKind::Label, "40 ", {170, 65, 8, 8}, 0},
    kit::ControlTemplate{Unnamed, ControlKind::Label, "50 ", {193, 65, 8, 8}, 0},
    kit::ControlTemplate{Unnamed, ControlKind::Label, "60 ", {215, 65, 8, 8}, 0},
    kit::ControlTemplate{Unnamed, ControlKind::Label, "70 ", {238, 65, 8, 8}, 0},
    kit::ControlTemplate{Unnamed, ControlKind::Label, "80 ", {261, 65, 8, 8}, 0},
    kit::ControlTemplate{Unnamed, ControlKind::Label, "90 ", {284, 65, 8, 8}, 0},
    kit::ControlTemplate{Unnamed, ControlKind::Label, "100 ", {304, 65, 11, 8}, 0},
    kit::ControlTemplate{Unnamed, ControlKind::Label, "Maximum image size:", {7, 28, 66, 14}, cs::CenterV},
    kit::ControlTemplate{IDC_MAX_SIZE,
                         ControlKind::Edit,
                         nullptr,
                         {80, 29, 24, 14},
                         cs::TabStop | cs::DigitsOnly | cs::Border},
    kit::ControlTemplate{Unnamed, ControlKind::Label, "pixels", {109, 28, 22, 14}, cs::CenterV},
};

constexpr std::array updateControls{
    kit::ControlTemplate{IDOK, ControlKind::DefPushButton, "Download", {182, 173, 50, 14}, cs::TabStop},
    kit::ControlTemplate{IDCANCEL, ControlKind::PushButton, "Cancel", {240, 173, 50, 14}, cs::TabStop},
    kit::ControlTemplate{IDC_MESSAGE,
                         ControlKind::MultiLineEdit,
                         nullptr,
                         {7, 7, 283, 158},
                         cs::TabStop | cs::ReadOnly | cs::SunkenEdge},
};

constexpr std::array aboutControls{
    kit::ControlTemplate{IDOK, ControlKind::DefPushButton, "OK", {155, 61, 50, 14}, cs::TabStop},
    kit::ControlTemplate{IDC_VERSION, ControlKind::Label, "version", {87, 6, 118, 8}, cs::CenterV},
    kit::ControlTemplate{IDC_COPYRIGHT, ControlKind::Label, "copyright", {87, 20, 118, 34}, 0},
    kit::ControlTemplate{IDC_ABOUT_PICTURE, ControlKind::Picture, nullptr, {2, 4, 85, 82}, 0},
};

} // namespace

const kit::DialogTemplate& SettingsDialogTemplate() {
    static const kit::DialogTemplate dialog{
        IDD_SETTINGS, "Settings Glintpost", {320, 106}, false, settingsControls};
    return dialog;
}

const kit::DialogTemplate& UpdateDialogTemplate() {
    static const kit::DialogTemplate dialog{
        IDD_UPDATE, "Update Glintpost", {297, 194}, false, updateControls};
    return dialog;
}

const kit::DialogTemplate& AboutDialogTemplate() {
    static const kit::DialogTemplate dialog{IDD_ABOUT, "About", {212, 82}, false, aboutControls};
    return dialog;
}

const kit::DialogTemplate& MainDialogTemplate() {
    static const kit::DialogTemplate main{IDD_MAIN, "Glintpost", {326, 170}, true, mainControls};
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
    case IDS_STORAGE:
        return QStringLiteral("Storage\u2026");
    case IDS_HISTORY:
        return QStringLiteral("History\u2026");
    default:
        return {};
    }
}

} // namespace res
