#include "tests/e2e/UploadSession.h"

#include "base/AppStrings.h"
#include "kit/DialogUnits.h"
#include "resources/ResourceIds.h"
#include "resources/Templates.h"
#include "resources/pixmaps/RawPictures.h"
#include "settings/RegistryStore.h"

#include "tests/support/Xdotool.h"
#include "tests/support/peers/HttpGet.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QScreen>

using testing_support::waitFor;
using testing_support::xdotool;

namespace {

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

} // namespace

QRect controlRect(int id) {
    const kit::DialogUnits units = kit::DialogUnits::fromFont(QApplication::font());
    for (const kit::ControlTemplate& control : res::MainDialogTemplate().controls)
        if (control.id == id)
            return units.toPixels(control.units);
    return {};
}

bool windowAt(const QString& namePattern, QPoint at) {
    const QString id = xdotool({"search", "--onlyvisible", "--name", namePattern}).section('\n', 0, 0);
    return !id.isEmpty() && xdotool({"getwindowgeometry", id})
                                .contains(QStringLiteral("Position: %1,%2").arg(at.x()).arg(at.y()));
}

void UploadSession::SetUp() {
    InitAppStrings();
    ASSERT_TRUE(KeyringSecretStore().WriteSecret("m_secret_key", test_peers::S3rver::secretKey(), text));
    user.writeValue(user.appFile(), "m_convert_folder", convert.path() + "/");
    user.writeValue(user.appFile(), "m_upload_server", s3.server());
    user.writeValue(user.appFile(), "m_bucket", s3.bucket());
    user.writeValue(user.appFile(), "m_access_key", test_peers::S3rver::accessKey());
    user.writeValue(user.makerFile(), "i", "fedcba9876543210");
}

void UploadSession::TearDown() {
    app.terminate();
    if (!app.waitForFinished(5000))
        app.kill();
}

void UploadSession::startWithPicture() {
    app.start(QStringLiteral(GLINTPOST_EXECUTABLE), {});
    ASSERT_TRUE(app.waitForStarted(5000));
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
        [&] { return screenShows(picture.copy(0, 0, 120, 80), preview.topLeft() + QPoint(1, 1)); }, 15000))
        << "the copied picture did not appear";
}

void UploadSession::waitForBadge() {
    QStringList converted;
    for (const OutputFormatRow& row : OutputFormats)
        converted << "*." + QString::fromLatin1(row.extension);
    // The upload has ended once the object can be read back.
    ASSERT_TRUE(waitFor(
        [&] {
            const QStringList files = QDir(convert.path()).entryList(converted, QDir::Files);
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
    const QRect preview = controlRect(res::IDC_PREVIEW);
    const QPoint badgeAt = preview.topLeft() + QPoint(1, 1) +
                           QPoint((preview.width() - 2) / 2 - badge.width() / 2,
                                  (preview.height() - 2) / 2 - badge.height() / 2);
    ASSERT_TRUE(waitFor([&] { return screenShows(badge, badgeAt); }, 15000)) << "no badge";
    grip = badgeAt + badge.rect().center();
}

void UploadSession::uploadAndShowBadge(std::optional<OutputFormat> chosen) {
    ASSERT_NO_FATAL_FAILURE(startWithPicture());
    const auto click = [](int id) {
        const QPoint at = controlRect(id).center();
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    };
    if (chosen)
        click(RowOf(*chosen).radioId);
    click(res::IDC_CONVERT);
    ASSERT_NO_FATAL_FAILURE(waitForBadge());
}

void UploadSession::dragBadgeTo(QPoint target, const std::function<bool()>& overTarget) {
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
