// The program started twice in one session, as whole processes: the second start hands its picture
// to the running window and ends; the window's place outlives the program.
#include "tests/support/TempUserStore.h"
#include "tests/support/Wait.h"
#include "tests/support/Xdotool.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testing_support::waitFor;
using testing_support::xdotool;

// The visible main window's id, its place and size on the screen; an empty rectangle while there is
// none.
QRect mainWindow(QString* id = nullptr) {
    const QString found = xdotool({"search", "--onlyvisible", "--name", "^Glintpost$"}).section('\n', 0, 0);
    if (found.isEmpty())
        return {};
    if (id)
        *id = found;
    const QRegularExpressionMatch m =
        QRegularExpression(R"(Position: (-?\d+),(-?\d+).*Geometry: (\d+)x(\d+))",
                           QRegularExpression::DotMatchesEverythingOption)
            .match(xdotool({"getwindowgeometry", found}));
    if (!m.hasMatch())
        return {};
    return QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
}

// How many pixels of the area show exactly this colour.
qsizetype pixelsOf(QRgb color, const QRect& area) {
    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    qsizetype count = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            count += screen.pixel(x, y) == (color | 0xFF000000);
    return count;
}

class SecondStart : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid() && pictures.isValid() && convert.isValid());
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        user.writeValue(user.appFile(), "m_convert_folder", convert.path() + "/");
        // A session of its own, so that a program the user runs is never the one that answers.
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.insert("XDG_CONFIG_HOME", user.configHome());
    }
    void TearDown() override {
        for (QProcess* process : {&first, &second}) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

    // Starts the program and waits for its window.
    void startFirst() {
        first.setProcessEnvironment(environment);
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(QStringLiteral(GLINTPOST_EXECUTABLE), {});
        ASSERT_TRUE(first.waitForStarted(5000));
        ASSERT_TRUE(waitFor([&] { return !mainWindow().isEmpty(); }, 15000)) << "no window";
    }

    testing_support::TempUserStore user;
    QTemporaryDir runtime;
    QTemporaryDir pictures;
    QTemporaryDir convert;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QProcess first;
    QProcess second;
};

TEST_F(SecondStart, HandsItsPictureToTheRunningWindowAndEnds) {
    ASSERT_NO_FATAL_FAILURE(startFirst());
    const QRgb color = qRgb(10, 200, 30);
    QImage picture(120, 90, QImage::Format_RGB32);
    picture.fill(color);
    ASSERT_TRUE(picture.save(pictures.path() + "/shot one.png"));

    // A relative path, from the second start's own folder, after an option of the window system.
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.setWorkingDirectory(pictures.path());
    second.start(QStringLiteral(GLINTPOST_EXECUTABLE), {"-platform", "xcb", "shot one.png"});
    ASSERT_TRUE(second.waitForFinished(15000)) << "the second start did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    // Shown one to one in the running window.
    qsizetype shown = 0;
    EXPECT_TRUE(waitFor(
        [&] {
            shown = pixelsOf(color, mainWindow());
            return shown == 120 * 90;
        },
        15000))
        << shown << " pixels of the picture";
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(QDir(runtime.path()).entryList(QDir::System | QDir::Files).size(), 1) << "one socket";
}

TEST_F(SecondStart, WindowPlaceOutlivesTheProgram) {
    ASSERT_NO_FATAL_FAILURE(startFirst());
    QString id;
    mainWindow(&id);
    xdotool({"windowsize", id, "640", "480"});
    xdotool({"windowmove", id, "140", "110"});
    ASSERT_TRUE(waitFor([&] { return mainWindow() == QRect(140, 110, 640, 480); }))
        << "the window did not move";

    // Closed as the user closes it, with the keyboard.
    xdotool({"windowfocus", "--sync", id});
    xdotool({"key", "Escape"});
    ASSERT_TRUE(first.waitForFinished(15000)) << "the window did not close";
    EXPECT_EQ(first.exitCode(), 0);

    ASSERT_NO_FATAL_FAILURE(startFirst());
    EXPECT_TRUE(waitFor([&] { return mainWindow() == QRect(140, 110, 640, 480); }))
        << "the window opened at " << mainWindow().x() << "," << mainWindow().y() << " "
        << mainWindow().width() << "x" << mainWindow().height();
}

} // namespace
