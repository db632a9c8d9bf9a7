// The whole job across processes: another program copies a picture, the user presses Convert in the
// running program, and drags the badge into a third program: a recorder of what arrives, or a
// browser showing a web editor.
#include "base/AppStrings.h"
#include "kit/DialogUnits.h"
#include "resources/ResourceIds.h"
#include "resources/Templates.h"
#include "resources/pixmaps/RawPictures.h"
#include "settings/RegistryStore.h"

#include "tests/e2e/BrowserEditor.h"
#include "tests/support/Clipboard.h"
#include "tests/support/ExpectedDragData.h"
#include "tests/support/TempUserStore.h"
#include "tests/support/Xdotool.h"
#include "tests/support/peers/HttpGet.h"
#include "tests/support/peers/S3rver.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>

namespace {

using testing_support::waitFor;
using testing_support::xdotool;

QImage screenshot() {
    QImage image(320, 200, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 120));
    return image;
}

QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage dragBadge() {
    const res::RawPicture raw = res::FindRawPicture("PNG_DRAG", res::IDR_RAW_PICTURE);
    return QImage(raw.bytes.data(), raw.width, raw.height, raw.width * 4, QImage::Format_ARGB32).copy();
}

// Where a control of the main window lies on the screen, from its template; the window is at 0,0.
QRect controlRect(int id) {
    const kit::DialogUnits units = kit::DialogUnits::fromFont(QApplication::font());
    for (const kit::ControlTemplate& control : res::MainDialogTemplate().controls)
        if (control.id == id)
            return units.toPixels(control.units);
    return {};
}

// Whether the screen shows the opaque pixels of the picture with its top-left corner within a few
// pixels of the given point; the other program's layout may round a pixel differently.
bool screenShows(const QImage& picture, QPoint at) {
    constexpr int slack = 4;
    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(0, at.x() - slack, at.y() - slack, picture.width() + 2 * slack,
                                           picture.height() + 2 * slack)
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    auto matchesAt = [&](int dx, int dy) {
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb wanted = picture.pixel(x, y);
                if (qAlpha(wanted) == 255 && screen.pixel(dx + x, dy + y) != (wanted | 0xFF000000))
                    return false;
            }
        return true;
    };
    for (int dy = 0; dy <= 2 * slack; ++dy)
        for (int dx = 0; dx <= 2 * slack; ++dx)
            if (matchesAt(dx, dy))
                return true;
    return false;
}

// Whether a visible window of that name has its top-left corner at the point.
bool windowAt(const QString& namePattern, QPoint at) {
    const QString id = xdotool({"search", "--onlyvisible", "--name", namePattern}).section('\n', 0, 0);
    return !id.isEmpty() && xdotool({"getwindowgeometry", id})
                                .contains(QStringLiteral("Position: %1,%2").arg(at.x()).arg(at.y()));
}

class DragOut : public testing::Test {
protected:
    void SetUp() override {
        InitAppStrings();
        ASSERT_TRUE(KeyringSecretStore().WriteSecret("m_secret_key", test_peers::S3rver::secretKey(), text));
        user.writeValue(user.appFile(), "m_convert_folder", convert.path() + "/");
        user.writeValue(user.appFile(), "m_upload_server", s3.server());
        user.writeValue(user.appFile(), "m_bucket", s3.bucket());
        user.writeValue(user.appFile(), "m_access_key", test_peers::S3rver::accessKey());
        user.writeValue(user.makerFile(), "i", "fedcba9876543210");
    }
    void TearDown() override {
        app.terminate();
        if (!app.waitForFinished(5000))
            app.kill();
    }

    // Starts the program, copies a picture in another process, presses Convert and waits until the
    // upload has ended and the badge is shown; sets objectUrl, uploaded and grip.
    void uploadAndShowBadge() {
        app.start(QStringLiteral(GLINTPOST_EXECUTABLE), {});
        ASSERT_TRUE(app.waitForStarted(5000));
        QString windowId;
        ASSERT_TRUE(waitFor(
            [&] {
                windowId = xdotool({"search", "--onlyvisible", "--name", "^Glintpost$"}).section('\n', 0, 0);
                return !windowId.isEmpty();
            },
            15000));
        xdotool({"windowmove", windowId, "0", "0"});
        ASSERT_TRUE(waitFor([&] { return windowAt("^Glintpost$", {0, 0}); }));

        // The picture has arrived once the preview shows it, one to one, inside the preview's frame.
        const QImage picture = screenshot();
        const QRect preview = controlRect(res::IDC_PREVIEW);
        ASSERT_TRUE(clipboard.set("image/png", pngOf(picture)));
        ASSERT_TRUE(waitFor(
            [&] { return screenShows(picture.copy(0, 0, 120, 80), preview.topLeft() + QPoint(1, 1)); },
            15000))
            << "the copied picture did not appear";

        const QPoint convertButton = controlRect(res::IDC_CONVERT).center();
        xdotool({"mousemove", QString::number(convertButton.x()), QString::number(convertButton.y()), "click",
                 "1"});

        // The upload has ended once the object can be read back.
        ASSERT_TRUE(waitFor(
            [&] {
                const QStringList files = QDir(convert.path()).entryList({"*.jpg", "*.png"}, QDir::Files);
                if (files.size() != 1)
                    return false;
                objectUrl = "http://" + s3.bucket() + "." + s3.server() + "/0123456789abcdef/" + files[0];
                QFile file(convert.path() + "/" + files[0]);
                if (!file.open(QIODevice::ReadOnly))
                    return false;
                uploaded = file.readAll();
                return test_peers::HttpGet(objectUrl).body == uploaded;
            },
            30000));
        // The 200 ms pause, then the badge in the middle of the preview.
        const QImage badge = dragBadge();
        const QPoint badgeAt = preview.topLeft() + QPoint(1, 1) +
                               QPoint((preview.width() - 2) / 2 - badge.width() / 2,
                                      (preview.height() - 2) / 2 - badge.height() / 2);
        ASSERT_TRUE(waitFor([&] { return screenShows(badge, badgeAt); }, 15000)) << "no badge";
        grip = badgeAt + badge.rect().center();
    }

    // Presses on the badge, moves the pointer to the target in steps, as a hand does, and lets go
    // there. A receiver that handles the drag's messages slower than the steps come is waited for
    // first: overTarget tells when it has seen the drag arrive.
    void dragBadgeTo(
        QPoint target, const std::function<bool()>& overTarget = [] { return true; }) {
        xdotool({"mousemove", QString::number(grip.x()), QString::number(grip.y())});
        xdotool({"mousedown", "1"});
        for (int step = 1; step <= 10; ++step) {
            const QPoint at = grip + (target - grip) * step / 10;
            xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
            testing_support::processEventsFor(50);
        }
        EXPECT_TRUE(waitFor(overTarget, 15000)) << "the receiver did not see the drag arrive";
        xdotool({"mouseup", "1"});
    }

    testing_support::TempUserStore user; // the child inherits its XDG_CONFIG_HOME
    QTemporaryDir convert;
    test_peers::S3rver s3;
    QProcess app;
    QString text;
    testing_support::TestClipboard clipboard;
    QString objectUrl;
    QByteArray uploaded; // the file the program wrote and uploaded
    QPoint grip;
};

// A receiver that records each format as it arrives.
class DragOutToProgram : public DragOut {
protected:
    void TearDown() override {
        receiver.kill();
        receiver.waitForFinished(5000);
        DragOut::TearDown();
    }

    QTemporaryDir received;
    QProcess receiver;
};

TEST_F(DragOutToProgram, BadgeHandsTheSnippetDocumentAndUrlToAnotherProgram) {
    ASSERT_NO_FATAL_FAILURE(uploadAndShowBadge());

    receiver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    receiver.start(QStringLiteral(DROP_RECEIVER_EXECUTABLE), {received.path(), "800", "100"});
    ASSERT_TRUE(receiver.waitForReadyRead(10000));
    ASSERT_TRUE(waitFor([&] {
        return windowAt("^drop receiver$", {800, 100});
    })) << "the receiving window is not where the drop goes";

    dragBadgeTo({950, 200});
    ASSERT_TRUE(receiver.waitForFinished(15000)) << "nothing was dropped";
    // In the sanitizer build a report about the receiver, a leak at its exit included, ends it with
    // another code.
    EXPECT_EQ(receiver.exitCode(), 0);

    QFile list(received.path() + "/formats.txt");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QStringList formats = QString::fromUtf8(list.readAll()).split('\n', Qt::SkipEmptyParts);
    // What X11 hands over: no uri-list, and so none of the forms Qt derives from one.
    EXPECT_EQ(formats, (QStringList{"text/html", "HTML Format", "UniformResourceLocator",
                                    "UniformResourceLocatorW", "text/plain", "actions 7", "proposed 1"}))
        << "copy, move and link allowed; copy proposed";
    auto bytesOf = [&](const QString& format) {
        QFile file(received.path() +
                   QStringLiteral("/%1.bin").arg(formats.indexOf(format), 2, 10, QChar('0')));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QString tag = testing_support::expectedImgTag(objectUrl, 320, 200);
    EXPECT_EQ(bytesOf("text/html"), tag.toUtf8());
    EXPECT_EQ(bytesOf("HTML Format"), testing_support::expectedHtmlFormat(tag).toLatin1() + '\0');
    EXPECT_EQ(bytesOf("UniformResourceLocator"), objectUrl.toLatin1() + '\0');
    EXPECT_EQ(bytesOf("UniformResourceLocatorW"), testing_support::expectedWideBlock(objectUrl));
    EXPECT_EQ(bytesOf("text/plain"), objectUrl.toUtf8());
}

// A web editor in a real browser: the browser picks the snippet among the formats and inserts the
// picture by its public address.
class DragOutToBrowser : public DragOut {
protected:
    void SetUp() override {
        if (!ChromiumWindow::installed())
            GTEST_SKIP() << "Chromium is not installed (" << ChromiumWindow::executable().toStdString()
                         << ")";
        DragOut::SetUp();
    }
    void TearDown() override {
        if (HasFailure() && browser)
            std::cerr << "Chromium's output:\n" << browser->log().toStdString() << '\n';
        browser.reset();
        DragOut::TearDown();
    }

    std::unique_ptr<ChromiumWindow> browser;
};

TEST_F(DragOutToBrowser, EditorInsertsThePictureByItsPublicUrl) {
    QFile page(QStringLiteral(EDITOR_PAGE));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EditorPageServer editor(page.readAll());
    ASSERT_TRUE(editor.listening());
    // The browser starts while the program uploads; its window lies right of the program's.
    const QRect window(800, 100, 600, 400);
    browser = std::make_unique<ChromiumWindow>(editor.url(), window);
    ASSERT_TRUE(browser->started());
    ASSERT_NO_FATAL_FAILURE(uploadAndShowBadge());
    ASSERT_TRUE(waitFor([&] { return !editor.report("ready").isEmpty(); }, 60000)) << "the page did not load";
    ASSERT_TRUE(waitFor([&] { return windowAt("^editor$", window.topLeft()); }))
        << "the browser's window is not where the drop goes";

    dragBadgeTo(window.center(), [&] { return !editor.report("dragover").isEmpty(); });
    ASSERT_TRUE(waitFor([&] { return !editor.report("input").isEmpty(); }, 15000)) << "nothing was dropped";

    // The snippet's picture at its public address and in its size: the browser took the HTML.
    const QJsonObject inserted = editor.report("input");
    const QJsonObject picture{{"src", objectUrl}, {"alt", "image"}, {"width", "320"}, {"height", "200"}};
    auto json = [](const QJsonArray& array) {
        return QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
    };
    EXPECT_EQ(json(inserted.value("images").toArray()), json({picture}))
        << "the editor holds: " << inserted.value("html").toString().toStdString();
    // What the page now shows is what the program wrote.
    const test_peers::Fetched fetched = test_peers::HttpGet(objectUrl);
    EXPECT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.body, uploaded);
}

} // namespace
