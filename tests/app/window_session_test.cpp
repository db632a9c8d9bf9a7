// The main window across runs and starts: its place on the screen, and a picture named by a start.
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

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using testing_support::TestableDlg;
using testing_support::waitFor;

QByteArray pngOf(QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class WindowSession : public testing::Test {
protected:
    void SetUp() override {
        InitAppStrings();
        user.writeValue(user.appFile(), "m_convert_folder", convert.path() + "/");
    }

    // Shows a started window and waits until the X server has placed it.
    static void showAndSettle(TestableDlg& dlg) {
        dlg.show();
        ASSERT_TRUE(waitFor([&] { return dlg.isVisible(); }));
        testing_support::settleDisplay();
    }

    testing_support::TempUserStore user;
    testing_support::RecordingPresenter presenter;
    QTemporaryDir convert;
};

TEST_F(WindowSession, PlaceIsRestoredOnTheNextRun) {
    {
        TestableDlg unshown;
        ASSERT_TRUE(unshown.OnInitDialog());
        unshown.OnDestroy();
        EXPECT_FALSE(user.hasValue(user.appFile(), "m_window_geometry"))
            << "a window never shown has no place";
    }
    {
        TestableDlg first;
        ASSERT_TRUE(first.OnInitDialog());
        showAndSettle(first);
        first.move(150, 120);
        first.resize(600, 450);
        ASSERT_TRUE(
            waitFor([&] { return first.pos() == QPoint(150, 120) && first.size() == QSize(600, 450); }));
        first.OnDestroy();
    }
    EXPECT_EQ(user.readValue(user.appFile(), "m_window_geometry"), "150,120,600,450");

    TestableDlg second;
    ASSERT_TRUE(second.OnInitDialog());
    showAndSettle(second);
    EXPECT_TRUE(waitFor([&] { return second.pos() == QPoint(150, 120) && second.size() == QSize(600, 450); }))
        << second.pos().x() << "," << second.pos().y() << " " << second.width() << "x" << second.height();
}

// A place that no screen shows any more is placed as a window without a saved place would be.
TEST_F(WindowSession, PlaceOffEveryScreenFallsBackToTheFirstRunPlace) {
    QPoint firstRunPlace;
    {
        TestableDlg reference;
        ASSERT_TRUE(reference.OnInitDialog());
        reference.resize(600, 450);
        showAndSettle(reference);
        firstRunPlace = reference.pos();
        reference.hide();
    }
    user.writeValue(user.appFile(), "m_window_geometry", "5000,5000,600,450");
    TestableDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    showAndSettle(dlg);
    EXPECT_EQ(dlg.size(), QSize(600, 450));
    EXPECT_EQ(dlg.pos(), firstRunPlace);
}

// What the start names.
enum class Named { File, Folder, Fifo, Nothing };

struct StartPictureCase {
    const char* name;
    Named named;
    QByteArray bytes;   // written to the file the start names
    QSize expected;     // what the preview then holds: the clipboard's 30 x 20 when the file is refused
    const char* reason; // after the path and a colon in the one message, none when empty
};

void PrintTo(const StartPictureCase& c, std::ostream* os) {
    *os << c.name;
}

class StartPicture : public WindowSession, public testing::WithParamInterface<StartPictureCase> {};

void makeNamed(const StartPictureCase& c, const QString& path) {
    switch (c.named) {
    case Named::File: {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        break;
    }
    case Named::Folder:
        ASSERT_TRUE(QDir().mkdir(path));
        break;
    case Named::Fifo:
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case Named::Nothing:
        break;
    }
}

// The picture named by a start is taken as a drop of that file is, after start-up has taken the
// clipboard's, which it replaces; one that cannot be read is said with its path and leaves the
// clipboard's picture there.
TEST_P(StartPicture, IsTakenAsADroppedFile) {
    const StartPictureCase& c = GetParam();
    testing_support::TestClipboard clipboard;
    ASSERT_TRUE(clipboard.set("image/png", pngOf({30, 20}, Qt::blue)));
    QTemporaryDir pictures;
    const QString path = pictures.path() + "/start picture.png";
    makeNamed(c, path);

    TestableDlg dlg;
    dlg.OpenPicture(path);
    ASSERT_TRUE(dlg.OnInitDialog());
    auto* preview = kit::findControl<CStaticBitmap>(&dlg, res::IDC_PREVIEW);
    const bool refused = *c.reason != 0;
    EXPECT_EQ(preview->droppedPath(), refused ? QString() : path);
    EXPECT_EQ(QSize(preview->sourceWidth(), preview->sourceHeight()), c.expected);
    EXPECT_TRUE(dlg.HasImage());
    const auto messages = presenter.messages();
    if (refused) {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, path + ": " + c.reason);
        EXPECT_EQ(messages[0].owner, &dlg);
    } else {
        EXPECT_TRUE(messages.empty());
    }

    // A later start's picture, once the window runs.
    const QString later = pictures.path() + "/later.png";
    QFile laterFile(later);
    ASSERT_TRUE(laterFile.open(QIODevice::WriteOnly));
    laterFile.write(pngOf({7, 5}, Qt::green));
    laterFile.close();
    dlg.OpenPicture(later);
    EXPECT_EQ(preview->droppedPath(), later);
    EXPECT_EQ(QSize(preview->sourceWidth(), preview->sourceHeight()), QSize(7, 5));
}

const QByteArray Png = pngOf({64, 48}, Qt::red);

const StartPictureCase startPictureCases[] = {
    {"Picture", Named::File, Png, {64, 48}, ""},
    {"NotAPicture", Named::File, "plain text, not a picture", {30, 20}, "Unsupported image format"},
    {"DamagedPicture", Named::File, Png.left(Png.size() - 30), {30, 20}, "Unable to read image data"},
    {"Folder", Named::Folder, {}, {30, 20}, "is a folder"},
    {"Fifo", Named::Fifo, {}, {30, 20}, "is not a regular file"},
    {"Missing", Named::Nothing, {}, {30, 20}, "cannot open: No such file or directory"},
};

INSTANTIATE_TEST_SUITE_P(, StartPicture, testing::ValuesIn(startPictureCases),
                         [](const testing::TestParamInfo<StartPictureCase>& info) {
                             return info.param.name;
                         });

} // namespace
