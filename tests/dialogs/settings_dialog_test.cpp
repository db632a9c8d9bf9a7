/*
 * Drives the settings dialog without its modal loop and checks what reaches the controls, the
 * Settings record and the stored values. SetUp loads and saves once, so the store holds values to
 * compare with. A test that needs other settings changes the record before open(), which fills the
 * controls from it, then edits the controls and ends with Apply or Escape. The dialog has a
 * pointer to the fixture's record, so an accepted Apply shows there directly.
 */
#include "base/AppStrings.h"
#include "dialogs/SettingsDlg.h"
#include "kit/DialogTemplate.h"
#include "resources/ResourceIds.h"
#include "settings/StorageAccount.h"

#include "tests/support/RecordingPresenter.h"
#include "tests/support/TempUserStore.h"

#include <QDir>
#include <QFile>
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
    // Declared after settings, which it points to, so that it is destroyed first.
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
    // The typing then replaces the 500 already there; added to it, the digits would pass the limit
    // of four at the second key.
    sizeEdit()->selectAll();
    QTest::keyClicks(sizeEdit(), "1234");
    EXPECT_EQ(sizeEdit()->text(), "1234");
    QTest::keyClicks(sizeEdit(), "5");
    EXPECT_EQ(sizeEdit()->text(), "1234");
    // Undoing the digit must leave the cursor at the end and nothing selected, or the next key
    // would land elsewhere or replace the text.
    EXPECT_EQ(sizeEdit()->cursorPosition(), 4);
    EXPECT_FALSE(sizeEdit()->hasSelectedText());
}

// The limit of four digits also holds for text set from the record, not just for typing.
TEST_F(SettingsDialog, LongStoredSizeFallsBackToTheLastAcceptedText) {
    // The object was made before loading, when the record said 0.
    settings.m_max_image_size = 12345;
    open();
    EXPECT_EQ(sizeEdit()->text(), "0");
}

constexpr char SizeMessage[] =
    "Maximum image size is wrong.\r\nPlease enter the correct value from 1 to 2000.";

struct ApplyCase {
    const char* name;
    const char* typed;       // into the maximum-size box
    bool storeBroken;        // the save cannot write
    const char* rejection;   // the start of the message; none when Apply is accepted
    const char* bucket = ""; // as stored; empty takes the default
};

// SettingsDialog is already a testing::Test, so just the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ApplyRules : public SettingsDialog, public testing::WithParamInterface<ApplyCase> {};

// An accepted Apply takes and saves the dialog's values; a rejected one changes nothing, in memory
// or in the store, so that Cancel after it leaves everything as it was.
TEST_P(ApplyRules, TakeEverythingOrNothing) {
    const ApplyCase& c = GetParam();
    // Differs from the default folder, so the outcomes can be told apart: an accepted Apply puts
    // the default back, a rejected one leaves this.
    settings.m_convert_folder = "/somewhere/else/";
    settings.m_account.bucket = QString::fromUtf8(c.bucket);
    const Settings before = settings;
    open();
    quality()->setValue(10);
    sizeEdit()->setText(c.typed);
    if (c.storeBroken) {
        // A folder where the key's file belongs: the save cannot replace it.
        ASSERT_TRUE(QFile::remove(user.appFile()));
        ASSERT_TRUE(QDir().mkpath(user.appFile()));
    }
    dlg->OnApply();

    if (!c.rejection) {
        EXPECT_TRUE(presenter.messages().empty());
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(settings.m_max_image_size, QString(c.typed).toInt());
        EXPECT_EQ(settings.m_jpeg_quality, 10);
        EXPECT_EQ(settings.m_convert_folder, DefaultConvertFolder());
        // The accepted rows have an empty bucket, so this is the default being filled in.
        EXPECT_EQ(settings.m_account.bucket, "gpb");
        EXPECT_EQ(stored("m_max_image_size"), c.typed);
        EXPECT_EQ(stored("m_jpeg_quality"), "10");
        return;
    }
    ASSERT_EQ(presenter.messages().size(), 1u);
    EXPECT_TRUE(presenter.messages()[0].text.startsWith(c.rejection))
        << presenter.messages()[0].text.toStdString();
    EXPECT_EQ(presenter.messages()[0].caption, "Glintpost");
    EXPECT_EQ(presenter.messages()[0].owner, dlg.get());
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(settings == before) << "a rejected Apply took some values";

    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(settings == before) << "Cancel after a rejected Apply";
    // With the broken store a folder stands where the file was, so there are no stored values to
    // compare.
    if (!c.storeBroken) {
        EXPECT_EQ(stored("m_max_image_size"), "500");
        EXPECT_EQ(stored("m_jpeg_quality"), "75");
    }
}

// The sizes lie on both sides of each limit: 1 and 2000 pass, 0 and 2001 do not. The last two rows
// use sizes within the range, so that the save or the bucket must be the reason for the rejection.
// The text after the start of a message is left open.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyRules,
    testing::Values(
        ApplyCase{"largest_size", "2000", false, nullptr}, ApplyCase{"smallest_size", "1", false, nullptr},
        ApplyCase{"size_too_large", "2001", false, SizeMessage},
        ApplyCase{"size_zero", "0", false, SizeMessage}, ApplyCase{"size_empty", "", false, SizeMessage},
        ApplyCase{"save_fails", "1200", true, "Save config error\r\n\tSet registry value error.\r\n\t\t"},
        // A line break in the bucket once went on the wire as extra header lines.
        ApplyCase{"bucket_with_a_line_break", "500", false, "Bucket is wrong.\r\n",
                  "bkt\r\nX-Injected: yes"}),
    [](const auto& info) { return std::string(info.param.name); });

// The slider stops at its maximum of 100, and Apply saves what the slider holds, not the 150 in
// the record.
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
    // Still what SetUp saved, so the edits went no further than the controls.
    EXPECT_EQ(stored("m_jpeg_quality"), "75");
    EXPECT_EQ(stored("m_max_image_size"), "500");
}

TEST_F(SettingsDialog, ApplyKeepsAHandSetServerAndResetsTheFolder) {
    settings.m_account.server = "storage.example.net:9000";
    settings.m_convert_folder = "/somewhere/else/";
    // The storage dialog's values are not this dialog's to change.
    settings.m_account.options = {
        .region = "eu-west-1", .signature = 4, .https = true, .pathStyle = true, .publicAcl = false};
    settings.m_account.publicUrlBase = "https://cdn.example";
    settings.m_account.optionsStored = true;
    const Settings storage = settings;
    open();
    dlg->OnApply();
    EXPECT_EQ(settings.m_account.server, "storage.example.net:9000");
    EXPECT_EQ(stored("m_upload_server"), "storage.example.net:9000");
    EXPECT_TRUE(settings.m_account == storage.m_account);
    // The options were set in memory alone; finding them in the store shows that Apply writes the
    // account's values along with the dialog's own.
    EXPECT_EQ(stored("m_signature"), "4");
    EXPECT_EQ(stored("m_public_url_base"), "https://cdn.example");
    EXPECT_EQ(settings.m_convert_folder, DefaultConvertFolder());

    // An empty server gets the default, as an empty bucket does. The same dialog object is opened
    // again, so OnInitDialog has to work a second time.
    settings.m_account.server.clear();
    open();
    dlg->OnApply();
    EXPECT_EQ(settings.m_account.server, "s3.amazonaws.com");
}

} // namespace
