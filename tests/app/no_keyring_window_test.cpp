// The window where no keyring could be reached at its start: it starts without a word about it, and
// Convert asks the keyring again, and names what stands in the way instead of a missing secret key.
// Each case needs a process of its own: once connected, the process keeps its D-Bus connection.
#include "app/GlintpostDlg.h"
#include "base/AppStrings.h"
#include "kit/DialogUnits.h"

#include "tests/support/RecordingPresenter.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempUserStore.h"
#include "tests/support/TestableDlg.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

const char* const Secret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";

class NoKeyringWindow : public testing::Test {
protected:
    void SetUp() override {
        InitAppStrings();
        kit::DialogUnits::setApplicationOverride(kit::DialogUnits(6, 13));
        user.writeValue(user.appFile(), "m_convert_folder", convert.path() + "/");
        user.writeValue(user.appFile(), "m_access_key", "AKIAIOSFODNN7EXAMPLE");
    }
    void TearDown() override {
        if (dlg)
            dlg->OnDestroy();
        kit::DialogUnits::setApplicationOverride(std::nullopt);
    }

    // Starts the window while the session's bus cannot be reached.
    void startWithoutBus() {
        testing_support::ScopedEnvironment away;
        away.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        dlg = std::make_unique<testing_support::TestableDlg>();
        ASSERT_TRUE(dlg->OnInitDialog());
        EXPECT_TRUE(presenter.messages().empty()) << "only an upload needs the keyring";
        EXPECT_EQ(dlg->settings().m_secret_key, "");
    }

    testing_support::TempUserStore user;
    testing_support::RecordingPresenter presenter;
    QTemporaryDir convert;
    std::unique_ptr<testing_support::TestableDlg> dlg;
};

TEST_F(NoKeyringWindow, ConvertNamesTheKeyringThatCannotBeReached) {
    testing_support::ScopedEnvironment away; // for Convert too
    away.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    startWithoutBus();
    dlg->OnConvert();
    const auto messages = presenter.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              "The keyring cannot be reached: Could not connect: No such file or directory.\r\n"
              "The secret key is kept there: please start the keyring of your session, then "
              "try again.");
    EXPECT_EQ(messages[0].owner, dlg.get());
    EXPECT_TRUE(QDir(convert.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(NoKeyringWindow, ConvertFindsTheSecretOfAKeyringThatIsBack) {
    // Stored from another process, so that this one has not connected to the bus yet.
    QProcess store;
    store.start("secret-tool", {"store", "--label=Glintpost m_secret_key", "application", "Glintpost", "name",
                                "m_secret_key"});
    store.write(Secret);
    store.closeWriteChannel();
    ASSERT_TRUE(store.waitForFinished(10000));
    ASSERT_EQ(store.exitCode(), 0) << store.readAllStandardError().toStdString();

    startWithoutBus();
    dlg->OnConvert();
    EXPECT_EQ(dlg->settings().m_secret_key, Secret);
    EXPECT_EQ(dlg->settings().m_secret_problem, "");
    for (const auto& message : presenter.messages())
        EXPECT_FALSE(message.text.contains("keyring")) << message.text.toStdString();

    QProcess clear;
    clear.start("secret-tool", {"clear", "application", "Glintpost", "name", "m_secret_key"});
    EXPECT_TRUE(clear.waitForFinished(10000));
}

} // namespace
