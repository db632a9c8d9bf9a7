// The preview control in a real X server: what it paints, its bars and wheel, dropped files, and the
// files it converts to.
#include "image/PixelFormat.h"
#include "preview/StaticBitmap.h"

#include "tests/support/Wait.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Stands in for the main window: answers the control's questions and records what it is told.
class RecordingOwner : public PreviewOwner {
public:
    // The answers come from plain fields, so a test can change the maximum size, the folder or the
    // presence of an image between two calls to the control.
    int MaxImageSize() const override { return maxSize; }
    bool HasImage() const override { return hasImage; }
    QString ConvertFolder() const override { return convertFolder; }
    void OnImageChanged() override {
        hasImage = true;
        // Counted rather than just noted, so that a test can tell one report from two and see that
        // an ignored drop reports nothing.
        ++imageChanges;
    }
    void UpdateStatusLine() override { ++statusUpdates; }
    void SelectFormatRadio(std::uint32_t pixelFormat) override { radio = pixelFormat; }
    void ShowCornerBox(bool show) override { cornerBox = show; }
    void ReportRefusedFile(const QString& path, const CError& reason) override {
        // Path and reason are joined into one string, so a single comparison of the vector checks
        // the text, the order and the number of refusals.
        refusals.push_back(path + " | " + reason.GetText());
    }

    // Larger than any picture in these tests, whose longest side is 2000, so nothing is scaled
    // down until a test lowers it.
    int maxSize = 10000;
    bool hasImage = false;
    QString convertFolder;
    int imageChanges = 0;
    int statusUpdates = 0;
    // Empty until the control selects a format, which keeps "never told" apart from every format
    // value.
    std::optional<std::uint32_t> radio;
    bool cornerBox = false;
    std::vector<QString> refusals; // path | reason
};

// A picture held as the main window holds clipboard pictures: 32-bit rows in a buffer of its own.
struct ClipboardPixels {
    // ARGB32 takes four bytes a pixel, so the rows follow each other without padding: 50 x 40
    // pixels make exactly 8000 bytes.
    explicit ClipboardPixels(const QImage& image) : picture(image.convertToFormat(QImage::Format_ARGB32)) {
        // The tests keep this object in a local variable instead of passing a temporary, so the
        // bytes are still there when a later client() or Convert() needs them.
        bytes.assign(picture.constBits(), picture.constBits() + picture.sizeInBytes());
    }
    QImage picture;
    std::vector<std::uint8_t> bytes;
};

QImage solid(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// qRgb() sets alpha to 255, so these values compare directly with pixels from client(), whose
// RGB32 format also reads as alpha 255.
constexpr QRgb Red = qRgb(220, 30, 30);
constexpr QRgb GridLight = qRgb(206, 206, 206);
constexpr QRgb GridDark = qRgb(158, 158, 158);

// Shows one control in a real window with a recording owner and a temporary folder. gtest builds a
// new fixture for each test, so scroll offsets, conversions, counters and files do not carry over.
// A test usually feeds a picture with show() or drop(), then reads the control's accessors and the
// pixels from client().
class PreviewTest : public testing::Test {
protected:
    static constexpr int ClientWidth = 300;
    static constexpr int ClientHeight = 200;

    void SetUp() override {
        window.resize(600, 400);
        preview = new CStaticBitmap(&window);
        // The control has an edge one pixel wide, so it is made 302 x 202 to leave a client area
        // of 300 x 200. Wheel steps are computed from the outer size, painted pixels from the
        // inner one.
        preview->setGeometry(10, 10, ClientWidth + 2, ClientHeight + 2);
        preview->setText("No suitable image on the clipboard");
        preview->SetOwner(&owner);
        preview->setAcceptDrops(true); // as the main window sets it up
        // The folder is only named here, not created. The slash at the end matters, because a file
        // name is appended to it directly.
        owner.convertFolder = dir.path() + "/convert/";
        window.show();
        // Child widgets count as visible only once their window is shown, and many tests ask the
        // scroll bars for isVisible(). A failure here ends the setup and gtest skips the test
        // body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The bytes have the same 32-bit layout whatever fmt says; fmt tells the control whether the
    // fourth byte is alpha. The size passed is the whole buffer in bytes, not in pixels.
    void show(const ClipboardPixels& pixels, std::uint32_t fmt) {
        preview->SetImageData(pixels.bytes.data(), static_cast<std::uint32_t>(pixels.bytes.size()),
                              pixels.picture.width(), pixels.picture.height(), fmt);
    }

    // The area inside the edge, as painted now.
    QImage client() {
        // grab() paints the control and its child bars into a pixmap on the spot. Leaving out the
        // edge makes pixel (0, 0) the first one of the client area. Some tests call this only for
        // the painting, since dragRect() is brought up to date by it.
        return preview->grab(preview->contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    QColor buttonFace() const { return preview->palette().color(QPalette::Button); }

    QString path(const QString& name) const { return dir.path() + "/" + name; }

    // The suffix of the name selects the file format. EXPECT is used because gtest's ASSERT macros
    // need a function that returns void.
    QString savePicture(const QImage& image, const QString& name) {
        const QString file = path(name);
        QImageWriter writer(file);
        EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
        return file;
    }

    // Drags the files onto the preview and lets go, as a file manager does.
    bool drop(const QList<QUrl>& urls) {
        // The events only point to this data, so it has to live until both have been handled. The
        // enter event goes first because Qt gives a drop to the widget that has accepted the drag.
        // The result is that of the drop alone: false for a file that is refused as well as for a
        // drop that is ignored.
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(preview, &enter);
        QDropEvent event(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(preview, &event);
        return event.isAccepted();
    }

    QTemporaryDir dir;
    QWidget window;
    RecordingOwner owner;
    // Owned by the window as its child, so no test deletes it.
    CStaticBitmap* preview = nullptr;
};

// ---- Painting ----

TEST_F(PreviewTest, BeforeTheFirstPictureOnlyTheText) {
    EXPECT_FALSE(preview->HasPicture());
    // The bars do not exist before there is a picture; tests that use them call show() first.
    EXPECT_EQ(preview->horizontalScrollBar(), nullptr);
    const QImage shown = client();
    int textPixels = 0;
    // Counts dark pixels along the middle row, which crosses the centred text. The plain button
    // face is lighter than 128 and adds nothing.
    for (int x = 0; x < shown.width(); ++x)
        textPixels += qGray(shown.pixel(x, shown.height() / 2)) < 128;
    EXPECT_GT(textPixels, 10);
}

TEST_F(PreviewTest, BackgroundIsCheckerboardForAlphaAndButtonFaceOtherwise) {
    // One half-transparent pixel in the far corner gives the picture real alpha, while the sample
    // at (10, 10) still reads as plain red.
    QImage withAlpha = solid(50, 40, Red);
    withAlpha.setPixel(49, 39, qRgba(0, 0, 0, 128));
    const ClipboardPixels alpha(withAlpha);
    const ClipboardPixels opaque(solid(50, 40, Red));

    show(alpha, PixelFormat32bppARGB);
    QImage shown = client();
    EXPECT_EQ(shown.pixel(10, 10), Red | 0xFF000000);         // top-left, not centred
    // The tile starts at the client's corner. 100 mod 96 is 4 and 112 mod 96 is 16, so the second
    // sample lies in the neighbouring square of the same row.
    EXPECT_EQ(shown.pixel(100, 100), GridLight | 0xFF000000); // tile (4, 4): first square
    EXPECT_EQ(shown.pixel(112, 100), GridDark | 0xFF000000);
    EXPECT_EQ(shown.pixel(196, 100), GridLight | 0xFF000000); // the tile repeats every 96 pixels
    EXPECT_FALSE(preview->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(preview->verticalScrollBar()->isVisible());
    EXPECT_FALSE(owner.cornerBox);

    // The same control now gets a picture without alpha, so the background has to be chosen anew
    // and not kept from the first one.
    show(opaque, PixelFormat32bppRGB);
    shown = client();
    EXPECT_EQ(shown.pixel(10, 10), Red | 0xFF000000);
    EXPECT_EQ(QColor(shown.pixel(100, 100)), buttonFace());
}

// Whether a bar is needed is judged against the full 300 x 200 client, not against what the other
// bar leaves. In the "wider" case the picture is 190 high and the bar across leaves only 184 rows,
// yet no bar down is expected.
TEST_F(PreviewTest, BarsFollowWhatDoesNotFit) {
    struct Case {
        const char* name;
        QSize picture;
        bool across, down;
    };
    const Case cases[] = {
        {"fits", {200, 150}, false, false},
        {"wider", {800, 190}, true, false},
        {"taller", {200, 600}, false, true},
        {"both", {800, 600}, true, true},
    };
    for (const Case& c : cases) {
        const ClipboardPixels pixels(solid(c.picture.width(), c.picture.height(), Red));
        show(pixels, PixelFormat32bppRGB);
        EXPECT_EQ(preview->horizontalScrollBar()->isVisible(), c.across) << c.name;
        EXPECT_EQ(preview->verticalScrollBar()->isVisible(), c.down) << c.name;
        EXPECT_EQ(owner.cornerBox, c.across && c.down) << c.name;
        // The reported thickness is 17, one more than the 16 pixels the bar itself takes; an
        // absent bar reports 0.
        EXPECT_EQ(preview->hbarHeight(), c.across ? 17 : 0) << c.name;
        EXPECT_EQ(preview->vbarWidth(), c.down ? 17 : 0) << c.name;
        // 16 thick, flush with the inner edges, leaving the corner to the corner box.
        const int corner = c.across && c.down ? 16 : 0;
        // Geometry is in the control's own coordinates, so the edge adds 1. With both bars the one
        // across is QRect(1, 185, 284, 16).
        if (c.across) {
            EXPECT_EQ(preview->horizontalScrollBar()->geometry(),
                      QRect(1, 1 + ClientHeight - 16, ClientWidth - corner, 16))
                << c.name;
        }
        if (c.down) {
            EXPECT_EQ(preview->verticalScrollBar()->geometry(),
                      QRect(1 + ClientWidth - 16, 1, 16, ClientHeight - corner))
                << c.name;
        }
        // The picture is painted only outside the bars.
        const QImage shown = client();
        // In client coordinates the bar covers rows 184 to 199. Row 183 is therefore the last one
        // that shows the picture, and row 192 lies in the middle of the bar.
        if (c.across) {
            EXPECT_EQ(shown.pixel(5, ClientHeight - 17), Red | 0xFF000000) << c.name;
            EXPECT_NE(shown.pixel(5, ClientHeight - 8), Red | 0xFF000000) << c.name;
        }
    }
}

TEST_F(PreviewTest, WheelScrollsATenthOfTheHiddenExtentAndShiftGoesAcross) {
    // At 280 pixels the picture fits across, so only the bar down takes part. The hidden extent
    // counts from the outer height: 2000 - 202 = 1798, and a tenth of it, rounded down, is 179.
    const ClipboardPixels tall(solid(280, 2000, Red));
    show(tall, PixelFormat32bppRGB);
    const int vstep = (2000 - (ClientHeight + 2)) / 10;
    ASSERT_EQ(preview->vwheelStep(), vstep);

    preview->OnMouseWheel(Qt::NoModifier, -120); // towards the user: down
    EXPECT_EQ(preview->vscrollPos(), vstep);
    preview->OnMouseWheel(Qt::NoModifier, 120);
    EXPECT_EQ(preview->vscrollPos(), 0);
    // At the top another notch upwards has no effect; the offset must not turn negative.
    preview->OnMouseWheel(Qt::NoModifier, 120);
    EXPECT_EQ(preview->vscrollPos(), 0);
    // Touchpads send parts of a notch; together they make one step.
    for (int i = 0; i < 11; ++i)
        preview->OnMouseWheel(Qt::NoModifier, -10);
    // Eleven parts of 10 make 110, short of the 120 of a full notch, so nothing moves yet. The
    // twelfth completes it.
    EXPECT_EQ(preview->vscrollPos(), 0);
    preview->OnMouseWheel(Qt::NoModifier, -10);
    EXPECT_EQ(preview->vscrollPos(), vstep);
    // The last position shows the last page: 2000 - 202 + 1.
    for (int i = 0; i < 20; ++i)
        preview->OnMouseWheel(Qt::NoModifier, -120);
    // Twenty notches of 179 would go 3580 further, so the offset stops at its limit of 1799.
    EXPECT_EQ(preview->vscrollPos(), 2000 - (ClientHeight + 2) + 1);

    const ClipboardPixels large(solid(2000, 2000, Red));
    show(large, PixelFormat32bppRGB);
    EXPECT_EQ(preview->vscrollPos(), 0); // a new picture starts at the top left
    // With Shift the step comes from the width: 2000 - 302 = 1698, which gives 169. The offset
    // down must stay where it was.
    preview->OnMouseWheel(Qt::ShiftModifier, -120);
    EXPECT_EQ(preview->hscrollPos(), (2000 - (ClientWidth + 2)) / 10);
    EXPECT_EQ(preview->vscrollPos(), 0);

    // A picture that fits has no hidden extent, so the wheel must leave both offsets at 0 in
    // either direction.
    const ClipboardPixels small(solid(100, 100, Red));
    show(small, PixelFormat32bppRGB);
    preview->OnMouseWheel(Qt::NoModifier, -120);
    preview->OnMouseWheel(Qt::ShiftModifier, -120);
    EXPECT_EQ(preview->vscrollPos(), 0);
    EXPECT_EQ(preview->hscrollPos(), 0);
    EXPECT_FALSE(preview->verticalScrollBar()->isVisible());
}

TEST_F(PreviewTest, ScrolledPictureIsPaintedFromItsOffset) {
    // The colour changes at row 500. With an offset of 450 client row 49 shows picture row 499,
    // still red, and row 50 shows row 500, the first blue one. An error of one row would fail one
    // of the two checks.
    QImage striped = solid(300, 1000, Red);
    for (int y = 500; y < 1000; ++y)
        for (int x = 0; x < 300; ++x)
            striped.setPixel(x, y, qRgb(0, 0, 200));
    const ClipboardPixels pixels(striped);
    show(pixels, PixelFormat32bppRGB);
    preview->verticalScrollBar()->setValue(450); // as dragging the thumb does
    EXPECT_EQ(preview->vscrollPos(), 450);
    const QImage shown = client();
    EXPECT_EQ(shown.pixel(10, 49), Red | 0xFF000000);
    EXPECT_EQ(shown.pixel(10, 50), qRgb(0, 0, 200));
}

// The value of a bar and the offset used for painting are separate state. Setting a bar's value
// directly moves the offset too, as the test above shows; ScrollBy() changes the values and leaves
// both offsets at 0.
TEST_F(PreviewTest, ScrollByMovesOnlyTheBars) {
    const ClipboardPixels pixels(solid(1000, 1000, Red));
    show(pixels, PixelFormat32bppRGB);
    preview->ScrollBy(40, 5000);
    EXPECT_EQ(preview->horizontalScrollBar()->value(), 40);
    EXPECT_EQ(preview->verticalScrollBar()->value(),
              preview->verticalScrollBar()->maximum()); // the bar clamps
    EXPECT_EQ(preview->hscrollPos(), 0);
    EXPECT_EQ(preview->vscrollPos(), 0);
}

TEST_F(PreviewTest, ResizingUntilThePictureFitsHidesTheBarAndResetsTheOffset) {
    // 400 pixels do not fit the client width of 300 but do fit 450, which is what a control 452
    // wide leaves. An offset kept at 50 would cut off the left of the picture with no bar to bring
    // it back.
    const ClipboardPixels pixels(solid(400, 150, Red));
    show(pixels, PixelFormat32bppRGB);
    preview->horizontalScrollBar()->setValue(50);
    ASSERT_EQ(preview->hscrollPos(), 50);
    preview->resize(452, ClientHeight + 2);
    EXPECT_FALSE(preview->horizontalScrollBar()->isVisible());
    EXPECT_EQ(preview->hscrollPos(), 0);
    EXPECT_FALSE(owner.cornerBox);
}

TEST_F(PreviewTest, UploadedConversionShowsTheBadgeCentredUntilTheNextPicture) {
    const ClipboardPixels pixels(solid(100, 80, qRgba(0, 0, 200, 255)));
    show(pixels, PixelFormat32bppRGB);
    ASSERT_FALSE(preview->Convert(path("a.png"), "image/png", 100).IsError());
    // The badge's rectangle is set by painting, so the control is painted before the rectangle is
    // read. A conversion alone must not show the badge.
    client();
    EXPECT_TRUE(preview->dragRect().isEmpty()); // not uploaded yet

    preview->MarkUploaded();
    const QImage shown = client();
    // In client coordinates this is QRect(70, 65, 160, 70): half of 300 less 80, and half of 200
    // less 35. The edge is not counted in.
    const QRect badge(ClientWidth / 2 - 80, ClientHeight / 2 - 35, 160, 70);
    EXPECT_EQ(preview->dragRect(), badge);
    // The panel is light and a little translucent over the checkerboard of a PNG conversion.
    const QColor panel = shown.pixel(badge.left() + 20, badge.top() + 8);
    EXPECT_GT(panel.lightness(), 225);
    EXPECT_LT(qGray(shown.pixel(badge.left() + 20, badge.bottom() - 5)), 250);

    const ClipboardPixels next(solid(90, 60, Red));
    show(next, PixelFormat32bppRGB);
    // The state is checked before the next painting and the rectangle again after it: the new
    // picture must clear the old conversion by itself, and painting must not bring the badge back.
    EXPECT_FALSE(preview->isUploaded());
    EXPECT_TRUE(preview->dragRect().isEmpty());
    EXPECT_TRUE(preview->convertedPath().isEmpty());
    EXPECT_EQ(preview->fileSize(), 0u);
    client();
    EXPECT_TRUE(preview->dragRect().isEmpty());
}

TEST_F(PreviewTest, ConvertedFileIsShownOnTheBackgroundOfItsFormat) {
    // The left half is opaque blue and the right half, from column 50, fully transparent, so the
    // sample at column 75 shows what the conversion puts in place of transparency.
    QImage half = solid(100, 100, qRgba(0, 0, 200, 255));
    for (int y = 0; y < 100; ++y)
        for (int x = 50; x < 100; ++x)
            half.setPixel(x, y, qRgba(0, 0, 0, 0));
    const ClipboardPixels pixels(half);
    show(pixels, PixelFormat32bppARGB);

    // The source has alpha, but a JPEG has none, so the background changes to the button face
    // while the converted file is shown. The limit of 245 instead of 255 leaves room for JPEG's
    // loss. The PNG conversion then has to bring the checkerboard back.
    ASSERT_FALSE(preview->Convert(path("a.jpg"), "image/jpeg", 90).IsError());
    QImage shown = client();
    EXPECT_EQ(QColor(shown.pixel(150, 150)), buttonFace());
    EXPECT_GT(qGray(shown.pixel(75, 50)), 245); // white where the picture was transparent

    ASSERT_FALSE(preview->Convert(path("a.png"), "image/png", 100).IsError());
    shown = client();
    EXPECT_EQ(shown.pixel(100, 100), GridLight | 0xFF000000);
    EXPECT_EQ(shown.pixel(75, 4), GridLight | 0xFF000000); // transparent half shows the tile
}

TEST_F(PreviewTest, VectorPictureArrivesAtItsIntrinsicSize) {
    // The fill #dc1e1e is 220, 30, 30, the same as Red. Width, height and format are passed as 0,
    // so the control must find the size in the document and report the format itself.
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='80'>"
                           "<rect x='0' y='0' width='120' height='80' fill='#dc1e1e'/></svg>";
    preview->SetImageData(reinterpret_cast<const std::uint8_t*>(svg.constData()),
                          static_cast<std::uint32_t>(svg.size()), 0, 0, 0);
    EXPECT_TRUE(preview->isVector());
    EXPECT_EQ(preview->sourceWidth(), 120);
    EXPECT_EQ(preview->sourceHeight(), 80);
    EXPECT_EQ(preview->pixelFormat(), PixelFormat32bppARGB);
    EXPECT_EQ(client().pixel(60, 40), Red | 0xFF000000);

    // A new maximum reaches a picture already shown through RefitToMaxSize(), so the owner's
    // answers change before that call. A limit of 60 halves 120 x 80 to 60 x 40.
    owner.maxSize = 60;
    owner.hasImage = true;
    preview->RefitToMaxSize();
    ASSERT_FALSE(preview->Convert(path("v.png"), "image/png", 100).IsError());
    const QImage written(path("v.png"));
    EXPECT_EQ(written.size(), QSize(60, 40)); // drawn as vectors at the target size
    EXPECT_EQ(written.pixel(30, 20), Red | 0xFF000000);
}

// ---- Drops ----

TEST_F(PreviewTest, DropOfOneLocalFileTakesIt) {
    // Alpha 100 in the saved picture is what makes the control select the ARGB format for the
    // drop. The text file serves as the one that no decoder can read.
    const QString png = savePicture(solid(64, 48, qRgba(10, 20, 30, 100)), "one.png");
    const QString text = path("notes.txt");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just words\n");
    file.close();

    ASSERT_TRUE(drop({QUrl::fromLocalFile(png)}));
    // A dropped picture is held by its path, with no pixel buffer behind it, which is why bits()
    // is null although the size is known.
    EXPECT_EQ(preview->droppedPath(), png);
    EXPECT_EQ(preview->bits(), nullptr);
    EXPECT_EQ(QSize(preview->sourceWidth(), preview->sourceHeight()), QSize(64, 48));
    EXPECT_EQ(owner.radio, PixelFormat32bppARGB);
    EXPECT_EQ(owner.imageChanges, 1);
    EXPECT_EQ(owner.statusUpdates, 1);

    // Ignored: two files, a remote address, nothing.
    EXPECT_FALSE(drop({QUrl::fromLocalFile(png), QUrl::fromLocalFile(text)}));
    EXPECT_FALSE(drop({QUrl("https://example.com/a.png")}));
    EXPECT_FALSE(drop({}));
    // An ignored drop changes nothing: the path stays and the owner hears of no new image.
    EXPECT_EQ(preview->droppedPath(), png);
    EXPECT_EQ(owner.imageChanges, 1);

    // A file the decoder cannot read is refused, after the drop, and the picture stays.
    EXPECT_FALSE(drop({QUrl::fromLocalFile(text)}));
    // The refusal comes later, from the event loop. waitFor() lets the loop run until it arrives,
    // and the picture and the counters are compared only after that.
    EXPECT_TRUE(owner.refusals.empty()); // the drop has not ended yet
    ASSERT_TRUE(testing_support::waitFor([&] { return !owner.refusals.empty(); }));
    EXPECT_EQ(owner.refusals, std::vector<QString>{text + " | Unsupported image format"});
    EXPECT_EQ(preview->droppedPath(), png);
    EXPECT_EQ(QSize(preview->sourceWidth(), preview->sourceHeight()), QSize(64, 48));
    EXPECT_EQ(owner.imageChanges, 1);
    EXPECT_EQ(owner.statusUpdates, 1);

    // The file is read again for Convert; gone by then, it is named with the reason, and nothing is
    // written.
    ASSERT_TRUE(QFile::remove(png));
    // Convert() depends on the file still being there: the earlier drop succeeded, but no decoded
    // copy stands in for it here.
    const CError error = preview->Convert(path("gone.png"), "image/png", 100);
    EXPECT_EQ(error.GetText(), png + ": cannot open: No such file or directory");
    EXPECT_FALSE(QFile::exists(path("gone.png")));
    EXPECT_EQ(preview->convertedPath(), QString());
}

TEST_F(PreviewTest, DragEnterAcceptsOnlyOneLocalFile) {
    // Sends the enter event alone. No file is created for these addresses, so the answer rests on
    // their number and on their being local, not on what a file contains.
    auto enter = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent event(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(preview, &event);
        return event.isAccepted();
    };
    EXPECT_TRUE(enter({QUrl::fromLocalFile("/tmp/a.png")}));
    EXPECT_FALSE(enter({QUrl::fromLocalFile("/tmp/a.png"), QUrl::fromLocalFile("/tmp/b.png")}));
    EXPECT_FALSE(enter({QUrl("http://example.com/a.png")}));
}

TEST_F(PreviewTest, DeletedOrDamagedFileDrawsNothing) {
    // Written without alpha, so the button face is the background to expect once the picture
    // cannot be drawn.
    const QString png = savePicture(solid(64, 48, Red).convertToFormat(QImage::Format_RGB32), "shown.png");
    ASSERT_TRUE(drop({QUrl::fromLocalFile(png)}));
    EXPECT_EQ(client().pixel(10, 10), Red | 0xFF000000);

    // There is no second drop from here on. The control keeps the same path, and each painting has
    // to follow what is on disk: missing, damaged, then readable again.
    QFile::remove(png);
    EXPECT_EQ(QColor(client().pixel(10, 10)), buttonFace());

    QFile damaged(png);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(300, 'x'));
    damaged.close();
    EXPECT_EQ(QColor(client().pixel(10, 10)), buttonFace());

    QFile::remove(png);
    savePicture(solid(64, 48, qRgb(0, 0, 200)).convertToFormat(QImage::Format_RGB32), "shown.png");
    QFile repaired(png);
    // ReadWrite opens the file without emptying it; WriteOnly alone would truncate the picture
    // just saved.
    ASSERT_TRUE(repaired.open(QIODevice::ReadWrite)); // a new modification time, in case the size matches
    repaired.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    repaired.close();
    EXPECT_EQ(client().pixel(10, 10), qRgb(0, 0, 200));
}

TEST_F(PreviewTest, ReleasedBufferLeavesNoPicture) {
    const ClipboardPixels pixels(solid(500, 500, Red));
    show(pixels, PixelFormat32bppRGB);
    // At 500 x 500 both bars were showing. After the release the control must behave as if it had
    // no picture, down to the message that Convert() gives when none was ever set.
    preview->ReleaseBits();
    EXPECT_FALSE(preview->HasPicture());
    EXPECT_FALSE(preview->verticalScrollBar()->isVisible());
    client(); // paints without reading the released bytes
    EXPECT_EQ(preview->Convert(path("r.png"), "image/png", 100).GetText(), "Clipboard image error.");
}

// ---- Conversion ----

class ConvertTest : public PreviewTest {};

TEST_F(ConvertTest, PngKeepsAlphaExactly) {
    // Alpha runs from 0 to 252 across the columns, with colours that do not depend on it. Exact
    // equality rules out a detour through premultiplied pixels: at (1, 31) green 248 with alpha 4
    // would become 4 and come back as 255.
    QImage gradient(64, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            gradient.setPixel(x, y, qRgba(x * 4, y * 8, 77, x * 4));
    const ClipboardPixels pixels(gradient);
    show(pixels, PixelFormat32bppARGB);
    ASSERT_FALSE(preview->Convert(path("g.png"), "image/png", 100).IsError());
    const QImage written = QImage(path("g.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(written.size(), gradient.size());
    for (int y = 0; y < 32; ++y) {
        for (int x = 1; x < 64; ++x) // column 0 is fully transparent, where colour has no meaning
            ASSERT_EQ(written.pixel(x, y), gradient.pixel(x, y)) << x << "," << y;
    }
    // After a success the control reports the file it wrote, its type and its size on disk.
    EXPECT_EQ(preview->convertedPath(), path("g.png"));
    EXPECT_EQ(preview->convertedMime(), "image/png");
    EXPECT_EQ(preview->fileSize(), static_cast<std::uint64_t>(QFileInfo(path("g.png")).size()));
}

TEST_F(ConvertTest, JpegIsWhiteWhereThePictureWasTransparent) {
    // The transparent half is red underneath. A conversion that merely dropped the alpha would
    // write red there, with a grey value near 87, so a reading above 248 shows that the picture
    // was laid on white.
    QImage half = solid(64, 64, qRgba(0, 0, 200, 255));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x)
            half.setPixel(x, y, qRgba(255, 0, 0, 0));
    const ClipboardPixels pixels(half);
    show(pixels, PixelFormat32bppARGB);
    ASSERT_FALSE(preview->Convert(path("h.jpg"), "image/jpeg", 95).IsError());
    QImageReader reader(path("h.jpg"));
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage written = reader.read();
    // Both samples lie 24 pixels from the edge between the halves, away from JPEG's ringing, and
    // the limits allow for its loss.
    EXPECT_GT(qGray(written.pixel(8, 32)), 248);
    EXPECT_LT(qRed(written.pixel(56, 32)), 30);
    EXPECT_GT(qBlue(written.pixel(56, 32)), 180);
}

TEST_F(ConvertTest, FailuresCarryTheirMessages) {
    const ClipboardPixels pixels(solid(40, 30, Red));
    show(pixels, PixelFormat32bppRGB);
    ASSERT_FALSE(preview->Convert(path("first.png"), "image/png", 100).IsError());
    const std::uint64_t firstSize = preview->fileSize();

    // The type is matched with regard to case, so "image/PNG" finds no codec. The failure clears
    // the converted path but leaves the size of the last successful conversion.
    CError error = preview->Convert(path("b.png"), "image/PNG", 100);
    EXPECT_EQ(error.GetText(), "Codecs format error.\r\n[image/PNG]\r\n\tCodec is apsent.");
    EXPECT_TRUE(preview->convertedPath().isEmpty()); // back to showing the source
    EXPECT_EQ(preview->fileSize(), firstSize);
    EXPECT_FALSE(QFile::exists(path("b.png")));

    // An ordinary file takes the place of a folder in the path. The save then fails whatever
    // rights the user has, which a write-protected folder would not ensure for root.
    QFile blocker(path("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unwritable = path("blocker/c.png");
    error = preview->Convert(unwritable, "image/png", 100);
    EXPECT_EQ(error.GetText(), "Save file error.\r\n[" + unwritable + "]\r\n\tNot a directory");
}

TEST_F(ConvertTest, MissingConvertFolderIsCreatedWithItsParents) {
    // Nothing below the temporary folder exists yet, so three levels have to be made before the
    // file can be written.
    owner.convertFolder = path("deep/er/convert/");
    const ClipboardPixels pixels(solid(40, 30, Red));
    show(pixels, PixelFormat32bppRGB);
    const QString target = owner.convertFolder + "0123456789abcdef0123456789abcdef.jpg";
    ASSERT_FALSE(preview->Convert(target, "image/jpeg", 75).IsError());
    EXPECT_TRUE(QFile::exists(target));
}

// However thin the picture, and whatever the maximum size, it keeps a pixel a side and is written.
TEST_F(ConvertTest, ThinPicturesAndTheSmallestMaximumAreWritten) {
    // Scaling 3 x 1 to a width of 2 gives a height of 2/3, which would round down to 0 and is kept
    // at 1. A maximum of 0 would leave nothing of either side, so 640 x 480 becomes 1 x 1.
    const struct {
        const char* name;
        QSize source;
        int maxSize;
        QSize written;
    } cases[] = {
        {"too flat for its maximum", {3, 1}, 2, {2, 1}},
        {"no maximum size", {640, 480}, 0, {1, 1}},
    };
    for (const auto& c : cases) {
        // Set before show(), so the picture is fitted to the new limit as it arrives and needs no
        // RefitToMaxSize().
        owner.maxSize = c.maxSize;
        const ClipboardPixels pixels(solid(c.source.width(), c.source.height(), Red));
        show(pixels, PixelFormat32bppRGB);
        const QString file = path(QString::fromLatin1(c.name) + ".png");
        const CError error = preview->Convert(file, "image/png", 100);
        ASSERT_FALSE(error.IsError()) << c.name << ": " << error.GetText().toStdString();
        EXPECT_EQ(QImage(file).size(), c.written) << c.name;
    }
}

TEST_F(ConvertTest, NoPictureAtAll) {
    const CError error = preview->Convert(path("n.png"), "image/png", 100);
    EXPECT_TRUE(error.IsError());
    EXPECT_EQ(error.GetText(), "Clipboard image error.");
}

TEST_F(ConvertTest, QualityReachesJpegButNotPng) {
    // A busy pattern compresses badly, so JPEG quality has a large effect on the size; a flat
    // picture would be small at either end.
    QImage noise(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            noise.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * x + y) % 256, (x ^ y) % 256));
    const ClipboardPixels pixels(noise);
    show(pixels, PixelFormat32bppRGB);
    ASSERT_FALSE(preview->Convert(path("q0.jpg"), "image/jpeg", 0).IsError());
    const std::uint64_t low = preview->fileSize();
    ASSERT_FALSE(preview->Convert(path("q100.jpg"), "image/jpeg", 100).IsError());
    EXPECT_GT(preview->fileSize(), low * 3);

    // Quality 100 as a PNG compression level would store the rows uncompressed.
    const ClipboardPixels flat(solid(300, 200, Red));
    show(flat, PixelFormat32bppRGB);
    ASSERT_FALSE(preview->Convert(path("p.png"), "image/png", 100).IsError());
    // The limit is 6000 bytes. Stored uncompressed at three bytes a pixel, the rows would take
    // 180,000.
    EXPECT_LT(preview->fileSize(), 300u * 200u / 10);
}

TEST_F(ConvertTest, FittedPictureIsWrittenAtItsTargetSize) {
    owner.maxSize = 1000;
    const ClipboardPixels pixels(solid(2000, 1500, Red));
    show(pixels, PixelFormat32bppRGB);
    ASSERT_FALSE(preview->Convert(path("f.jpg"), "image/jpeg", 80).IsError());
    // The reader takes the size from the file's header without decoding the pixels. The width uses
    // the full limit; the height is expected at 749, one below the exact 750.
    EXPECT_EQ(QImageReader(path("f.jpg")).size(), QSize(1000, 749));
}

// Palette, 16-bit grey and 1-bit-alpha files cannot be drawn on in their own format; the written file
// must still hold the picture.
TEST_F(ConvertTest, DroppedFilesOfEveryFormatAreWrittenWithTheirPicture) {
    // The three colours fall on the three points sampled below: red at (5, 5), green at (30, 5)
    // and full transparency at (30, 15).
    QImage palette(40, 20, QImage::Format_Indexed8);
    palette.setColorTable({qRgb(200, 0, 0), qRgb(0, 150, 0), qRgba(0, 0, 0, 0)});
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            palette.setPixel(x, y, x < 20 ? 0 : (y < 10 ? 1 : 2));
    // In 8 bits the two halves read as 32 and 224, far enough apart that a picture lost or left
    // blank would show.
    QImage grey(40, 20, QImage::Format_Grayscale16);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            reinterpret_cast<quint16*>(grey.scanLine(y))[x] = x < 20 ? 0x2000 : 0xE000;
    QImage mono(40, 20, QImage::Format_Mono);
    // Index 0 is white and index 1 black. The fill makes everything white before the loop blackens
    // the left half.
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.fill(0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            mono.setPixel(x, y, 1);

    // The palette picture is used twice, so its transparent part is written once to a format with
    // alpha and once to one without.
    const struct {
        const char* name;
        QImage picture;
        const char* mime;
    } cases[] = {
        {"palette.png", palette, "image/png"},
        {"palette2.png", palette, "image/jpeg"},
        {"grey16.png", grey, "image/png"},
        {"mono.bmp", mono, "image/png"},
    };
    for (const auto& c : cases) {
        const QString source = savePicture(c.picture, c.name);
        ASSERT_TRUE(drop({QUrl::fromLocalFile(source)}));
        // The suffix is added to the whole source name, as in "palette.png.png", so a target never
        // overwrites the file it is made from.
        const QString target =
            path(QString::fromLatin1(c.name) + (QByteArray(c.mime) == "image/png" ? ".png" : ".jpg"));
        ASSERT_FALSE(preview->Convert(target, c.mime, 95).IsError()) << c.name;
        const QImage written = QImage(target).convertToFormat(QImage::Format_ARGB32);
        // Read back from the saved source instead of taken from c.picture, so a change made by
        // saving it does not count against the conversion.
        const QImage expected = QImage(source).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(written.size(), expected.size()) << c.name;
        for (const QPoint p : {QPoint(5, 5), QPoint(30, 5), QPoint(30, 15)}) {
            const QRgb want = expected.pixel(p);
            const QRgb got = written.pixel(p);
            // Where the source is transparent its colour means nothing, so only alpha is compared:
            // 0 in a PNG, 255 in a JPEG, which has no alpha.
            if (qAlpha(want) == 0) {
                EXPECT_EQ(qAlpha(got), QByteArray(c.mime) == "image/png" ? 0 : 255) << c.name;
                continue;
            }
            EXPECT_NEAR(qRed(got), qRed(want), 8) << c.name << " at " << p.x() << "," << p.y();
            EXPECT_NEAR(qGreen(got), qGreen(want), 8) << c.name << " at " << p.x() << "," << p.y();
            EXPECT_NEAR(qBlue(got), qBlue(want), 8) << c.name << " at " << p.x() << "," << p.y();
        }
    }
}

// Refitting changes the size at which the picture is shown, while the converted file, its path and
// its recorded size stay as they were.
TEST_F(ConvertTest, RefitKeepsTheConversionUntilTheNext) {
    owner.hasImage = true;
    const ClipboardPixels pixels(solid(400, 300, Red));
    show(pixels, PixelFormat32bppRGB);
    ASSERT_FALSE(preview->Convert(path("k.png"), "image/png", 100).IsError());
    const std::uint64_t size = preview->fileSize();
    owner.maxSize = 200;
    preview->RefitToMaxSize();
    // The limit of 200 halves the width of 400; the height is expected at 149, so (199, 148) is
    // the last pixel painted and column 201 is already background.
    EXPECT_EQ(QSize(preview->fittedWidth(), preview->fittedHeight()), QSize(200, 149));
    EXPECT_EQ(preview->convertedPath(), path("k.png"));
    EXPECT_EQ(preview->fileSize(), size);
    const QImage shown = client();
    EXPECT_EQ(shown.pixel(199, 148), Red | 0xFF000000); // the old file, at the new size
    EXPECT_NE(shown.pixel(201, 148), Red | 0xFF000000);
}

} // namespace
