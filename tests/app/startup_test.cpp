/*
 * Checks how the main dialog starts up and what it leaves behind: settings files, the convert
 * folder, messages, the layout and the repeated version check. The fixture points the user's
 * settings and the convert folder at temporary places, and a recording presenter collects the
 * messages. A test that needs particular settings or files writes them first, then creates a
 * TestableDlg and starts it through OnInitDialog or DoModal. The order matters because the
 * settings are loaded during start-up. The results are read from disk, from the presenter or from
 * the dialog's controls.
 */
#include "app/GlintpostDlg.h"
#include "base/AppStrings.h"
#include "kit/DialogTemplate.h"
#include "kit/DialogUnits.h"
#include "preview/StaticBitmap.h"
#include "resources/ResourceIds.h"

#include "tests/support/Clipboard.h"
#include "tests/support/RecordingPresenter.h"
#include "tests/support/TempUserStore.h"
#include "tests/support/TestableDlg.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

using testing_support::RecordingPresenter;
using testing_support::TempUserStore;

using testing_support::TestableDlg;

// Creates or truncates a file holding one byte. A failed ASSERT leaves only this helper, so the
// calling test goes on with the failure recorded. The parent folder has to exist already, since
// opening a file does not create it.
void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("x");
}

// The members are constructed before a test's dialog and destroyed after it, because each dialog
// is a local of the test body. The store and the presenter are therefore in place for the dialog's
// whole life.
class StartupTest : public testing::Test {
protected:
    void SetUp() override {
        InitAppStrings();
        kit::DialogUnits::setApplicationOverride(kit::DialogUnits(6, 13)); // the reference dialog font
        // The trailing slash lets tests append a file name directly. The folder is only named
        // here, not created, so a test that finds it afterwards knows that start-up made it.
        convertFolder = convertRoot.path() + "/convert/";
        user.writeValue(user.appFile(), "m_convert_folder", convertFolder);
    }
    // The override holds for the whole application, so it is cleared here before it can reach the
    // tests that run next in this process.
    void TearDown() override { kit::DialogUnits::setApplicationOverride(std::nullopt); }

    QWidget* control(QWidget& dlg, int id) { return kit::findControl(&dlg, id); }

    testing_support::TestClipboard clipboard;
    TempUserStore user;
    RecordingPresenter presenter;
    QTemporaryDir convertRoot;
    QString convertFolder;
};

TEST_F(StartupTest, CleanFirstRunLeavesBothStoreFiles) {
    TestableDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_TRUE(dlg.initialized());
    EXPECT_TRUE(presenter.messages().empty());
    EXPECT_TRUE(QFileInfo::exists(user.appFile()));
    EXPECT_TRUE(QFileInfo::exists(user.makerFile()));
    EXPECT_TRUE(QFileInfo(convertFolder).isDir());
    EXPECT_FALSE(dlg.versionRetryActive());
    EXPECT_EQ(dlg.windowTitle(), "Glintpost");
    EXPECT_FALSE(control(dlg, res::IDC_CONVERT)->isEnabled());
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(control(dlg, res::IDC_JPG))->isChecked());
}

TEST_F(StartupTest, UnwritableStoreEndsStartupAfterTheMessage) {
    // Cutting the last two parts off the store file's path gives the folder above the key folder:
    // "/c/a/b" becomes "/c". A plain file with the key folder's name then makes creating that
    // folder fail, whatever rights the test runs with.
    touch(user.makerFile().section('/', 0, -3) + "/Quillmark"); // a file where the key folder belongs
    TestableDlg dlg;
    EXPECT_EQ(dlg.DoModal(), -1);
    const auto messages = presenter.messages();
    ASSERT_EQ(messages.size(), 1u);
    // Only the beginning is compared; what follows the last two tabs is left open.
    EXPECT_TRUE(messages[0].text.startsWith("Save config error\r\n\tCreate registry key error.\r\n\t\t"))
        << messages[0].text.toStdString();
    EXPECT_EQ(messages[0].caption, "Glintpost");
    EXPECT_EQ(messages[0].owner, &dlg);
    EXPECT_FALSE(dlg.initialized());
}

TEST_F(StartupTest, UncreatableConvertFolderEndsStartup) {
    // A path that runs through a plain file cannot be created as a folder, so "blocker/convert/"
    // is bound to fail.
    touch(convertRoot.path() + "/blocker");
    user.writeValue(user.appFile(), "m_convert_folder", convertRoot.path() + "/blocker/convert/");
    TestableDlg dlg;
    EXPECT_EQ(dlg.DoModal(), -1);
    // Once while loading, once by start-up itself.
    const auto messages = presenter.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Not a directory");
    EXPECT_EQ(messages[0].caption, "Glintpost");
    EXPECT_EQ(messages[1].text, "Not a directory");
}

// Start-up saves the settings right after loading them; values written by hand that it could not
// read are said once and stay in the file as they were.
TEST_F(StartupTest, HandWrittenValuesItCannotReadAreShownOnceAndKeptAsWritten) {
    // The three values take different ways: "yes" is no switch and falls back to 0, "TRUE" is
    // accepted despite its capitals and so is missing from the message, and -300 is raised to the
    // smallest size, 1.
    user.writeValue(user.appFile(), "m_https", "yes");
    user.writeValue(user.appFile(), "m_path_style", "TRUE");
    user.writeValue(user.appFile(), "m_max_image_size", "-300");
    TestableDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    const auto messages = presenter.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Not understood in the settings file " + user.appFile() +
                                    ", and left as written there:\r\n"
                                    "\tm_https=yes: a switch is 1 or 0 (true or false); 0 is used.\r\n"
                                    "\tm_max_image_size=-300: the smallest size is 1, which is used.");
    EXPECT_EQ(messages[0].caption, "Glintpost");
    EXPECT_FALSE(dlg.settings().m_account.options.https);
    EXPECT_TRUE(dlg.settings().m_account.options.pathStyle);
    EXPECT_EQ(dlg.settings().m_max_image_size, 1);
    // The settings in memory now hold 0 and 1 for these two entries, yet the file must still show
    // the user's own text, although start-up has saved in between.
    EXPECT_EQ(user.readValue(user.appFile(), "m_https"), "yes");
    EXPECT_EQ(user.readValue(user.appFile(), "m_path_style"), "TRUE");
    EXPECT_EQ(user.readValue(user.appFile(), "m_max_image_size"), "-300");
    EXPECT_EQ(user.readValue(user.appFile(), "m_public_acl"), "1") << "the options are stored once one is";
}

TEST_F(StartupTest, OnlyOwnFilesAreCleanedFromTheConvertFolder) {
    QDir().mkpath(convertFolder);
    const QStringList own = {"0123456789abcdef0123456789abcdef.png", "fedcba9876543210fedcba9876543210.jpg",
                             "version_info.txt"};
    // Names that look like the program's own but are not: the user's files in a folder they chose.
    const QStringList foreign = {"notes.txt",
                                 "holiday.jpg",
                                 "cafe.png",
                                 "2024.jpg",
                                 "0123456789abcdef0123456789abcde.png",   // 31 digits
                                 "0123456789abcdef0123456789abcdef0.png", // 33 digits
                                 "x0123456789abcdef0123456789abcdef.png",
                                 "0123456789ABCDEF0123456789ABCDEF.png",
                                 "0123456789abcdef0123456789abcdef.jpeg",
                                 "0123456789abcdef0123456789abcdef.PNG",
                                 "0123456789abcdef0123456789abcdef.JPG",
                                 "0123456789abcdef0123456789abcdef.png.bak",
                                 "version_info.txt.orig"};
    for (const QString& name : own + foreign)
        touch(convertFolder + name);
    // The name has 32 digits and the right ending, so it matches the pattern of the program's own
    // pictures. Being a folder is all that keeps it from being deleted.
    QDir().mkpath(convertFolder + "0123456789abcdef0123456789abcde0.png"); // a folder is never entered

    TestableDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    for (const QString& name : own)
        EXPECT_FALSE(QFileInfo::exists(convertFolder + name)) << name.toStdString();
    for (const QString& name : foreign)
        EXPECT_TRUE(QFileInfo::exists(convertFolder + name)) << name.toStdString();

    // Start-up has already removed this file, so it is made again to show that closing the dialog
    // cleans the folder too.
    touch(convertFolder + own[0]);
    dlg.OnDestroy();
    EXPECT_FALSE(QFileInfo::exists(convertFolder + own[0]));
    EXPECT_TRUE(QFileInfo::exists(convertFolder + "notes.txt"));
    EXPECT_TRUE(QFileInfo(convertFolder + "0123456789abcdef0123456789abcde0.png").isDir());
}

TEST_F(StartupTest, LayoutAtReferenceMetrics) {
    TestableDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    // The reference metrics are narrower than the test's font, whose texts widen the window as they need.
    EXPECT_EQ(dlg.minimumSize().height(), 276);
    EXPECT_GE(dlg.minimumSize().width(), 429);
    auto* preview = control(dlg, res::IDC_PREVIEW);
    EXPECT_EQ(preview->geometry().topLeft(), QPoint(11, 47));
    // The contents begin one pixel inside the control on both axes: 11 + 1 and 47 + 1.
    EXPECT_EQ(preview->geometry().topLeft() + preview->contentsRect().topLeft(), QPoint(12, 48));
    const QRect box = control(dlg, res::IDC_CORNER_BOX)->geometry();
    EXPECT_EQ(box.size(), QSize(16, 16));
    // QRect::bottomRight is the last pixel inside the rectangle. With the preview ending at x =
    // 410, the 16-pixel box covers 394 to 409 and so leaves the one-pixel frame visible.
    EXPECT_EQ(box.topLeft(), preview->geometry().bottomRight() - QPoint(16, 16));
}

TEST_F(StartupTest, WindowKeepsMinimumAndAnchors) {
    TestableDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.show();
    ASSERT_TRUE(testing_support::waitFor([&] { return dlg.isVisible(); }));
    const QSize start = dlg.size();

    dlg.resize(200, 100);
    EXPECT_TRUE(testing_support::waitFor([&] { return dlg.size() == dlg.minimumSize(); }));

    const int ids[] = {res::IDC_CONVERT,     res::IDC_PNG,     res::IDC_JPG,
                       res::IDC_MENU_BUTTON, res::IDC_PREVIEW, res::IDC_STATUS,
                       res::IDC_PROGRESS,    res::IDC_PERCENT, res::IDC_CORNER_BOX};
    // Back to the first size before measuring, since the anchors are checked as differences from
    // it.
    dlg.resize(start);
    ASSERT_TRUE(testing_support::waitFor([&] { return dlg.size() == start; }));
    std::map<int, QRect> before;
    for (int id : ids)
        before[id] = control(dlg, id)->geometry();

    // The two distances differ, so a control that follows the wrong edge cannot pass by accident.
    const int dx = 120, dy = 80;
    dlg.resize(start + QSize(dx, dy));
    ASSERT_TRUE(testing_support::waitFor([&] { return dlg.size() == start + QSize(dx, dy); }));

    auto moved = [&](int id) { return control(dlg, id)->geometry(); };
    EXPECT_EQ(moved(res::IDC_CONVERT), before[res::IDC_CONVERT]);
    EXPECT_EQ(moved(res::IDC_PNG), before[res::IDC_PNG]);
    EXPECT_EQ(moved(res::IDC_MENU_BUTTON), before[res::IDC_MENU_BUTTON].translated(dx, 0));
    EXPECT_EQ(moved(res::IDC_PREVIEW), before[res::IDC_PREVIEW].adjusted(0, 0, dx, dy));
    EXPECT_EQ(moved(res::IDC_STATUS), before[res::IDC_STATUS].translated(dx, dy));
    EXPECT_EQ(moved(res::IDC_PERCENT), before[res::IDC_PERCENT].translated(dx, dy));
    EXPECT_EQ(moved(res::IDC_CORNER_BOX), before[res::IDC_CORNER_BOX].translated(dx, dy));
    // Top and bottom both move by dy while only the right edge moves by dx: the bar grows wider
    // and keeps its height.
    EXPECT_EQ(moved(res::IDC_PROGRESS), before[res::IDC_PROGRESS].adjusted(0, dy, dx, dy));
}

TEST_F(StartupTest, FailedVersionCheckRetriesSilentlyUntilItSucceeds) {
    int calls = 0;
    TestableDlg dlg;
    // Set before OnInitDialog, which makes the first check and leaves the retry running when that
    // check fails.
    dlg.SetVersionRetryInterval(50);
    dlg.SetVersionCheck([&] {
        CError error;
        // Calls 1 and 2 fail and call 3 succeeds. The first belongs to start-up and shows its
        // message; the other two come from the retry.
        if (++calls < 3) {
            error.SetError();
            error.AddText("Open url error.");
        }
        return error;
    });
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_TRUE(dlg.versionRetryActive());
    ASSERT_EQ(presenter.messages().size(), 1u);
    EXPECT_EQ(presenter.messages()[0].text, "Open url error.");

    ASSERT_TRUE(testing_support::waitFor([&] { return !dlg.versionRetryActive(); }));
    EXPECT_EQ(calls, 3) << "no checks after the first success";
    EXPECT_EQ(presenter.messages().size(), 1u) << "retries fail silently";
}

TEST_F(StartupTest, FailedVersionCheckIsRetriedEveryTenMinutes) {
    TestableDlg dlg;
    dlg.SetVersionCheck([] {
        CError error;
        error.SetError();
        return error;
    });
    ASSERT_TRUE(dlg.OnInitDialog());
    ASSERT_TRUE(dlg.versionRetryActive());
    // The interval is in milliseconds: 10 * 60 * 1000. This test leaves it unset to see the
    // default.
    EXPECT_EQ(dlg.versionRetryInterval(), 600000);
}

} // namespace
