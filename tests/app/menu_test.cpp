#include "app/GlintpostDlg.h"
#include "kit/DialogTemplate.h"
#include "kit/UrlOpener.h"
#include "resources/ResourceIds.h"
#include "settings/AppStrings.h"

#include "tests/support/Clipboard.h"
#include "tests/support/ModalCloser.h"
#include "tests/support/RecordingPresenter.h"
#include "tests/support/TempUserStore.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testing_support::waitFor;

class TestableDlg : public CGlintpostDlg {
public:
    using CGlintpostDlg::OnInitDialog;
};

class MenuTest : public testing::Test {
protected:
    void SetUp() override {
        InitAppStrings();
        user.writeValue(user.appFile(), "m_convert_folder", convert.path() + "/");
        previousOpener = kit::setUrlOpener([this](const QString& address) { opened.append(address); });
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.show();
        ASSERT_TRUE(waitFor([&] { return dlg.isVisible(); }));
    }
    void TearDown() override { kit::setUrlOpener(previousOpener); }

    // Picks a menu command the way a user does, through the popup.
    void choose(int id) {
        dlg.OnMenuButton();
        ASSERT_TRUE(waitFor([&] { return dlg.menu().isVisible(); }));
        for (QAction* action : dlg.menu().actions())
            if (action->data().toInt() == id)
                action->trigger();
        dlg.menu().hide();
        testing_support::processEventsFor(50);
    }

    testing_support::TempUserStore user;
    testing_support::RecordingPresenter presenter;
    QTemporaryDir convert;
    TestableDlg dlg;
    QStringList opened;
    kit::UrlOpener previousOpener;
};

TEST_F(MenuTest, PopupOpensRightAlignedUnderTheButton) {
    QStringList texts;
    for (QAction* action : dlg.menu().actions())
        texts << action->text();
    EXPECT_EQ(texts, (QStringList{"Help", "Settings", "Website", "About"}));

    auto* button = kit::findControl<QPushButton>(&dlg, res::IDC_MENU_BUTTON);
    dlg.OnMenuButton();
    ASSERT_TRUE(waitFor([&] { return dlg.menu().isVisible(); }));
    const QRect menu = dlg.menu().geometry();
    const QPoint buttonBottomRight = button->mapToGlobal(QPoint(button->width(), button->height()));
    EXPECT_EQ(menu.x() + menu.width(), buttonBottomRight.x());
    EXPECT_EQ(menu.y(), buttonBottomRight.y());
    dlg.menu().hide();
}

TEST_F(MenuTest, HelpAndWebsiteOpenOnlyKnownAddresses) {
    choose(res::IDS_HELP);
    choose(res::IDS_WEBSITE);
    EXPECT_TRUE(opened.isEmpty()) << "nothing is opened before a version check filled the addresses";
    EXPECT_TRUE(presenter.messages().empty());
}

TEST_F(MenuTest, HelpAndWebsiteOpenTheStoredAddresses) {
    user.writeValue(user.appFile(), "m_help_url", "http://example.org/help");
    user.writeValue(user.appFile(), "m_home_url", "https://example.org/");
    TestableDlg second;
    ASSERT_TRUE(second.OnInitDialog());
    second.OnCommand(res::IDS_HELP);
    second.OnCommand(res::IDS_WEBSITE);
    EXPECT_EQ(opened, (QStringList{"http://example.org/help", "https://example.org/"}));
}

TEST_F(MenuTest, AboutShowsTheVersion) {
    QString caption, version;
    testing_support::ModalCloser closer([&](QDialog& about) {
        caption = about.windowTitle();
        version = kit::findControl<QLabel>(&about, res::IDC_VERSION)->text();
        about.accept();
    });
    choose(res::IDS_ABOUT);
    ASSERT_TRUE(waitFor([&] { return !closer.seen().isEmpty(); }));
    EXPECT_EQ(closer.seen(), QStringList{"CAboutDlg"});
    EXPECT_EQ(caption, "About Glintpost");
    EXPECT_EQ(version, "Version 1.21");
}

TEST_F(MenuTest, SettingsRunsTheDialog) {
    testing_support::ModalCloser closer;
    choose(res::IDS_SETTINGS);
    ASSERT_TRUE(waitFor([&] { return !closer.seen().isEmpty(); }));
    EXPECT_EQ(closer.seen(), QStringList{"CSettingsDlg"});
}

} // namespace
