#include "kit/DialogTemplate.h"
#include "resources/ResourceIds.h"
#include "settings/AppStrings.h"
#include "settings/SettingsDlg.h"

#include "tests/support/RecordingPresenter.h"
#include "tests/support/TempUserStore.h"

#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SettingsDialog : public testing::Test {
protected:
    void SetUp() override {
        InitAppStrings();
        dlg = std::make_unique<CSettingsDlg>(&settings);
        ASSERT_FALSE(dlg->LoadSettings().IsError());
        ASSERT_FALSE(dlg->SaveSettings().IsError());
    }

    QLineEdit* sizeEdit() { return kit::findControl<QLineEdit>(dlg.get(), res::IDC_MAX_SIZE); }
    QSlider* quality() { return kit::findControl<QSlider>(dlg.get(), res::IDC_QUALITY); }
    QString stored(const char* name) { return user.readValue(user.appFile(), name); }

    // Opens the dialog without its modal loop, as DoModal does before waiting.
    void open() {
        dlg->OnInitDialog();
        dlg->show();
    }

    testing_support::TempUserStore user;
    testing_support::RecordingPresenter presenter;
    Settings settings;
    std::unique_ptr<CSettingsDlg> dlg;
};

TEST_F(SettingsDialog, FillsTheControls) {
    open();
    EXPECT_EQ(kit::findControl<QLineEdit>(dlg.get(), res::IDC_USER_ID)->text(), settings.m_user_id);
    EXPECT_TRUE(kit::findControl<QLineEdit>(dlg.get(), res::IDC_USER_ID)->isReadOnly());
    EXPECT_EQ(quality()->value(), 75);
    EXPECT_EQ(quality()->minimum(), 0);
    EXPECT_EQ(quality()->maximum(), 100);
    EXPECT_EQ(quality()->tickInterval(), 10);
    EXPECT_EQ(sizeEdit()->text(), "500");
    EXPECT_EQ(dlg->windowTitle(), "Settings Glintpost");
}

TEST_F(SettingsDialog, FifthDigitIsUndone) {
    open();
    sizeEdit()->setFocus();
    sizeEdit()->selectAll();
    QTest::keyClicks(sizeEdit(), "1234");
    EXPECT_EQ(sizeEdit()->text(), "1234");
    QTest::keyClicks(sizeEdit(), "5");
    EXPECT_EQ(sizeEdit()->text(), "1234");
    EXPECT_EQ(sizeEdit()->cursorPosition(), 4);
    EXPECT_FALSE(sizeEdit()->hasSelectedText());
}

TEST_F(SettingsDialog, LongStoredSizeFallsBackToTheLastAcceptedText) {
    // The object was made before loading, when the record said 0.
    settings.m_max_image_size = 12345;
    open();
    EXPECT_EQ(sizeEdit()->text(), "0");
}

struct SizeCase {
    const char* typed;
    bool accepted;
};

class SizeLimits : public SettingsDialog, public testing::WithParamInterface<SizeCase> {};

TEST_P(SizeLimits, OnlyOneTo2000IsSaved) {
    open();
    sizeEdit()->setText(GetParam().typed);
    dlg->OnApply();
    if (GetParam().accepted) {
        EXPECT_TRUE(presenter.messages().empty());
        EXPECT_EQ(stored("m_max_image_size"), GetParam().typed);
        EXPECT_FALSE(dlg->isVisible());
    } else {
        ASSERT_EQ(presenter.messages().size(), 1u);
        EXPECT_EQ(presenter.messages()[0].text,
                  "Maximum image size is wrong.\r\nPlease enter the correct value from 1 to 2000.");
        EXPECT_EQ(presenter.messages()[0].caption, "Glintpost");
        EXPECT_EQ(stored("m_max_image_size"), "500");
        EXPECT_TRUE(dlg->isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizeLimits,
                         testing::Values(SizeCase{"2000", true}, SizeCase{"1", true}, SizeCase{"2001", false},
                                         SizeCase{"0", false}, SizeCase{"", false}),
                         [](const auto& info) { return "case_" + std::to_string(info.index); });

TEST_F(SettingsDialog, QualityAboveRangeIsShownAndSavedAt100) {
    settings.m_jpeg_quality = 150;
    open();
    EXPECT_EQ(quality()->value(), 100);
    dlg->OnApply();
    EXPECT_EQ(stored("m_jpeg_quality"), "100");
}

TEST_F(SettingsDialog, CancelChangesNothing) {
    const Settings before = settings;
    open();
    quality()->setValue(10);
    sizeEdit()->setText("42");
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(settings.m_jpeg_quality, before.m_jpeg_quality);
    EXPECT_EQ(settings.m_max_image_size, before.m_max_image_size);
    EXPECT_EQ(stored("m_jpeg_quality"), "75");
    EXPECT_EQ(stored("m_max_image_size"), "500");
}

TEST_F(SettingsDialog, ApplyKeepsAHandSetServerAndResetsTheFolder) {
    settings.m_upload_server = "storage.example.net:9000";
    settings.m_convert_folder = "/somewhere/else/";
    open();
    dlg->OnApply();
    EXPECT_EQ(settings.m_upload_server, "storage.example.net:9000");
    EXPECT_EQ(stored("m_upload_server"), "storage.example.net:9000");
    EXPECT_EQ(settings.m_convert_folder, DefaultConvertFolder());

    settings.m_upload_server.clear();
    open();
    dlg->OnApply();
    EXPECT_EQ(settings.m_upload_server, "s3.amazonaws.com");
}

} // namespace
