/*
 * Runs the settings dialog's update check against a loopback HTTP server and compares the returned
 * error, the settings record, the stored version_info.txt and the dialogs that opened. A test
 * points m_version_url at a body, usually through serveFile(), then calls CheckForUpdate(), which
 * reads the same Settings object the test has just changed. Where a dialog may open, a ModalCloser
 * has to exist before the check starts, because the check returns only after that dialog has
 * closed.
 */
#include "base/AppStrings.h"
#include "dialogs/SettingsDlg.h"
#include "kit/DialogTemplate.h"
#include "kit/UrlOpener.h"
#include "resources/ResourceIds.h"

#include "tests/support/LoopbackServers.h"
#include "tests/support/ModalCloser.h"
#include "tests/support/TextMatch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;
using testing_support::ModalCloser;

class VersionCheck : public testing::Test {
protected:
    void SetUp() override {
        InitAppStrings();
        // The trailing slash is needed: file names are appended to this folder by plain
        // concatenation.
        settings.m_convert_folder = folder.path() + "/";
        settings.m_version = "1.21";
        // Short limits let the silent-server case time out well within the ten seconds that
        // FailuresReportTheWholeChain allows.
        dlg.SetDownloadLimits({.connectTimeout = 1s, .deadlineBase = 2s});
    }

    // Only prepares the body and the address, so a test can still change the settings before it
    // runs the check.
    void serveFile(const QByteArray& body) {
        server.putFile("index_htm_files/version_info.txt", body);
        settings.m_version_url = server.url("index_htm_files/version_info.txt");
    }

    CError checkFile(const QByteArray& body) {
        serveFile(body);
        return dlg.CheckForUpdate();
    }

    QTemporaryDir folder;
    Settings settings;
    // Holds the address of settings, so it must be declared after it: it is then built later and
    // destroyed earlier.
    CSettingsDlg dlg{&settings};
    testing_support::StaticHttpServer server;
};

struct Announcement {
    const char* version;
    bool shown;
};

// VersionCheck already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Announced : public VersionCheck, public testing::WithParamInterface<Announcement> {};

TEST_P(Announced, DialogOnlyForANewerVersion) {
    ASSERT_TRUE(server.started());
    ModalCloser closer;
    const QByteArray file = QByteArray("[CurrentVersion]") + GetParam().version +
                            "\r\n[HomepageURL]example.org\r\n[DownloadURL]https://example.org/get\r\n"
                            "[HelpURL]example.org/help\r\n[Message]Better pictures.";
    const CError error = checkFile(file);
    EXPECT_FALSE(error.IsError()) << error.GetText().toStdString();
    EXPECT_EQ(closer.seen(), GetParam().shown ? QStringList{"CVersionDlg"} : QStringList{});
    // The record follows the file whether or not the dialog shows.
    EXPECT_EQ(settings.m_home_url, "http://example.org");
    EXPECT_EQ(settings.m_download_url, "https://example.org/get");
    EXPECT_EQ(settings.m_message, "Better pictures.");
    EXPECT_TRUE(QFile::exists(settings.m_convert_folder + "version_info.txt"));
}

INSTANTIATE_TEST_SUITE_P(Versions, Announced,
                         testing::Values(Announcement{"1.3", true}, Announcement{"1.21", false},
                                         Announcement{"1.2", false}, Announcement{"1.10", false}),
                         [](const auto& info) { return "case_" + std::to_string(info.index); });

TEST_F(VersionCheck, DownloadOpensTheAnnouncedAddress) {
    ASSERT_TRUE(server.started());
    QStringList opened;
    // The opener captures a local list by reference, so the previous one must be put back before
    // this test ends.
    const kit::UrlOpener previous = kit::setUrlOpener([&](const QString& address) { opened << address; });
    QString message;
    ModalCloser closer([&](QDialog& dialog) {
        message = kit::findControl<QPlainTextEdit>(&dialog, res::IDC_MESSAGE)->toPlainText();
        QTest::keyClick(&dialog, Qt::Key_Return); // Download is the default button
    });
    // The message has 40 + 1 + 59 = 100 characters. The dialog shows it broken at the space, with
    // a newline added at the end. The upper-case HTTPS must be recognised as a scheme, or the
    // opened address would differ.
    const CError error =
        checkFile("[CurrentVersion]2.0\r\n[HomepageURL]h\r\n[DownloadURL]HTTPS://dl.example/x\r\n"
                  "[HelpURL]x\r\n[Message]" +
                  QByteArray(40, 'a') + " " + QByteArray(59, 'b'));
    kit::setUrlOpener(previous);
    EXPECT_FALSE(error.IsError());
    EXPECT_EQ(closer.seen(), QStringList{"CVersionDlg"});
    EXPECT_EQ(opened, QStringList{"HTTPS://dl.example/x"});
    EXPECT_EQ(message, QString(40, 'a') + "\n" + QString(59, 'b') + "\n");
}

TEST_F(VersionCheck, NotFoundPageIsParsedLikeAnyFile) {
    ASSERT_TRUE(server.started());
    ModalCloser closer;
    // Nothing was put at this path. The missing file is not reported as an error, and what comes
    // back announces no newer version, so no dialog opens.
    settings.m_version_url = server.url("missing/version_info.txt");
    EXPECT_FALSE(dlg.CheckForUpdate().IsError());
    EXPECT_TRUE(closer.seen().isEmpty());
}

// Another user once could plant a link named version_info.txt in a shared convert folder, and the
// check wrote through it.
TEST_F(VersionCheck, APlantedLinkIsReplacedNotWrittenThrough) {
    ASSERT_TRUE(server.started());
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath("victim");
    {
        // The inner scope closes the file, so its content is on disk before the check runs.
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("precious");
    }
    const QString versionFile = folder.path() + "/version_info.txt";
    ASSERT_TRUE(QFile::link(victim, versionFile));
    ModalCloser closer;
    EXPECT_FALSE(checkFile("[CurrentVersion]1.0\r\n").IsError());

    QFile untouched(victim);
    ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
    EXPECT_EQ(untouched.readAll(), "precious");
    // Created only after the check, so it describes the file that took the link's place.
    const QFileInfo written(versionFile);
    EXPECT_FALSE(written.isSymLink());
    // Equals mode 0600: Qt reports the User flags for the calling user, who is the owner here, and
    // group and others get nothing.
    EXPECT_EQ(written.permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ReadUser | QFileDevice::WriteUser);
}

TEST_F(VersionCheck, FailuresReportTheWholeChain) {
    ASSERT_TRUE(server.started());
    testing_support::SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    const int unused = testing_support::unusedPort();
    const QString stored = folder.path() + "/version_info.txt";
    // Each cause stands one tab deeper than the error it explains, so the transport's own text
    // follows three tabs.
    const QString notConnected = "Error checking the version update .\r\n\tOpen url error.\r\n\t\tIt's not "
                                 "possible connect to the server. Please try again later.\r\n\t\t\t";
    // Each setUp changes only what its case needs. In the messages # stands for a number that
    // varies between runs, such as elapsed milliseconds.
    const struct {
        const char* name;
        std::function<void()> setUp;
        QString message;
    } cases[] = {
        {"empty file", [&] { serveFile({}); }, "Version information convert error.\r\n[" + stored + "]"},
        {"invalid UTF-8", [&] { serveFile("[CurrentVersion]9\r\n[Message]caf\xe9"); },
         "Version information convert error.\r\n[" + stored + "]"},
        {"unreachable server",
         [&] { settings.m_version_url = QStringLiteral("http://127.0.0.1:%1/version_info.txt").arg(unused); },
         // A refused connection is tried again; the last attempt's failure is the one shown.
         notConnected +
             "The request failed after 3 attempts.\r\n\t\t\t\tCouldn't connect to server: Failed "
             "to connect to 127.0.0.1 port " +
             QString::number(unused) + " after # ms"},
        {"silent server",
         [&] {
             settings.m_version_url =
                 QStringLiteral("http://127.0.0.1:%1/version_info.txt").arg(silent.port());
         },
         notConnected + "Operation timed out after # milliseconds with 0 bytes received"},
        {"missing convert folder",
         [&] {
             serveFile("[CurrentVersion]1");
             // Has to follow serveFile(): the download itself must succeed, so that creating the
             // file is the step that fails.
             settings.m_convert_folder = folder.path() + "/gone/";
         },
         "Error checking the version update .\r\n\tCreate file error.\r\n\t\tNo such file or directory"},
    };
    ModalCloser closer;
    for (const auto& c : cases) {
        // Undoes a folder changed by an earlier case, so the order of the table does not matter.
        settings.m_convert_folder = folder.path() + "/";
        c.setUp();
        QElapsedTimer timer;
        timer.start();
        const CError error = dlg.CheckForUpdate();
        EXPECT_LT(timer.elapsed(), 10000) << c.name;
        EXPECT_TRUE(error.IsError()) << c.name;
        EXPECT_TRUE(testing_support::matchesWithNumbers(error.GetText(), c.message))
            << c.name << ": " << error.GetText().toStdString();
        EXPECT_TRUE(closer.seen().isEmpty()) << c.name;
    }
}

TEST_F(VersionCheck, NoAddressMeansNothingToCheck) {
    // An empty address counts as no check wanted, so it gives no error, unlike an address that
    // cannot be reached.
    settings.m_version_url.clear();
    EXPECT_FALSE(dlg.CheckForUpdate().IsError());
}

} // namespace
