// Pictures copied by another program reach the main window's preview; the format suggestion, the
// status line, panning and the wheel.
#include "app/GlintpostDlg.h"
#include "base/AppStrings.h"
#include "kit/DialogTemplate.h"
#include "preview/StaticBitmap.h"
#include "resources/ResourceIds.h"

#include "tests/image/ImageFixtures.h"
#include "tests/support/Clipboard.h"
#include "tests/support/RecordingPresenter.h"
#include "tests/support/TempUserStore.h"
#include "tests/support/TestableDlg.h"

#include <QClipboard>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using image_fixtures::bmp32;
using image_fixtures::encode;
using image_fixtures::picture;
using testing_support::waitFor;

using testing_support::TestableDlg;

// Each test runs a real dialog that takes pictures from a clipboard filled by another process.
// SetUp finishes the start-up before the test body runs, so tests can act on the dialog and its
// controls at once. The helpers deliver input; what follows from it is read back through the
// preview, the status label and the two format buttons.
class ImageAcquisitionTest : public testing::Test {
protected:
    void SetUp() override {
        InitAppStrings();
        // The dialog object already exists here, as a member of the fixture, but OnInitDialog has
        // not run. Both values must be stored before that call if start-up is to meet them.
        user.writeValue(user.appFile(), "m_convert_folder", convert.path() + "/");
        user.writeValue(user.appFile(), "m_max_image_size", "4000");
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.show();
        ASSERT_TRUE(waitFor([&] { return dlg.isVisible(); }));
        preview = kit::findControl<CStaticBitmap>(&dlg, res::IDC_PREVIEW);
        status = kit::findControl<QLabel>(&dlg, res::IDC_STATUS);
        png = kit::findControl<QRadioButton>(&dlg, res::IDC_PNG);
        jpg = kit::findControl<QRadioButton>(&dlg, res::IDC_JPG);
    }

    // Copies from another process and waits until the preview holds a picture of that size.
    void copy(const QString& mime, const QByteArray& data, QSize expected) {
        // A fatal assertion in a helper leaves only the helper, so the test that called it goes on
        // after a failure here.
        ASSERT_TRUE(clipboard.set(mime, data));
        // The wait looks only at the size. If the preview already shows a picture of the expected
        // size, it ends at once, so a test that must see the new picture arrive has to use a size
        // different from the last one.
        ASSERT_TRUE(waitFor([&] {
            return preview->HasPicture() &&
                   QSize(preview->sourceWidth(), preview->sourceHeight()) == expected;
        })) << mime.toStdString();
    }

    // Copies from another process; the window has handled the change when this returns.
    void copyAndSettle(const QString& mime, const QByteArray& data) {
        ASSERT_TRUE(clipboard.set(mime, data));
    }

    // Drops the file on the preview as a file manager would.
    void drop(const QString& path) {
        // sendEvent delivers synchronously, so the MIME data and both events may live on the
        // stack. Anything the window puts off until after the drop has not happened yet when this
        // helper returns, and callers have to wait for it.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(30, 30), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(preview, &enter);
        QDropEvent event(QPointF(30, 30), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(preview, &event);
    }

    void mouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPoint pos) {
        // This follows Qt's rules for the two button values. A release no longer counts its button
        // among those held, and a move names no button as its cause. A middle drag therefore has
        // button() as NoButton and buttons() as MiddleButton.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(pos), target->mapToGlobal(QPointF(pos)),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        // The position is in the target's own coordinates. Sending the event directly bypasses the
        // routing that a mouse grab would do, so a test must name the grabbing widget itself once
        // a drag has begun.
        QCoreApplication::sendEvent(target, &event);
    }

    // Members are built in this order and destroyed in reverse. The dialog comes after the
    // clipboard, the user store, the presenter and the temporary folder, so these exist before it
    // is constructed and outlive it.
    testing_support::TestClipboard clipboard;
    testing_support::TempUserStore user;
    testing_support::RecordingPresenter presenter;
    QTemporaryDir convert;
    TestableDlg dlg;
    // These point at controls found in the dialog and do not own them. They stay null until SetUp
    // has looked them up.
    CStaticBitmap* preview = nullptr;
    QLabel* status = nullptr;
    QRadioButton* png = nullptr;
    QRadioButton* jpg = nullptr;
};

// The expected suggestion alternates from case to case, so a choice left over from the picture
// before would fail. PNG is expected only where some pixel is partly transparent; alpha that is 0
// throughout counts as no transparency and gives JPEG.
TEST_F(ImageAcquisitionTest, FormatIsSuggestedByTheAlphaOfTheCopiedPicture) {
    QImage partial = picture(31, 21, qRgba(200, 10, 10, 255));
    partial.setPixel(3, 3, qRgba(200, 10, 10, 128));
    QImage jpeg = picture(33, 23, qRgb(10, 200, 10));
    struct Case {
        const char* name;
        const char* mime;
        QByteArray data;
        QSize size;
        bool pngSuggested;
    };
    // Each case has a size of its own, from 28 x 18 to 35 x 25, because copy() recognises the new
    // picture by its size alone.
    const Case cases[] = {
        {"one pixel at alpha 128", "image/png", encode(partial, "png"), {31, 21}, true},
        {"all alpha 255", "image/png", encode(picture(32, 22, qRgba(1, 2, 3, 255)), "png"), {32, 22}, false},
        {"partial alpha again", "image/png", encode(partial.copy(0, 0, 30, 20), "png"), {30, 20}, true},
        {"all alpha 0", "image/png", encode(picture(34, 24, qRgba(0, 0, 0, 0)), "png"), {34, 24}, false},
        {"another partial", "image/png", encode(partial.copy(0, 0, 29, 19), "png"), {29, 19}, true},
        {"JPEG", "image/jpeg", encode(jpeg, "jpeg"), {33, 23}, false},
        {"partial before the bitmap", "image/png", encode(partial.copy(0, 0, 28, 18), "png"), {28, 18}, true},
        {"32-bit BI_BITFIELDS bitmap", "image/bmp", bmp32(35, 25, 3, 77), {35, 25}, false},
    };
    for (const Case& c : cases) {
        copy(c.mime, c.data, c.size);
        EXPECT_EQ(png->isChecked(), c.pngSuggested) << c.name;
        EXPECT_EQ(jpg->isChecked(), !c.pngSuggested) << c.name;
        EXPECT_EQ(status->text(), QStringLiteral("Size %1 x %2").arg(c.size.width()).arg(c.size.height()))
            << c.name;
    }
    // The bitfields bitmap's fourth bytes were made opaque.
    for (std::uint32_t i = 3; i < preview->bitsSize(); i += 4)
        ASSERT_EQ(preview->bits()[i], 255) << i;
}

TEST_F(ImageAcquisitionTest, TextAfterAPictureChangesNothing) {
    // copy() would wait for a picture that never comes, so text goes through copyAndSettle(). This
    // first round covers a window that has not had a picture yet.
    copyAndSettle("text/plain", "nothing to see");
    EXPECT_FALSE(preview->HasPicture());
    EXPECT_EQ(status->text(), "No image");

    QImage partial = picture(40, 30, qRgba(200, 10, 10, 255));
    partial.setPixel(0, 0, qRgba(0, 0, 0, 50));
    copy("image/png", encode(partial, "png"), {40, 30});
    ASSERT_TRUE(png->isChecked());

    copyAndSettle("text/plain", "words after the picture");
    // A list of file addresses is not taken as a picture either, even when it names a PNG.
    copyAndSettle("text/uri-list", "file:///tmp/a.png\r\n");
    EXPECT_EQ(QSize(preview->sourceWidth(), preview->sourceHeight()), QSize(40, 30));
    EXPECT_TRUE(png->isChecked());
    EXPECT_EQ(status->text(), "Size 40 x 30");
    // The QImage wraps the preview's bytes without copying them, at 40 x 4 = 160 bytes a row.
    // Finding alpha 50 in the first pixel shows that the picture's data survived, not only its
    // size and status text.
    EXPECT_EQ(qAlpha(QImage(preview->bits(), 40, 30, QImage::Format_ARGB32).pixel(0, 0)), 50);
}

TEST_F(ImageAcquisitionTest, VectorPictureArrivesAtItsSize) {
    // The width and height differ from the viewBox by a factor of ten, so the expected 150 x 90
    // can come only from the former; the viewBox would give 15 x 9.
    const QByteArray svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='150' height='90' viewBox='0 0 15 9'>"
        "<circle cx='7' cy='4' r='3' fill='navy'/></svg>";
    copy("image/svg+xml", svg, {150, 90});
    EXPECT_TRUE(preview->isVector());
    EXPECT_EQ(status->text(), "Size 150 x 90");
    EXPECT_TRUE(png->isChecked()); // drawn on a transparent background
}

TEST_F(ImageAcquisitionTest, StatusLineReportsTargetSizeAndConvertedKilobytes) {
    copy("image/png", encode(picture(640, 480, qRgb(90, 90, 200)), "png"), {640, 480});
    EXPECT_EQ(status->text(), "Size 640 x 480");
    // Convert is called on the preview directly, not through the dialog's button, so the test asks
    // for the status line to be rebuilt itself.
    ASSERT_FALSE(preview->Convert(convert.path() + "/s.jpg", "image/jpeg", 80).IsError());
    dlg.UpdateStatusLine();
    // A flat picture encodes to the same bytes every time with the system's JPEG library.
    ASSERT_EQ(QFile(convert.path() + "/s.jpg").size(), 5428);
    // The kilobytes are units of 1024: 5428 / 1024 is 5.30, shown as 5.3. Dividing by 1000 would
    // have given 5.4.
    EXPECT_EQ(status->text(), "Size 640 x 480      5.3 Kb");
}

// The profile of a copied picture is the converted file's, in either output format.
TEST_F(ImageAcquisitionTest, ConvertedFileKeepsTheColourProfileOfTheCopiedPicture) {
    QImage wide = picture(50, 40, qRgb(30, 200, 90));
    // setColorSpace only tags the image and leaves the pixel values alone. The profile is
    // deliberately not sRGB, so a converted file that lost it or fell back to sRGB would fail the
    // comparison.
    wide.setColorSpace(QColorSpace::DisplayP3);
    copy("image/png", encode(wide, "png"), {50, 40});
    for (const char* name : {"p.png", "p.jpg"}) {
        const QString path = convert.path() + "/" + name;
        const char* mime = QString(name).endsWith(".png") ? "image/png" : "image/jpeg";
        ASSERT_FALSE(preview->Convert(path, mime, 90).IsError()) << name;
        EXPECT_EQ(QImage(path).colorSpace(), QColorSpace(QColorSpace::DisplayP3)) << name;
    }
}

// A picture copied by another program that cannot be taken is reported once, however often X
// announces it, and leaves the shown picture as it was, bytes and all: a picture of the shown one's
// size is decoded straight into a new buffer, which one that fails half-way must not replace.
TEST_F(ImageAcquisitionTest, RefusedPictureIsReportedOnceAndTheShownOneStays) {
    // The colours change from pixel to pixel, so rows that were overwritten or cleared would show
    // up in the byte comparison. At x = 10, y = 20 the pixel is red 590 % 256 = 78, green 200 and
    // blue 30 * 3 = 90.
    QImage noise(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) * 3 % 256));
    const QByteArray good = encode(noise, "png");
    const struct {
        const char* name;
        QByteArray png;
        QString message;
    } cases[] = {
        {"damaged PNG", good.left(good.size() * 2 / 3),
         "Get file bits error.\r\n\tUnable to read image data"},
        {"PNG claiming 30000 x 30000", image_fixtures::pngDeclaring(30000, 30000),
         "Get file bits error.\r\n\tUnable to read image data"},
        {"PNG claiming 60000 x 60000", image_fixtures::pngDeclaring(60000, 60000),
         "Get file bits error.\r\n\tUnable to read image data"},
    };
    for (const auto& c : cases) {
        copy("image/png", good, {64, 48});
        // The bytes are copied out because the preview's pointer refers to live memory: comparing
        // that memory with itself later would prove nothing.
        const std::vector<std::uint8_t> shown(preview->bits(), preview->bits() + preview->bitsSize());
        // Clearing comes after the good copy and just before the bad one, so the count below
        // covers the refused offer alone.
        presenter.clear();

        copyAndSettle("image/png", c.png);
        emit QGuiApplication::clipboard()->dataChanged(); // the same offer announced again
        const auto messages = presenter.messages();
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_EQ(messages[0].text.toStdString(), c.message.toStdString()) << c.name;
        EXPECT_EQ(messages[0].caption, "Glintpost") << c.name;
        EXPECT_EQ(messages[0].owner, &dlg) << c.name;
        ASSERT_TRUE(preview->HasPicture()) << c.name;
        EXPECT_EQ(QSize(preview->sourceWidth(), preview->sourceHeight()), QSize(64, 48)) << c.name;
        EXPECT_EQ(std::vector<std::uint8_t>(preview->bits(), preview->bits() + preview->bitsSize()), shown)
            << c.name;
        EXPECT_EQ(status->text(), "Size 64 x 48") << c.name;
    }
}

// Start-up reads the clipboard itself; X's announcement of the offer that was there adds nothing. (The
// PNG reader refuses a picture over the allocation limit with its words for damaged data.)
TEST_F(ImageAcquisitionTest, RefusedPictureAtStartUpIsReportedOnce) {
    // The fixture's own window is open and meets this offer too. Its report is cleared before the
    // second window starts, which leaves only what start-up and the repeated announcement add.
    copyAndSettle("image/png", image_fixtures::pngDeclaring(30000, 30000));
    presenter.clear();
    TestableDlg started;
    ASSERT_TRUE(started.OnInitDialog());
    emit QGuiApplication::clipboard()->dataChanged();
    const auto messages = presenter.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text.toStdString(), "Get file bits error.\r\n\tUnable to read image data");
    // The owner shows which window spoke. With a single message in total, the fixture's window has
    // also stayed silent about an offer it had already refused.
    EXPECT_EQ(messages[0].owner, &started);
    EXPECT_FALSE(started.HasImage());
}

TEST_F(ImageAcquisitionTest, BufferOnlyGrowsAndIsZeroFilledEachTime) {
    // White pixels fill every byte with 255, so anything left from this picture would be seen as
    // non-zero. At 4 bytes a pixel it needs 4000 x 3000 x 4 = 48,000,000 bytes.
    copy("image/png", encode(picture(4000, 3000, qRgb(255, 255, 255)), "png"), {4000, 3000});
    EXPECT_EQ(dlg.imageBufferCapacity(), 48000000u);
    copy("image/png", encode(picture(100, 100, qRgb(255, 255, 255)), "png"), {100, 100});
    EXPECT_EQ(dlg.imageBufferCapacity(), 48000000u);
    EXPECT_EQ(preview->bitsSize(), 40000u);
    // The small picture uses bytes 0 to 39,999. The offsets are the first byte after it, one
    // further in, and the last of the buffer. Reading past bitsSize() is valid here only because
    // the capacity has just been checked to be unchanged.
    for (const std::uint32_t offset : {40000u, 1000000u, 47999999u})
        EXPECT_EQ(preview->bits()[offset], 0) << offset;
}

TEST_F(ImageAcquisitionTest, FailedAllocationLeavesThePreviewWithoutAPicture) {
    copy("image/png", encode(picture(200, 200, qRgb(1, 2, 3)), "png"), {200, 200});

    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &original), 0);
    rlimit tight = original;
    QFile statm("/proc/self/statm");
    ASSERT_TRUE(statm.open(QIODevice::ReadOnly));
    // The first field of statm is the size of the address space in pages, which the factor 4096
    // turns into bytes for a system with 4 KB pages. RLIMIT_AS limits that same quantity.
    const rlim_t inUse = statm.readAll().split(' ').first().toULongLong() * 4096;
    // Only the soft limit is lowered, so the process may raise it again. The 256 MB of headroom
    // leaves room for ordinary work while the request for 3,221,225,472 bytes must fail.
    tight.rlim_cur = inUse + 256u * 1024 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    const CError error = dlg.AllocImageBuffer(0xC0000000u); // 3 GB cannot be had now
    // The limit is restored before anything is checked. An assertion that returned early while it
    // was still tight would leave the rest of the test process short of memory.
    setrlimit(RLIMIT_AS, &original);

    EXPECT_TRUE(error.IsError());
    EXPECT_EQ(error.GetText(), QString::fromLocal8Bit(std::strerror(ENOMEM)));
    // The 200 x 200 picture is gone as well: a failed allocation does not fall back to the earlier
    // picture, unlike a refused copy.
    EXPECT_FALSE(preview->HasPicture());
    preview->grab(); // paints without touching the released buffer
    EXPECT_EQ(preview->Convert(convert.path() + "/x.png", "image/png", 100).GetText(),
              "Clipboard image error.");

    // The failure is not lasting; the next copy allocates again and brings a picture back.
    copy("image/png", encode(picture(60, 50, qRgb(1, 2, 3)), "png"), {60, 50});
    EXPECT_TRUE(preview->HasPicture());
}

// A dropped file that cannot be read is said once, with its path and the reader's reason, and the
// picture on show stays; a FIFO is refused without waiting for a writer.
TEST_F(ImageAcquisitionTest, DroppedFileGoesThroughTheWindow) {
    const QString dir = convert.path();
    // The file closes when the lambda returns, which flushes the bytes before a drop reads them.
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    };
    const QByteArray good = encode(picture(64, 48, qRgb(10, 120, 200)), "png");
    write(dir + "/words.txt", "words");
    write(dir + "/damaged.png", good.left(good.size() * 2 / 3));
    // The folder and the pipe carry a .png ending, so they have to be refused for what they are
    // and not for their names.
    ASSERT_TRUE(QDir(dir).mkdir("folder.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/pipe.png").constData(), 0600), 0);
    QImage partial = picture(70, 60, qRgba(0, 0, 200, 255));
    partial.setPixel(1, 1, qRgba(0, 0, 200, 60));
    const QString alpha = dir + "/alpha.png";
    ASSERT_TRUE(partial.save(alpha));

    // A partly transparent picture sets the state that the refusals below must keep: PNG chosen,
    // 70 x 60 in the status line and this path as the dropped one.
    drop(alpha);
    EXPECT_TRUE(png->isChecked());
    EXPECT_EQ(status->text(), "Size 70 x 60");

    const struct {
        const char* name;
        const char* reason;
    } refused[] = {
        {"words.txt", "Unsupported image format"},
        {"damaged.png", "Unable to read image data"},
        {"folder.png", "is a folder"},
        {"pipe.png", "is not a regular file"},
        {"missing.png", "cannot open: No such file or directory"},
    };
    for (const auto& c : refused) {
        presenter.clear();
        const QString path = dir + "/" + c.name;
        drop(path);
        // The message may come after drop() has returned, so the test waits for it before
        // counting.
        ASSERT_TRUE(waitFor([&] { return !presenter.messages().empty(); })) << c.name;
        const auto messages = presenter.messages();
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_EQ(messages[0].text, path + ": " + c.reason) << c.name;
        EXPECT_EQ(messages[0].caption, "Glintpost") << c.name;
        EXPECT_EQ(messages[0].owner, &dlg) << c.name;
        // A refused path does not replace the remembered one, which still belongs to the picture
        // on show.
        EXPECT_EQ(preview->droppedPath(), alpha) << c.name;
        EXPECT_TRUE(png->isChecked()) << c.name;
        EXPECT_EQ(status->text(), "Size 70 x 60") << c.name;
    }
}

// What the window shows of a picture: it must not change when a picture is refused.
struct OnShow {
    bool hasPicture;
    QSize size;
    // This is a copy of the bytes, so a snapshot keeps its values when the preview's buffer
    // changes later.
    std::vector<std::uint8_t> bits;
    QString status;
    bool convertEnabled;
    unsigned generation;

    // The defaulted comparison covers each member, so a field added here is checked without
    // further work.
    bool operator==(const OnShow&) const = default;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// OnShow. The pixel bytes are left out to keep failures readable; two snapshots that differ only
// in them print the same.
void PrintTo(const OnShow& shown, std::ostream* os) {
    *os << (shown.hasPicture ? "a picture of " : "no picture, ") << shown.size.width() << " x "
        << shown.size.height() << ", \"" << shown.status.toStdString() << "\", Convert "
        << (shown.convertEnabled ? "enabled" : "disabled") << ", generation " << shown.generation;
}

// A picture that decodes within the allocation limit, as 8-bit rows, but whose 32-bit rows Qt cannot make
// is refused on every way in, with one message, and nothing the window shows changes: not the picture on
// show, nor its status line, nor Convert.
TEST_F(ImageAcquisitionTest, PictureWhoseRowsCannotBeMadeIsRefusedOnEveryWayIn) {
    // Two rows of 67,118,336 pixels take about 128 MB at one byte a pixel. At four bytes they take
    // 536,946,688, which is 75,776 more than 512 MB, so decoding can succeed while the conversion
    // cannot.
    const QByteArray wide = image_fixtures::wideRle8Bmp();
    const QString file = convert.path() + "/wide.bmp";
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(wide), wide.size());
    // The file must be closed, and so flushed, before the last two ways read it by path.
    out.close();
    const QString tooLarge = "The picture is too large: 67118336 x 2 pixels need more than 512 MB.";
    const auto* convertButton = kit::findControl<QPushButton>(&dlg, res::IDC_CONVERT);
    const auto onShow = [&] {
        // The pointer can be null when there is no picture, and then the snapshot holds an empty
        // vector instead of reading through it.
        const std::uint8_t* bits = preview->bits();
        return OnShow{preview->HasPicture(),
                      {preview->sourceWidth(), preview->sourceHeight()},
                      bits ? std::vector<std::uint8_t>(bits, bits + preview->bitsSize())
                           : std::vector<std::uint8_t>{},
                      status->text(),
                      convertButton->isEnabled(),
                      dlg.pictureGeneration()};
    };
    const struct {
        const char* name;
        std::function<void()> deliver;
        QString message;
    } ways[] = {
        {"copied by another program", [&] { copyAndSettle("image/bmp", wide); },
         "Get file bits error.\r\n\t" + tooLarge},
        {"offered by the Wayland listener", [&] { dlg.OnListenedPicture("image/bmp", wide); },
         "Get file bits error.\r\n\t" + tooLarge},
        {"dropped", [&] { drop(file); }, file + ": " + tooLarge},
        {"named on the command line", [&] { dlg.OpenPicture(file); }, file + ": " + tooLarge},
    };
    // std::exchange returns the old value and stores false, so the copy is skipped on the first
    // pass only.
    bool first = true;
    for (const auto& way : ways) {
        // The first way meets a window with no picture yet, the others one with a picture on show.
        if (!std::exchange(first, false))
            copy("image/png", encode(picture(64, 48, qRgb(30, 60, 90)), "png"), {64, 48});
        // The snapshot is taken after the good copy has arrived, otherwise that copy would itself
        // count as a change.
        const OnShow before = onShow();
        presenter.clear();
        way.deliver();
        // A drop's refusal is told once the drop has ended.
        ASSERT_TRUE(waitFor([&] { return !presenter.messages().empty(); })) << way.name;
        const auto messages = presenter.messages();
        ASSERT_EQ(messages.size(), 1u) << way.name;
        EXPECT_EQ(messages[0].text.toStdString(), way.message.toStdString()) << way.name;
        EXPECT_EQ(messages[0].owner, &dlg) << way.name;
        EXPECT_EQ(onShow(), before) << way.name;
        preview->grab(); // paints what is on show
    }
}

TEST_F(ImageAcquisitionTest, MiddleButtonPansWithinTheFittedPicture) {
    copy("image/png", encode(picture(2000, 1500, qRgb(90, 90, 200)), "png"), {2000, 1500});
    // The geometry is in the dialog's coordinates, as are the moves sent to the dialog later. Only
    // the press goes to the preview, so its point is mapped to the preview first.
    const QRect area = preview->geometry();
    const QPoint start = area.center();
    EXPECT_TRUE(kit::findControl(&dlg, res::IDC_CORNER_BOX)->isVisible()); // where the two bars meet

    mouse(preview, QEvent::MouseButtonPress, Qt::MiddleButton, preview->mapFromParent(start));
    // The press lands on the preview but the dialog takes the grab, which is why the moves and the
    // release below are sent to the dialog.
    EXPECT_EQ(QWidget::mouseGrabber(), &dlg);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->hotSpot(), QPoint(16, 16));

    mouse(&dlg, QEvent::MouseMove, Qt::MiddleButton, start - QPoint(100, 40)); // drag left and up
    EXPECT_EQ(preview->hscrollPos(), 100);
    EXPECT_EQ(preview->vscrollPos(), 40);
    EXPECT_EQ(preview->horizontalScrollBar()->value(), 100); // the bars follow
    // The point lies 500 right of and below the start, which would put the scroll position below
    // zero; it stops at 0 in both directions.
    mouse(&dlg, QEvent::MouseMove, Qt::MiddleButton, start + QPoint(500, 500));
    EXPECT_EQ(preview->hscrollPos(), 0);
    EXPECT_EQ(preview->vscrollPos(), 0);
    mouse(&dlg, QEvent::MouseMove, Qt::MiddleButton, start - QPoint(5000, 5000));
    // The far limit is the picture's size less the view, and the view is 18 smaller than the
    // widget each way. A widget 418 wide would show 400 and stop at 2000 - 400 = 1600.
    EXPECT_EQ(preview->hscrollPos(), 2000 - (area.width() - 18));
    EXPECT_EQ(preview->vscrollPos(), 1500 - (area.height() - 18));

    mouse(&dlg, QEvent::MouseButtonRelease, Qt::MiddleButton, start);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    mouse(&dlg, QEvent::MouseMove, Qt::NoButton, start + QPoint(50, 50));
    EXPECT_EQ(preview->hscrollPos(), 2000 - (area.width() - 18)); // no longer panning
}

TEST_F(ImageAcquisitionTest, MiddleButtonOverASmallPictureCapturesWithoutPanning) {
    copy("image/png", encode(picture(50, 40, qRgb(90, 90, 200)), "png"), {50, 40});
    const QPoint inside = preview->geometry().topLeft() + QPoint(10, 10);
    // This press goes to the dialog itself, at a point over the preview. The picture needs no
    // scrolling, so the mouse is captured but the cursor is not replaced.
    mouse(&dlg, QEvent::MouseButtonPress, Qt::MiddleButton, inside);
    EXPECT_EQ(QWidget::mouseGrabber(), &dlg);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    mouse(&dlg, QEvent::MouseMove, Qt::MiddleButton, inside - QPoint(30, 30));
    EXPECT_EQ(preview->hscrollPos(), 0);
    // The capture has to end wherever the button is let go, or the dialog would go on holding the
    // mouse.
    mouse(&dlg, QEvent::MouseButtonRelease, Qt::MiddleButton, QPoint(-300, -300)); // outside the window
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// Real wheel clicks from the X server, over different parts of the window.
TEST_F(ImageAcquisitionTest, WheelAnywhereOverTheWindowScrollsThePreview) {
    copy("image/png", encode(picture(300, 3000, qRgb(90, 90, 200)), "png"), {300, 3000});
    const int step = preview->vwheelStep();
    // With a step of 0 each expected position below would be 0, and the test would pass without
    // any scrolling.
    ASSERT_GT(step, 0);
    auto wheel = [&](QWidget* over, const QStringList& clicks, int expected) {
        const QPoint at = over->mapToGlobal(over->rect().center());
        QStringList args = {"mousemove", QString::number(at.x()), QString::number(at.y())};
        args += clicks;
        QProcess xdotool;
        xdotool.start("xdotool", args);
        ASSERT_TRUE(xdotool.waitForFinished(10000));
        // The click travels through the X server and arrives later as an event, so the position is
        // awaited for up to two seconds.
        EXPECT_TRUE(waitFor([&] { return preview->vscrollPos() == expected; }, 2000))
            << args.join(' ').toStdString() << ": " << preview->vscrollPos();
    };
    wheel(preview, {"click", "5"}, step);                          // towards the user: down
    wheel(preview->verticalScrollBar(), {"click", "5"}, 2 * step); // the bar leaves the wheel to the window
    wheel(png, {"click", "5"}, 3 * step);
    // Button 4 scrolls back up, from three steps to two. The four calls build on one another: each
    // expected position assumes that the clicks before it arrived, so they cannot be reordered.
    wheel(status, {"click", "4"}, 2 * step);
}

} // namespace
