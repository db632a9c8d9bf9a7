// The main window on a headless Wayland desktop, on XWayland as the program runs there: copies made
// by Wayland programs while another window has the focus reach the preview once each, whichever way
// the desktop lets them through (the data-control listener, or XWayland itself).
#include "app/GlintpostDlg.h"
#include "base/AppStrings.h"
#include "kit/DialogTemplate.h"
#include "kit/MessagePresenter.h"
#include "preview/StaticBitmap.h"
#include "resources/ResourceIds.h"

#include "tests/image/ImageFixtures.h"
#include "tests/support/Clipboard.h"
#include "tests/support/RecordingPresenter.h"
#include "tests/support/TempUserStore.h"
#include "tests/support/TestableDlg.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <optional>

namespace {

using image_fixtures::bmp32;
using image_fixtures::encode;
using image_fixtures::picture;
using testing_support::TestableDlg;
using testing_support::waitFor;

// How long a copy takes to reach the preview is measured under bench/; here it only has to arrive
// while another window keeps the focus, on a machine that may be busy.
constexpr int ShownWithinMs = 5000;

class DesktopClipboardTest : public testing::Test {
protected:
    void SetUp() override {
        InitAppStrings();
        user.writeValue(user.appFile(), "m_convert_folder", convert.path() + "/");
        user.writeValue(user.appFile(), "m_max_image_size", "4000");
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.show();
        preview = kit::findControl<CStaticBitmap>(&dlg, res::IDC_PREVIEW);
        status = kit::findControl<QLabel>(&dlg, res::IDC_STATUS);
        png = kit::findControl<QRadioButton>(&dlg, res::IDC_PNG);
        // Copies are made while another window has the focus, as when the user works elsewhere.
        other.setWindowTitle(QStringLiteral("Another program"));
        other.resize(300, 200);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(waitFor([&] { return dlg.isVisible() && other.isActiveWindow(); }));
    }

    void TearDown() override {
        for (QProcess& copier : copiers) {
            copier.kill();
            copier.waitForFinished();
        }
        QProcess::execute(QStringLiteral("wl-copy"), {QStringLiteral("--clear")});
    }

    // Copies as a Wayland program does; the copy stays on the clipboard until the test ends.
    void wlCopy(const QString& mime, const QByteArray& data) {
        QProcess& copier = copiers.emplace_back();
        copier.start(QStringLiteral("wl-copy"),
                     {QStringLiteral("--foreground"), QStringLiteral("--type"), mime});
        ASSERT_TRUE(copier.waitForStarted());
        copier.write(data);
        copier.closeWriteChannel();
    }

    // Copies as wl-copy does by default: it returns once the compositor has made the copy the
    // selection, and leaves a process of its own serving it until another copy replaces it.
    static bool wlCopySettled(const QString& mime, const QByteArray& data) {
        QProcess copier;
        copier.start(QStringLiteral("wl-copy"), {QStringLiteral("--type"), mime});
        copier.write(data);
        copier.closeWriteChannel();
        return copier.waitForFinished() && copier.exitCode() == 0;
    }

    QSize shownSize() const { return {preview->sourceWidth(), preview->sourceHeight()}; }

    // Waits until the preview shows a picture of the size, for at most the time a copy may take.
    bool shows(QSize size, int timeoutMs = ShownWithinMs) {
        return waitFor([&] { return preview->HasPicture() && shownSize() == size; }, timeoutMs);
    }

    void copyAndExpectShown(const QString& mime, const QByteArray& data, QSize size) {
        wlCopy(mime, data);
        ASSERT_TRUE(shows(size)) << mime.toStdString() << " not shown within " << ShownWithinMs
                                 << " ms; showing " << shownSize().width() << " x " << shownSize().height()
                                 << ", listener " << (dlg.clipboardListenerActive() ? "active" : "inactive");
    }

    testing_support::TempUserStore user;
    testing_support::RecordingPresenter presenter;
    QTemporaryDir convert;
    TestableDlg dlg;
    QWidget other;
    std::list<QProcess> copiers;
    CStaticBitmap* preview = nullptr;
    QLabel* status = nullptr;
    QRadioButton* png = nullptr;
};

struct OfferCase {
    const char* name;
    const char* mime;
    QByteArray data;
    QSize size;
    bool pngSuggested;
    std::optional<QRgb> topLeft; // as the preview holds it; none for a vector picture, held as its document
};

QImage withCorner(QImage image, QRgb corner) {
    image.setPixel(0, 0, corner);
    return image;
}

class OfferCases : public DesktopClipboardTest, public testing::WithParamInterface<OfferCase> {};

TEST_P(OfferCases, CopyInTheBackgroundIsShown) {
    const OfferCase& c = GetParam();
    copyAndExpectShown(c.mime, c.data, c.size);
    EXPECT_EQ(status->text(), QStringLiteral("Size %1 x %2").arg(c.size.width()).arg(c.size.height()));
    EXPECT_EQ(png->isChecked(), c.pngSuggested);
    if (c.topLeft) {
        EXPECT_EQ(QImage(preview->bits(), c.size.width(), c.size.height(), QImage::Format_ARGB32).pixel(0, 0),
                  *c.topLeft);
    }
    EXPECT_TRUE(presenter.messages().empty());
}

const OfferCase offerCases[] = {
    {"Png",
     "image/png",
     encode(withCorner(picture(48, 32, qRgb(200, 10, 10)), qRgba(1, 2, 3, 128)), "png"),
     {48, 32},
     true,
     qRgba(1, 2, 3, 128)},
    {"Jpeg",
     "image/jpeg",
     encode(picture(50, 30, qRgb(255, 255, 255)), "jpeg"),
     {50, 30},
     false,
     qRgb(255, 255, 255)},
    {"Bmp", "image/bmp", bmp32(35, 25, 0, 255), {35, 25}, false, qRgb(50, 100, 200)},
    {"Svg",
     "image/svg+xml",
     "<svg xmlns='http://www.w3.org/2000/svg' width='150' height='90'><rect x='1' y='1' width='5' height='5' "
     "fill='navy'/></svg>",
     {150, 90},
     true,
     std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(, OfferCases, testing::ValuesIn(offerCases),
                         [](const testing::TestParamInfo<OfferCase>& info) { return info.param.name; });

TEST_F(DesktopClipboardTest, TextCopyChangesNothing) {
    copyAndExpectShown("image/png", encode(picture(40, 30, qRgb(9, 9, 9)), "png"), {40, 30});
    // Settled, so that the picture after it cannot overtake it.
    ASSERT_TRUE(wlCopySettled("text/plain", "words, not a picture"));
    // The next picture comes after the text's change: the first one stays on screen until then.
    wlCopy("image/png", encode(picture(41, 31, qRgb(9, 9, 9)), "png"));
    bool firstStayed = true;
    ASSERT_TRUE(waitFor([&] {
        const bool first =
            preview->HasPicture() && shownSize() == QSize(40, 30) && status->text() == "Size 40 x 30";
        const bool next = preview->HasPicture() && shownSize() == QSize(41, 31);
        firstStayed = firstStayed && (first || next);
        return next;
    }));
    EXPECT_TRUE(firstStayed);
    EXPECT_TRUE(presenter.messages().empty());
}

// A bitmap that declares more pixels than the decoder may allocate (though no more than the 16384 on a
// side that the BMP reader accepts), in a file of a few bytes.
QByteArray bmpDeclaring(qint32 width, qint32 height) {
    QByteArray file = bmp32(1, 1, 0, 255);
    qToLittleEndian<qint32>(width, file.data() + 18);
    qToLittleEndian<qint32>(-height, file.data() + 22);
    return file;
}

TEST_F(DesktopClipboardTest, PictureOverTheAllocationLimitLeavesTheShownOne) {
    copyAndExpectShown("image/png", encode(picture(50, 40, qRgb(90, 90, 200)), "png"), {50, 40});
    wlCopy("image/bmp", bmpDeclaring(16000, 16000));
    ASSERT_TRUE(waitFor([&] { return !presenter.messages().empty(); }, 5000));
    EXPECT_TRUE(presenter.messages().front().text.contains(
        "The picture is too large: 16000 x 16000 pixels need more than 512 MB."))
        << presenter.messages().front().text.toStdString();
    EXPECT_EQ(shownSize(), QSize(50, 40));
    EXPECT_EQ(status->text(), "Size 50 x 40");
}

TEST_F(DesktopClipboardTest, SourceThatDiesMidTransferHangsNothing) {
    if (!dlg.clipboardListenerActive())
        GTEST_SKIP() << "the dying source copies through data control, which this desktop does not offer";
    copyAndExpectShown("image/png", encode(picture(50, 40, qRgb(90, 90, 200)), "png"), {50, 40});
    QTemporaryDir dir;
    QImage noise(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) * 3 % 256));
    QFile file(dir.filePath("noise.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encode(noise, "png"));
    file.close();
    QProcess source;
    source.start(QStringLiteral(GLINTPOST_DYING_SOURCE), {file.fileName()});
    ASSERT_TRUE(waitFor([&] { return source.state() == QProcess::NotRunning; }, 5000))
        << source.readAllStandardError().toStdString();
    // A reader may come before the copy has been confirmed, or after.
    EXPECT_TRUE(source.readAllStandardOutput().endsWith("died\n"));
    // The window still takes the next copy, and said at most once that the last one failed.
    copyAndExpectShown("image/png", encode(picture(51, 41, qRgb(90, 90, 200)), "png"), {51, 41});
    EXPECT_LE(presenter.messages().size(), 1u);
}

// Keeps the first message box open, as a modal box keeps its own event loop running, while the
// test's steps run; the boxes that come meanwhile close at once. Counts the boxes open at a time.
class ModalPresenter final : public kit::MessagePresenter {
public:
    explicit ModalPresenter(std::function<void()> whileFirstOpen)
        : m_while_first_open(std::move(whileFirstOpen)), m_previous(kit::setMessagePresenter(this)) {}
    ~ModalPresenter() override { kit::setMessagePresenter(m_previous); }
    ModalPresenter(const ModalPresenter&) = delete;
    ModalPresenter& operator=(const ModalPresenter&) = delete;

    int present(const kit::Message& message) override {
        m_texts.append(message.text);
        const QScopedValueRollback open(m_open, m_open + 1);
        m_most_open = std::max(m_most_open, m_open);
        if (m_texts.size() == 1)
            m_while_first_open();
        return kit::mb::IdOk;
    }

    QStringList texts() const { return m_texts; }
    bool open() const { return m_open > 0; }
    int mostOpenAtOnce() const { return m_most_open; }

private:
    std::function<void()> m_while_first_open;
    kit::MessagePresenter* m_previous;
    QStringList m_texts;
    int m_open = 0;
    int m_most_open = 0;
};

// A program that copies a hundred damaged pictures, fifty a second, gets one box: the ones it copies
// while the box is open are not shown. A good picture copied while the box is open is taken at once,
// and one copied after it has closed too.
TEST_F(DesktopClipboardTest, BurstOfDamagedCopiesOpensOneBox) {
    if (!dlg.clipboardListenerActive())
        GTEST_SKIP() << "the flooding source copies through data control, which this desktop does not offer";
    copyAndExpectShown("image/png", encode(picture(50, 40, qRgb(90, 90, 200)), "png"), {50, 40});
    QProcess& source = copiers.emplace_back();
    QByteArray said;
    bool burstOffered = false;
    bool keptDuringBurst = true;
    bool goodOneShownWhileOpen = false;
    ModalPresenter boxes([&] {
        burstOffered = waitFor(
            [&] {
                keptDuringBurst = keptDuringBurst && shownSize() == QSize(50, 40);
                said += source.readAllStandardOutput();
                return said == "offered 100\n";
            },
            15000);
        wlCopy("image/png", encode(picture(51, 41, qRgb(90, 90, 200)), "png"));
        goodOneShownWhileOpen = shows({51, 41});
    });
    source.start(QStringLiteral(GLINTPOST_FLOODING_SOURCE), {QStringLiteral("100"), QStringLiteral("20")});
    ASSERT_TRUE(waitFor([&] { return !boxes.texts().isEmpty() && !boxes.open(); }, 20000));
    EXPECT_TRUE(burstOffered) << said.toStdString() << source.readAllStandardError().toStdString();
    EXPECT_TRUE(keptDuringBurst);
    EXPECT_TRUE(goodOneShownWhileOpen);
    EXPECT_EQ(boxes.mostOpenAtOnce(), 1);
    EXPECT_EQ(boxes.texts(), QStringList({"Get file bits error.\r\n\tUnable to read image data"}));
    copyAndExpectShown("image/png", encode(picture(52, 42, qRgb(90, 90, 200)), "png"), {52, 42});
    EXPECT_EQ(boxes.texts().size(), 1);
}

TEST_F(DesktopClipboardTest, CopyInAnX11ProgramIsShownOnce) {
    const unsigned before = dlg.pictureGeneration();
    testing_support::TestClipboard x11;
    ASSERT_TRUE(x11.set("image/png", encode(picture(44, 33, qRgb(1, 200, 1)), "png")));
    ASSERT_TRUE(shows({44, 33}));
    // Back in the window, XWayland tells it of the selection again; that is no new picture.
    dlg.activateWindow();
    ASSERT_TRUE(waitFor([&] { return dlg.isActiveWindow(); }));
    testing_support::settleDisplay();
    EXPECT_EQ(dlg.pictureGeneration(), before + 1);
}

// Where there is no DISPLAY, the program opens its window on the Wayland desktop itself.
TEST(ProgramStart, WithoutDisplayTheWindowOpensOnWayland) {
    QTemporaryDir runtime;
    testing_support::TempUserStore user;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), user.configHome());
    // libwayland's trace of the program's requests shows the window it gives a title.
    environment.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(GLINTPOST_EXECUTABLE), QStringList());
    QByteArray trace;
    const bool opened = waitFor(
        [&] {
            trace += program.readAllStandardError();
            return trace.contains("xdg_toplevel@") && trace.contains(".set_title(\"Glintpost\")");
        },
        15000);
    program.terminate();
    program.waitForFinished();
    EXPECT_TRUE(opened) << trace.right(3000).toStdString();
}

} // namespace
