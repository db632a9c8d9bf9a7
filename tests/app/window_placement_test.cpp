#include "app/WindowPlacement.h"
#include "base/AppStrings.h"
#include "settings/SettingsStore.h"

#include "tests/support/TempUserStore.h"

#include <gtest/gtest.h>

namespace {

// A wide monitor with a panel along its bottom, and a smaller one to its right; the first is the one
// a new window opens on.
const QRect wide(0, 0, 1920, 1050);
const QRect small(1920, 0, 1280, 1024);

struct PlacementCase {
    const char* name;
    QRect saved;
    QList<QRect> screens;
    WindowPlacement expected;
};

class Placement : public testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, KeepsWhatTheScreensShow) {
    const PlacementCase& c = GetParam();
    const WindowPlacement placement = PlaceWindow(c.saved, c.screens);
    EXPECT_EQ(placement.size, c.expected.size);
    ASSERT_EQ(placement.position.has_value(), c.expected.position.has_value());
    if (placement.position) {
        EXPECT_EQ(*placement.position, *c.expected.position);
    }
}

const PlacementCase placementCases[] = {
    {"OnTheFirstScreen", {100, 80, 640, 420}, {wide, small}, {{640, 420}, QPoint(100, 80)}},
    {"OnTheSecondScreen", {2000, 300, 640, 420}, {wide, small}, {{640, 420}, QPoint(2000, 300)}},
    {"ScreenGone", {2000, 300, 640, 420}, {wide}, {{640, 420}, std::nullopt}},
    {"NoScreens", {100, 80, 640, 420}, {}, {{640, 420}, std::nullopt}},
    {"PartlyOffTheRight", {1800, 300, 640, 420}, {wide}, {{640, 420}, QPoint(1800, 300)}},
    {"PartlyOffTheLeft", {-600, 300, 640, 420}, {wide}, {{640, 420}, QPoint(-600, 300)}},
    {"BodyBelowTheBottom", {100, 1000, 640, 420}, {wide}, {{640, 420}, QPoint(100, 1000)}},
    {"TitleBarAboveTheTop", {100, -30, 640, 420}, {wide}, {{640, 420}, std::nullopt}},
    {"TitleBarUnderThePanel", {100, 1055, 640, 420}, {wide}, {{640, 420}, std::nullopt}},
    {"TooLittleTitleBarToGrab", {-620, 300, 640, 420}, {wide}, {{640, 420}, std::nullopt}},
    {"TooShortAStripToGrab", {100, 1045, 640, 420}, {wide}, {{640, 420}, std::nullopt}},
    {"AcrossTwoScreens", {1700, 300, 640, 420}, {wide, small}, {{640, 420}, QPoint(1700, 300)}},
    // Larger than the screen: cut down to it, the title bar left room, and the window starts at its edge.
    {"WiderThanTheScreen", {100, 80, 2500, 420}, {wide}, {{1920, 420}, QPoint(0, 80)}},
    {"TallerThanTheScreen", {100, 80, 640, 1400}, {wide}, {{640, 1026}, QPoint(100, 0)}},
    {"LargerThanTheSecondScreen", {2000, 40, 1900, 1200}, {wide, small}, {{1280, 1000}, QPoint(1920, 0)}},
    {"LargerAndScreenGone", {2000, 40, 2500, 1400}, {wide}, {{1920, 1026}, std::nullopt}},
    {"FitsExactly", {0, 0, 1920, 1026}, {wide}, {{1920, 1026}, QPoint(0, 0)}},
};

INSTANTIATE_TEST_SUITE_P(, Placement, testing::ValuesIn(placementCases),
                         [](const testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

struct ClosingCase {
    const char* name;
    ClosingWindow window;
    QRect expected;
};

class Closing : public testing::TestWithParam<ClosingCase> {};

TEST_P(Closing, SavesThePlaceToComeBackTo) {
    EXPECT_EQ(PlaceToSave(GetParam().window), GetParam().expected);
}

// A frame of one pixel with a title bar of 24 above the contents.
const ClosingCase closingCases[] = {
    {"Normal", {{300, 200, 640, 420}, false, {301, 224, 640, 420}, {1, 24}}, {300, 200, 640, 420}},
    {"Maximised", {{0, 0, 1920, 1026}, true, {151, 144, 600, 450}, {1, 24}}, {150, 120, 600, 450}},
};

INSTANTIATE_TEST_SUITE_P(, Closing, testing::ValuesIn(closingCases),
                         [](const testing::TestParamInfo<ClosingCase>& info) { return info.param.name; });

struct StoredCase {
    const char* name;
    QString text;
    std::optional<QRect> expected;
};

class StoredGeometry : public testing::TestWithParam<StoredCase> {};

TEST_P(StoredGeometry, ReadsOnlyAWholePlace) {
    const StoredCase& c = GetParam();
    EXPECT_EQ(ParseWindowGeometry(c.text), c.expected);
}

const StoredCase storedCases[] = {
    {"Place", "100,80,640,420", QRect(100, 80, 640, 420)},
    {"NegativePosition", "-1280,-20,640,420", QRect(-1280, -20, 640, 420)},
    {"Spaces", " 100, 80 ,640,420 ", QRect(100, 80, 640, 420)},
    {"Empty", "", std::nullopt},
    {"ThreeNumbers", "100,80,640", std::nullopt},
    {"FiveNumbers", "100,80,640,420,1", std::nullopt},
    {"Words", "left,top,width,height", std::nullopt},
    {"Fraction", "100,80,640.5,420", std::nullopt},
    {"ZeroWidth", "100,80,0,420", std::nullopt},
    {"NegativeHeight", "100,80,640,-420", std::nullopt},
    {"Overflow", "100,80,99999999999,420", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(, StoredGeometry, testing::ValuesIn(storedCases),
                         [](const testing::TestParamInfo<StoredCase>& info) { return info.param.name; });

// The keyring is shared with tests that write to it; these cases need none.
class NoSecrets final : public SecretStore {
public:
    SecretLookup ReadSecret(const QString&) override { return {}; }
    bool WriteSecret(const QString&, const QString&, QString&) override { return true; }
};

class GeometryStore : public testing::Test {
protected:
    void SetUp() override { InitAppStrings(); }

    testing_support::TempUserStore user;
    Settings settings;
    SettingsStore store{&settings, nullptr, std::make_unique<NoSecrets>()};
};

TEST_F(GeometryStore, PlaceIsKeptBesideTheSettings) {
    user.writeValue(user.appFile(), "m_bucket", "pictures");
    EXPECT_EQ(store.LoadWindowGeometry(), std::nullopt) << "a store from before has no place";

    ASSERT_FALSE(store.SaveWindowGeometry(QRect(-300, 80, 640, 420)).IsError());
    EXPECT_EQ(user.readValue(user.appFile(), "m_window_geometry"), "-300,80,640,420");
    EXPECT_EQ(user.readValue(user.appFile(), "m_bucket"), "pictures");
    EXPECT_EQ(SettingsStore(&settings, nullptr, std::make_unique<NoSecrets>()).LoadWindowGeometry(),
              QRect(-300, 80, 640, 420));

    // Loading and saving the settings record neither reads the place nor writes over it.
    ASSERT_FALSE(store.LoadSettings().IsError());
    const Settings loaded = settings;
    ASSERT_FALSE(store.SaveSettings().IsError());
    EXPECT_EQ(user.readValue(user.appFile(), "m_window_geometry"), "-300,80,640,420");
    user.writeValue(user.appFile(), "m_window_geometry", "");
    ASSERT_FALSE(store.LoadSettings().IsError());
    EXPECT_EQ(settings, loaded);
    EXPECT_EQ(store.LoadWindowGeometry(), std::nullopt);
}

} // namespace
