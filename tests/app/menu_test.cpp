#include "app/GlintpostDlg.h"
#include "base/AppStrings.h"
#include "kit/DialogTemplate.h"
#include "kit/UrlOpener.h"
#include "resources/ResourceIds.h"

#include "tests/support/Clipboard.h"
#include "tests/support/ExpectedDragData.h"
#include "tests/support/ModalCloser.h"
#include "tests/support/RecordingPresenter.h"
#include "tests/support/TempUserStore.h"
#include "tests/support/TestableDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testing_support::waitFor;

using testing_support::TestableDlg;

class MenuTest : public testing::Test {
protected:
    void SetUp() override {
        InitAppStrings();
        user.writeValue(user.appFile(), "m_convert_folder", convert.path() + "/");
        previousOpener = kit::setUrlOpener([this](const QString& address) { opened.append(address); });
    }
    void TearDown() override { kit::setUrlOpener(previousOpener); }

    // Starts a main window on the store as it is now.
    void open(TestableDlg& window) {
        ASSERT_TRUE(window.OnInitDialog());
        window.show();
        ASSERT_TRUE(waitFor([&] { return window.isVisible(); }));
    }

    // Picks a menu command the way a user does, through the popup, and lets it run.
    void choose(TestableDlg& window, int id) {
        window.OnMenuButton();
        ASSERT_TRUE(waitFor([&] { return window.menu().isVisible(); }));
        QAction* chosen = nullptr;
        for (QAction* action : window.menu().actions())
            if (action->data().toInt() == id)
                chosen = action;
        ASSERT_NE(chosen, nullptr) << "no menu entry for command " << id;
        chosen->trigger();
        window.menu().hide();
        // The menu's command arrives queued.
        ASSERT_TRUE(testing_support::deliverQueued(window));
    }

    testing_support::TestClipboard clipboard;
    testing_support::TempUserStore user;
    testing_support::RecordingPresenter presenter;
    QTemporaryDir convert;
    QStringList opened;
    kit::UrlOpener previousOpener;
};

TEST_F(MenuTest, PopupOpensRightAlignedUnderTheButton) {
    TestableDlg dlg;
    open(dlg);
    auto* button = kit::findControl<QPushButton>(&dlg, res::IDC_MENU_BUTTON);
    dlg.OnMenuButton();
    ASSERT_TRUE(waitFor([&] { return dlg.menu().isVisible(); }));
    // The copy commands come first, greyed until an upload has finished.
    QStringList texts, enabled;
    for (QAction* action : dlg.menu().actions()) {
        texts << action->text();
        if (action->isEnabled() && !action->isSeparator())
            enabled << action->text();
    }
    QStringList copyTexts;
    for (const testing_support::ExpectedCopyText& text : testing_support::expectedCopyTexts("", 0, 0))
        copyTexts.append(QString::fromLatin1(text.label));
    EXPECT_EQ(texts, copyTexts + QStringList({"", "History\u2026", "Help", "Settings", "Website", "About",
                                              "Storage\u2026"}));
    EXPECT_EQ(enabled,
              (QStringList{"History\u2026", "Help", "Settings", "Website", "About", "Storage\u2026"}));
    const QRect menu = dlg.menu().geometry();
    const QPoint buttonBottomRight = button->mapToGlobal(QPoint(button->width(), button->height()));
    EXPECT_EQ(menu.x() + menu.width(), buttonBottomRight.x());
    EXPECT_EQ(menu.y(), buttonBottomRight.y());
    dlg.menu().hide();
}

TEST_F(MenuTest, HelpAndWebsiteOpenTheAddressesOfTheLastVersionCheck) {
    struct Case {
        const char* name;
        QString help, home;
        QStringList opened;
    };
    const Case cases[] = {
        {"before any version check", "", "", {}},
        {"after one",
         "http://example.org/help",
         "https://example.org/",
         {"http://example.org/help", "https://example.org/"}},
        // The store is a file: whatever it says, only a web address is opened.
        {"edited by hand",
         "file:///etc/passwd",
         "javascript:alert(1)",
         {"http://file:///etc/passwd", "http://javascript:alert(1)"}},
    };
    for (const Case& c : cases) {
        if (!c.help.isEmpty())
            user.writeValue(user.appFile(), "m_help_url", c.help);
        if (!c.home.isEmpty())
            user.writeValue(user.appFile(), "m_home_url", c.home);
        opened.clear();
        TestableDlg dlg;
        open(dlg);
        choose(dlg, res::IDS_HELP);
        choose(dlg, res::IDS_WEBSITE);
        EXPECT_EQ(opened, c.opened) << c.name;
        EXPECT_TRUE(presenter.messages().empty()) << c.name;
    }
}

TEST_F(MenuTest, AboutShowsTheVersion) {
    QString caption, version;
    testing_support::ModalCloser closer([&](QDialog& about) {
        caption = about.windowTitle();
        version = kit::findControl<QLabel>(&about, res::IDC_VERSION)->text();
        about.accept();
    });
    TestableDlg dlg;
    open(dlg);
    choose(dlg, res::IDS_ABOUT);
    ASSERT_TRUE(waitFor([&] { return !closer.seen().isEmpty(); }));
    EXPECT_EQ(closer.seen(), QStringList{"CAboutDlg"});
    EXPECT_EQ(caption, "About Glintpost");
    EXPECT_EQ(version, "Version 1.21");
}

// Each dialog opens on the window's own record: it shows a value only that record holds.
TEST_F(MenuTest, SettingsAndStorageRunTheirDialogs) {
    user.writeValue(user.makerFile(), "i", "fedcba9876543210"); // the user id, stored reversed
    user.writeValue(user.appFile(), "m_upload_server", "storage.example.net:9000");
    const struct {
        int command;
        const char* dialog;
        int field;
        const char* shows;
    } cases[] = {
        {res::IDS_SETTINGS, "CSettingsDlg", res::IDC_USER_ID, "0123456789abcdef"},
        {res::IDS_STORAGE, "CStorageDlg", res::IDC_ENDPOINT, "storage.example.net:9000"},
    };
    TestableDlg dlg;
    open(dlg);
    for (const auto& c : cases) {
        QString shown;
        testing_support::ModalCloser closer([&](QDialog& dialog) {
            shown = kit::findControl<QLineEdit>(&dialog, c.field)->text();
            dialog.reject();
        });
        choose(dlg, c.command);
        ASSERT_TRUE(waitFor([&] { return !closer.seen().isEmpty(); })) << c.dialog;
        EXPECT_EQ(closer.seen(), QStringList{c.dialog});
        EXPECT_EQ(shown, c.shows) << c.dialog;
    }
    EXPECT_TRUE(presenter.messages().empty());
}

} // namespace
