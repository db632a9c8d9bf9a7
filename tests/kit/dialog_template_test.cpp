// The template builder's room for texts. The templates are drawn at one pixel per dialog unit across
// and two down, where every text needs more width than its template gives it and one line of text
// fits its height.
#include "kit/DialogTemplate.h"
#include "kit/DialogUnits.h"

#include <QDialog>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using kit::ControlKind;
namespace cs = kit::cs;

const kit::DialogUnits Units(4, 16);

enum Id { Caption = 1, Field, LowerField, Bar, Total, Note };

// A caption crowding its field, a second field in the same column and a bar across both columns.
constexpr kit::ControlTemplate CrowdedRow[] = {
    {Caption, ControlKind::Label, "Maximum image size:", {0, 0, 10, 10}, cs::CenterV},
    {Field, ControlKind::Edit, nullptr, {16, 0, 40, 10}, cs::Border},
    {LowerField, ControlKind::Edit, nullptr, {16, 12, 40, 10}, cs::Border},
    {Bar, ControlKind::ProgressBar, nullptr, {0, 24, 60, 10}, 0},
};

TEST(TemplateFit, CrowdedTextMovesItsColumnAndGrowsTheDialog) {
    QDialog dialog;
    kit::buildDialog(dialog, {1, "Crowded", {64, 38}, true, CrowdedRow}, Units);
    const int captionWidth = kit::findControl(&dialog, Caption)->sizeHint().width();
    // The field keeps the template's gap of 6 as far as 4 units; the rest of the caption's need moves it.
    const int moved = captionWidth + 4 - 16;
    ASSERT_GT(moved, 0);

    EXPECT_EQ(kit::findControl(&dialog, Caption)->geometry(), QRect(0, 0, captionWidth, 20));
    EXPECT_EQ(kit::findControl(&dialog, Field)->geometry(), QRect(16 + moved, 0, 40, 20));
    EXPECT_EQ(kit::findControl(&dialog, LowerField)->geometry(), QRect(16 + moved, 24, 40, 20))
        << "the column stays aligned";
    EXPECT_EQ(kit::findControl(&dialog, Bar)->geometry(), QRect(0, 48, 60 + moved, 20))
        << "what spans both columns stretches with them";
    EXPECT_EQ(dialog.size(), QSize(64 + moved, 76));
    EXPECT_EQ(dialog.minimumSize(), dialog.size()) << "a resizable dialog is no smaller than its texts";
}

// A right-aligned label grows to the left, into the room before the field on its left as far as
// 4 units from it, and beyond that moves over and widens the dialog.
TEST(TemplateFit, RightAlignedTextGrowsToTheLeft) {
    const struct {
        const char* name;
        const char* text;
    } rows[] = {
        {"room enough", "0%"},
        {"more than the room", "Size 2000 x 2000, 1234 KB"},
    };
    for (const auto& row : rows) {
        const kit::ControlTemplate controls[] = {
            {Field, ControlKind::Edit, nullptr, {0, 0, 20, 10}, cs::Border},
            {Total, ControlKind::Label, row.text, {40, 0, 10, 10}, cs::Right | cs::CenterV},
        };
        QDialog dialog;
        kit::buildDialog(dialog, {1, "Total", {60, 10}, false, controls}, Units);
        const int width = kit::findControl(&dialog, Total)->sizeHint().width();
        ASSERT_GT(width, 10) << row.name;
        const int room = 50 - 24; // from 4 units after the field to the label's right edge
        const int moved = std::max(0, width - room);

        EXPECT_EQ(kit::findControl(&dialog, Field)->geometry(), QRect(0, 0, 20, 20)) << row.name;
        EXPECT_EQ(kit::findControl(&dialog, Total)->geometry(), QRect(50 + moved - width, 0, width, 20))
            << row.name;
        EXPECT_EQ(dialog.size(), QSize(60 + moved, 20)) << row.name;
        EXPECT_EQ(dialog.maximumSize(), dialog.size()) << row.name << ": a fixed dialog stays fixed";
    }
}

TEST(TemplateFit, LabelThatBreaksItsLinesGrowsDown) {
    constexpr kit::ControlTemplate controls[] = {
        {Note, ControlKind::Label, "A note long enough to break into a few lines here", {0, 0, 100, 10}, 0},
    };
    QDialog dialog;
    kit::buildDialog(dialog, {1, "Note", {104, 12}, false, controls}, Units);
    auto* note = kit::findControl<QLabel>(&dialog, Note);
    ASSERT_TRUE(note->wordWrap());
    const int height = note->heightForWidth(100);
    ASSERT_GT(height, 20) << "the text takes more than one line";

    EXPECT_EQ(note->geometry(), QRect(0, 0, 100, height));
    EXPECT_EQ(dialog.size(), QSize(104, height + 4));
}

} // namespace
