// The whole job across processes: another program copies a picture, the user presses Convert in the
// running program, and drags the badge into a third program.
#include "base/AppStrings.h"
#include "kit/DialogUnits.h"
#include "resources/ResourceIds.h"
#include "resources/Templates.h"
#include "resources/pixmaps/RawPictures.h"
#include "settings/RegistryStore.h"

#include "tests/support/Clipboard.h"
#include "tests/support/ExpectedDragData.h"
#include "tests/support/TempUserStore.h"
#include "tests/support/peers/HttpGet.h"
#include "tests/support/peers/S3rver.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testing_support::waitFor;

QString xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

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
        receiver.kill();
        receiver.waitForFinished(5000);
    }

    testing_support::TempUserStore user; // the child inherits its XDG_CONFIG_HOME
    QTemporaryDir convert;
    QTemporaryDir received;
    test_peers::S3rver s3;
    QProcess app;
    QProcess receiver;
    QString text;
    testing_support::TestClipboard clipboard;
};

TEST_F(DragOut, BadgeHandsTheSnippetDocumentAndUrlToAnotherProgram) {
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
    ASSERT_TRUE(waitFor([&] {
        return xdotool({"getwindowgeometry", windowId}).contains(QStringLiteral("Position: 0,0"));
    }));

    // The picture has arrived once the preview shows it, one to one, inside the preview's frame.
    const QImage picture = screenshot();
    const QRect preview = controlRect(res::IDC_PREVIEW);
    ASSERT_TRUE(clipboard.set("image/png", pngOf(picture)));
    ASSERT_TRUE(waitFor(
        [&] { return screenShows(picture.copy(0, 0, 120, 80), preview.topLeft() + QPoint(1, 1)); }, 15000))
        << "the copied picture did not appear";

    const QPoint convertButton = controlRect(res::IDC_CONVERT).center();
    xdotool(
        {"mousemove", QString::number(convertButton.x()), QString::number(convertButton.y()), "click", "1"});

    // The upload has ended once the object can be read back.
    QString objectUrl;
    ASSERT_TRUE(waitFor(
        [&] {
            const QStringList files = QDir(convert.path()).entryList({"*.jpg", "*.png"}, QDir::Files);
            if (files.size() != 1)
                return false;
            objectUrl = "http://" + s3.bucket() + "." + s3.server() + "/0123456789abcdef/" + files[0];
            QFile file(convert.path() + "/" + files[0]);
            return file.open(QIODevice::ReadOnly) && test_peers::HttpGet(objectUrl).body == file.readAll();
        },
        30000));
    // The 200 ms pause, then the badge in the middle of the preview.
    const QImage badge = dragBadge();
    const QPoint badgeAt = preview.topLeft() + QPoint(1, 1) +
                           QPoint((preview.width() - 2) / 2 - badge.width() / 2,
                                  (preview.height() - 2) / 2 - badge.height() / 2);
    ASSERT_TRUE(waitFor([&] { return screenShows(badge, badgeAt); }, 15000)) << "no badge";

    receiver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    receiver.start(QStringLiteral(DROP_RECEIVER_EXECUTABLE), {received.path(), "800", "100"});
    ASSERT_TRUE(receiver.waitForReadyRead(10000));
    ASSERT_TRUE(waitFor([&] {
        const QString id =
            xdotool({"search", "--onlyvisible", "--name", "^drop receiver$"}).section('\n', 0, 0);
        return !id.isEmpty() &&
               xdotool({"getwindowgeometry", id}).contains(QStringLiteral("Position: 800,100"));
    })) << "the receiving window is not where the drop goes";

    const QPoint grip = badgeAt + badge.rect().center();
    xdotool({"mousemove", QString::number(grip.x()), QString::number(grip.y())});
    xdotool({"mousedown", "1"});
    for (int step = 1; step <= 10; ++step) {
        const QPoint at = grip + (QPoint(950, 200) - grip) * step / 10;
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
        testing_support::processEventsFor(50);
    }
    xdotool({"mouseup", "1"});
    ASSERT_TRUE(receiver.waitForFinished(15000)) << "nothing was dropped";
    // In the sanitizer build a report about the receiver, a leak at its exit included, ends it with
    // another code.
    EXPECT_EQ(receiver.exitCode(), 0);

    QFile list(received.path() + "/formats.txt");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QStringList formats = QString::fromUtf8(list.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(formats.size(), 4);
    EXPECT_EQ(formats.mid(0, 4),
              (QStringList{"text/html", "HTML Format", "UniformResourceLocator", "UniformResourceLocatorW"}));
    auto bytesOf = [&](const QString& format) {
        QFile file(received.path() +
                   QStringLiteral("/%1.bin").arg(formats.indexOf(format), 2, 10, QChar('0')));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QString tag = testing_support::expectedImgTag(objectUrl, 320, 200);
    EXPECT_EQ(bytesOf("HTML Format"), testing_support::expectedHtmlFormat(tag).toLatin1() + '\0');
    EXPECT_EQ(bytesOf("UniformResourceLocator"), objectUrl.toLatin1() + '\0');
    EXPECT_EQ(bytesOf("UniformResourceLocatorW"), testing_support::expectedWideBlock(objectUrl));
    EXPECT_TRUE(bytesOf("text/html").startsWith(tag.toLatin1()));
    EXPECT_TRUE(formats.contains("text/uri-list"));
    EXPECT_TRUE(bytesOf("text/uri-list").startsWith(objectUrl.toUtf8()));
    EXPECT_TRUE(formats.contains("_NETSCAPE_URL"));
    EXPECT_TRUE(formats.contains("actions 7"))
        << "copy, move and link"; // Qt::CopyAction | MoveAction | LinkAction
}

} // namespace
