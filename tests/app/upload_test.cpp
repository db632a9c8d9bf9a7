#include "app/GlintpostDlg.h"
#include "app/HistoryDlg.h"
#include "base/AppStrings.h"
#include "history/HistoryStore.h"
#include "kit/DialogTemplate.h"
#include "kit/MessagePresenter.h"
#include "preview/DragBadge.h"
#include "preview/StaticBitmap.h"
#include "resources/ResourceIds.h"
#include "resources/Templates.h"
#include "settings/RegistryStore.h"

#include "tests/image/ImageFixtures.h"
#include "tests/support/Clipboard.h"
#include "tests/support/ExpectedDragData.h"
#include "tests/support/ModalCloser.h"
#include "tests/support/RecordingPresenter.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempUserStore.h"
#include "tests/support/TestableDlg.h"
#include "tests/support/TextMatch.h"
#include "tests/support/peers/HttpGet.h"
#include "tests/support/peers/S3rver.h"
#include "tests/support/peers/ScriptedHttpServer.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDrag>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace {

using testing_support::waitFor;

using testing_support::TestableDlg;

// Every other pixel at the alpha given.
QByteArray pngWithPartialAlpha(int width, int height, int alpha = 128) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x % 256, y % 256, 90, (x + y) % 2 ? 255 : alpha));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Fixture with a storage server, settings and folders of its own for each test. Members are
// destroyed in reverse order of declaration, so the dialog goes before the server, the presenter
// and the settings it works with, and the environment goes before the directory its variable
// points to. Keep that order when adding members.
class UploadTest : public testing::Test {
protected:
    // Prepares only the surroundings; the dialog is left to start(), so that a test can still
    // change a setting, block the history folder or switch to another server before the dialog
    // exists.
    void SetUp() override {
        InitAppStrings();
        // Each test keeps its uploads in a history of its own.
        environment.set("XDG_DATA_HOME", data.path());
        useServer(s3->server(), s3->bucket());
        ASSERT_TRUE(
            KeyringSecretStore().WriteSecret("m_secret_key", test_peers::S3rver::secretKey(), keyringText))
            << keyringText.toStdString();
    }
    // The pointer is null if a test never started the dialog or has already reset it. A test may
    // also have called OnDestroy itself without resetting, in which case this is a second call on
    // the same dialog, and OnDestroy has to tolerate that.
    void TearDown() override {
        if (dlg)
            dlg->OnDestroy();
    }

    // Can be called again before start() to replace the server and bucket that SetUp wrote; the
    // last values written count.
    void useServer(const QString& server, const QString& bucket) {
        // QTemporaryDir::path() has no slash at the end, so one is added to make the stored value
        // a folder prefix.
        user.writeValue(user.appFile(), "m_convert_folder", convert.path() + "/");
        user.writeValue(user.appFile(), "m_upload_server", server);
        user.writeValue(user.appFile(), "m_bucket", bucket);
        user.writeValue(user.appFile(), "m_access_key", test_peers::S3rver::accessKey());
        // This value decides the folder in the public address, where it appears reversed:
        // fedcba9876543210 here becomes /0123456789abcdef/ in the address that the first test
        // expects.
        user.writeValue(user.makerFile(), "i", "fedcba9876543210");
    }

    // Creates and shows the dialog, then gives it a 300 x 200 picture, the size that the later
    // checks of tags, status text and history entries rely on. It returns void because the ASSERT
    // macros leave a function with a plain return.
    void start() {
        dlg = std::make_unique<TestableDlg>();
        ASSERT_TRUE(dlg->OnInitDialog());
        dlg->show();
        // Every notification of the copy is handled before this returns: a picture arriving during an
        // upload would rightly keep that upload's results away from it.
        ASSERT_TRUE(clipboard.set("image/png", pngWithPartialAlpha(300, 200)));
        ASSERT_TRUE(dlg->HasImage());
    }

    // True means that the upload has ended, not that it succeeded: a failed upload also returns
    // true and is told apart by its message. False means that the dialog was still uploading when
    // the limit ran out. The result is returned so that the test itself can assert on it.
    bool convertAndWait() {
        dlg->OnConvert();
        return waitFor([&] { return !dlg->uploading(); }, 30000);
    }

    QProgressBar* progress() { return kit::findControl<QProgressBar>(dlg.get(), res::IDC_PROGRESS); }
    QLabel* percent() { return kit::findControl<QLabel>(dlg.get(), res::IDC_PERCENT); }

    testing_support::TestClipboard clipboard;
    testing_support::TempUserStore user;
    testing_support::RecordingPresenter presenter;
    QTemporaryDir data;
    testing_support::ScopedEnvironment environment;
    QTemporaryDir convert;
    // Held by pointer so that a test can stop the server in the middle by resetting it.
    std::unique_ptr<test_peers::S3rver> s3 = std::make_unique<test_peers::S3rver>();
    // Passed to each WriteSecret call and printed when that call fails, so that the reason shows
    // in the test log.
    QString keyringText;
    std::unique_ptr<TestableDlg> dlg;
};

TEST_F(UploadTest, ConvertUploadsTheFileAndBuildsTheResults) {
    start();
    QList<int> shown;
    // Connected before the conversion starts, since the bar is back at 0 by the time
    // convertAndWait returns and its course could no longer be read. valueChanged fires only when
    // the value differs from the previous one, so repeated values do not show up in the list.
    QObject::connect(progress(), &QProgressBar::valueChanged, [&](int value) { shown << value; });

    ASSERT_TRUE(convertAndWait());
    EXPECT_TRUE(presenter.messages().empty()) << presenter.messages().front().text.toStdString();

    const QString path = dlg->filePath();
    EXPECT_TRUE(QRegularExpression("/[0-9a-f]{32}\\.png$").match(path).hasMatch()) << path.toStdString();
    const QString name = path.section('/', -1);
    EXPECT_EQ(dlg->url(), "http://" + s3->bucket() + "." + s3->server() + "/0123456789abcdef/" + name);
    EXPECT_EQ(dlg->imgTag(), testing_support::expectedImgTag(dlg->url(), 300, 200));
    EXPECT_EQ(dlg->htmlFormat(), testing_support::expectedHtmlFormat(dlg->imgTag()));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const test_peers::Fetched fetched = test_peers::HttpGet(dlg->url());
    EXPECT_EQ(fetched.status, 200);
    // Comparing with the file in the convert folder shows that the bytes arrived unchanged,
    // whatever the encoder made of the picture.
    EXPECT_EQ(fetched.body, file.readAll());
    EXPECT_EQ(fetched.contentType, "image/png");

    // Below 90 % until the end, then complete, then reset.
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), 0);
    // The first 100 splits the list. A run of 20, 85, 100, 0 passes; 95, 100, 0 fails because 95
    // comes before completion, and a run without 100 gives -1 and stops at the assertion.
    const qsizetype complete = shown.indexOf(100);
    ASSERT_GE(complete, 0);
    for (qsizetype i = 0; i < complete; ++i)
        EXPECT_LT(shown[i], 90);
    EXPECT_FALSE(progress()->isVisible());
    EXPECT_FALSE(percent()->isVisible());
    EXPECT_EQ(percent()->text(), "0%");
}

// The WebP radio's Convert writes WebP, served as such: lossless for a picture with alpha, lossy for an
// opaque one.
TEST_F(UploadTest, ConvertWithWebpChosenServesWebp) {
    const struct {
        const char* name;
        QByteArray png;
        double minError, maxError; // the average over the channels
    } cases[] = {
        {"transparent", pngWithPartialAlpha(300, 200), 0, 0},
        {"opaque", pngWithPartialAlpha(300, 200, 255), 0.5, 4},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(clipboard.set("image/png", c.png));
        // Each new picture brings its suggestion back.
        kit::findControl<QRadioButton>(dlg.get(), res::IDC_WEBP)->click();
        ASSERT_TRUE(convertAndWait());
        EXPECT_TRUE(presenter.messages().empty()) << presenter.messages().front().text.toStdString();
        EXPECT_TRUE(QRegularExpression("/[0-9a-f]{32}\\.webp$").match(dlg->url()).hasMatch())
            << dlg->url().toStdString();

        test_peers::Fetched fetched = test_peers::HttpGet(dlg->url());
        EXPECT_EQ(fetched.status, 200);
        EXPECT_EQ(fetched.contentType, "image/webp");
        QBuffer body(&fetched.body);
        QImageReader reader(&body);
        EXPECT_EQ(reader.format(), "webp");
        const double error = image_fixtures::meanChannelError(reader.read(), QImage::fromData(c.png));
        EXPECT_GE(error, c.minError);
        EXPECT_LE(error, c.maxError);
    }
}

// The same picture is converted twice, so a name derived from the picture's content alone would
// fail here. Both files stay in the convert folder, hence the count of 2.
TEST_F(UploadTest, TwoConvertsGiveTwoNamesAndUrls) {
    start();
    ASSERT_TRUE(convertAndWait());
    const QString firstUrl = dlg->url();
    ASSERT_TRUE(convertAndWait());
    EXPECT_NE(dlg->url(), firstUrl);
    EXPECT_EQ(QDir(convert.path()).entryList(QDir::Files).size(), 2);
}

// Both keys sign the upload: without one, Convert names it and where to enter it instead of encoding
// a picture that the service would refuse with nothing but an error code.
TEST_F(UploadTest, ConvertWithoutAKeyNamesItAndEncodesNothing) {
    const struct {
        const char* name;
        const char* accessKey;
        const char* secret; // in the keyring
        const char* message;
    } cases[] = {
        {"no secret key", "S3RVER", "",
         "The storage account has no secret key in the keyring.\r\nPlease choose Storage\u2026 in the "
         "menu and enter the secret key."},
        {"no access key id", "", "S3RVER",
         "The storage account has no access key id.\r\nPlease choose Storage\u2026 in the menu and enter "
         "the access key id."},
    };
    // Every round writes both keys, so no case inherits what the case before it left behind. The
    // writes come before start() because each round gets a new dialog.
    for (const auto& c : cases) {
        presenter.clear();
        user.writeValue(user.appFile(), "m_access_key", c.accessKey);
        ASSERT_TRUE(KeyringSecretStore().WriteSecret("m_secret_key", c.secret, keyringText)) << c.name;
        start();
        dlg->OnConvert();

        // Checked straight after OnConvert without waiting: the refusal has to come before the
        // call returns, with no upload begun and no file written.
        EXPECT_FALSE(dlg->uploading()) << c.name;
        const auto messages = presenter.messages();
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_EQ(messages[0].text, c.message) << c.name;
        EXPECT_EQ(messages[0].owner, dlg.get()) << c.name;
        EXPECT_EQ(messages[0].caption, "Glintpost") << c.name;
        EXPECT_TRUE(QDir(convert.path()).entryList(QDir::Files).isEmpty()) << c.name;
        EXPECT_FALSE(progress()->isVisible()) << c.name;
        dlg->OnDestroy();
        // Leaves the pointer null, so the next round starts with a fresh dialog and TearDown does
        // not touch this one after the last round.
        dlg.reset();
    }
}

// The two faults reach different layers. ServerGone stops the server, so no connection can be
// made; BucketGone deletes the bucket's folder under a running server, which then answers with an
// error document.
enum class StorageFault { ServerGone, BucketGone };

// One row of the parameterised test. The name also becomes the end of the test's name, so it must
// be unique and may hold only letters, digits and underscores.
struct FailureCase {
    const char* name;
    StorageFault fault;
    // What follows "Upload file error.", the file and a line end.
    const char* explanation;
};

class UploadFailure : public UploadTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(UploadFailure, ShowsTheWholeMessageAndKeepsEarlierResults) {
    start();
    // A successful upload comes first, because the test is about what a later failure leaves
    // untouched.
    ASSERT_TRUE(convertAndWait());
    const QString url = dlg->url(), tag = dlg->imgTag(), document = dlg->htmlFormat();
    ASSERT_FALSE(url.isEmpty());

    switch (GetParam().fault) {
    case StorageFault::ServerGone:
        s3.reset();
        break;
    case StorageFault::BucketGone:
        ASSERT_TRUE(QDir(s3->dataDir() + "/" + s3->bucket()).removeRecursively());
        break;
    }
    // This wait also succeeds when the upload fails, since it only looks for the end of the
    // upload; the failure shows in the message list below.
    ASSERT_TRUE(convertAndWait());
    const auto messages = presenter.messages();
    ASSERT_EQ(messages.size(), 1u);
    // The expected text is put together from a fixed first line, the file in brackets and the
    // case's explanation after a tab. For bucket_gone the last two lines read "The specified
    // bucket does not exist" and "[NoSuchBucket]", each behind one tab.
    EXPECT_TRUE(testing_support::matchesWithNumbers(
        messages[0].text, "Upload file error.\r\n[" + dlg->filePath() + "]\r\n\t" + GetParam().explanation))
        << messages[0].text.toStdString();
    EXPECT_EQ(messages[0].owner, dlg.get());
    EXPECT_EQ(messages[0].caption, "Glintpost");
    EXPECT_EQ(messages[0].type, kit::mb::IconError | kit::mb::TopMost);
    EXPECT_EQ(dlg->url(), url);
    EXPECT_EQ(dlg->imgTag(), tag);
    EXPECT_EQ(dlg->htmlFormat(), document);
    EXPECT_TRUE(dlg->previewUploaded()) << "the earlier upload's badge stays";
    EXPECT_FALSE(progress()->isVisible());
    EXPECT_EQ(progress()->value(), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, UploadFailure,
                         testing::Values(
                             // The attempts, the transport's failure, then curl's own words for
                             // it; "#" stands for a number.
                             FailureCase{"server_gone", StorageFault::ServerGone,
                                         "The request failed after 3 attempts.\r\n\t\tError on "
                                         "HttpSendRequest\r\n\t\t\tCouldn't connect to server: "
                                         "Failed to connect to s3.localhost port # after # ms"},
                             // The service's error document: its message, then its code.
                             FailureCase{"bucket_gone", StorageFault::BucketGone,
                                         "The specified bucket does not exist\r\n\t[NoSuchBucket]"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The second picture has another size, 40 x 30 against 300 x 200, so the checks can tell which
// picture the preview shows and which one the history kept.
TEST_F(UploadTest, PictureArrivingDuringTheUploadDoesNotTakeItsResults) {
    start();
    dlg->OnConvert();
    ASSERT_TRUE(dlg->uploading());
    // The worker hands its results over through this thread's event loop, which does not run until
    // the new picture is in.
    ASSERT_TRUE(clipboard.serve("image/png", pngWithPartialAlpha(40, 30)));
    // Called directly instead of waiting for the clipboard's notification: waiting would run the
    // event loop and could let the upload's results in before the new picture.
    dlg->GetClipboardImage();
    const auto* preview = kit::findControl<CStaticBitmap>(dlg.get(), res::IDC_PREVIEW);
    ASSERT_EQ(QSize(preview->sourceWidth(), preview->sourceHeight()), QSize(40, 30));
    ASSERT_TRUE(waitFor([&] { return !dlg->uploading(); }, 30000));
    EXPECT_TRUE(presenter.messages().empty());
    // The upload ended without an error, yet its address is dropped, because the picture now on
    // show is not the one that was uploaded.
    EXPECT_TRUE(dlg->url().isEmpty());
    EXPECT_FALSE(dlg->previewUploaded());

    // The upload happened all the same, and the history keeps the picture that went up.
    HistoryStore store;
    ASSERT_FALSE(store.Open(data.path() + "/Glintpost/history.sqlite").IsError());
    const std::vector<HistoryEntry> kept = store.List();
    ASSERT_EQ(kept.size(), 1u);
    // The entry must carry the size of the uploaded picture, not that of the preview at the time
    // when the results arrived.
    EXPECT_EQ(kept[0].pixels, QSize(300, 200));
    EXPECT_EQ(kept[0].format, "png");
    EXPECT_EQ(test_peers::HttpGet(kept[0].url).status, 200);
}

// The history is a convenience: one that cannot be kept is said once, and every upload still works.
TEST_F(UploadTest, AHistoryThatCannotBeKeptIsReportedOnceAndUploadsGoOn) {
    // A plain file takes the name of the folder that the history needs, so the folder cannot be
    // created. It has to be there before the dialog first tries to open the history.
    QFile blocker(data.filePath("Glintpost"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the history's folder would be
    blocker.close();
    start();
    // One upload could not show that the message is not repeated, so two are made and exactly one
    // message is expected after both.
    for (int upload = 1; upload <= 2; ++upload) {
        ASSERT_TRUE(convertAndWait()) << upload;
        EXPECT_TRUE(dlg->previewUploaded()) << upload;
        EXPECT_EQ(test_peers::HttpGet(dlg->url()).status, 200) << upload;
    }
    const auto messages = presenter.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Cannot open the upload history " + data.path() +
                                    "/Glintpost/history.sqlite.\r\n\t" + data.path() +
                                    "/Glintpost is not a folder.");
    EXPECT_EQ(messages[0].owner, dlg.get());
    EXPECT_EQ(messages[0].caption, "Glintpost");
}

// Uploads the file with the program's upload command, as an editor would, with the window's account and
// history; returns the address it printed.
QString uploadWithTheCommand(const QString& file) {
    // A child process inherits the environment of its parent, including the XDG_DATA_HOME set in
    // SetUp, which is how the command comes to write to the same history as the window.
    QProcess program;
    program.start(QStringLiteral(GLINTPOST_EXECUTABLE), {"upload", file});
    // EXPECT is used because ASSERT cannot be used in a function that returns a value. After a
    // failure the function still returns whatever was printed, so the caller checks that it looks
    // like an address.
    EXPECT_TRUE(program.waitForFinished(60000)) << "the program did not end";
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    return QString::fromUtf8(program.readAllStandardOutput()).trimmed();
}

QPushButton* buttonOf(QWidget& window, const QString& text) {
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// The labels of the copy texts in the order of the rows.
QStringList labelsOf(const std::vector<testing_support::ExpectedCopyText>& texts) {
    QStringList labels;
    for (const testing_support::ExpectedCopyText& text : texts)
        labels.append(QString::fromLatin1(text.label));
    return labels;
}

// The window and the command keep their uploads in one history, which the History window lists newest
// first; a row copies what the main window copies for its picture.
TEST_F(UploadTest, HistoryWindowListsTheWindowsAndTheCommandsUploadsAndCopiesFromThem) {
    start();
    ASSERT_TRUE(convertAndWait());
    const QString windowUrl = dlg->url();
    QTemporaryDir files;
    const QString file = files.filePath("drawing.png");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(file));
    const QString commandUrl = uploadWithTheCommand(file);
    ASSERT_TRUE(commandUrl.startsWith("http://")) << commandUrl.toStdString();

    // Each copy text of each row; the command's upload is the newer, first in the list.
    const std::vector<testing_support::ExpectedCopyText> rows[] = {
        testing_support::expectedCopyTexts(commandUrl, 64, 48),
        testing_support::expectedCopyTexts(windowUrl, 300, 200),
    };
    QStringList listed;
    // Runs inside the History window's own loop; every way out of it leaves the window to be closed.
    const auto copyFromRows = [&](CHistoryDlg& history) {
        QTreeWidget* list = history.list();
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            listed.append(list->topLevelItem(row)->text(CHistoryDlg::AddressColumn));
        ASSERT_EQ(list->topLevelItemCount(), 2);
        // The copy buttons come first, one for each copy text.
        QStringList buttons;
        for (const QPushButton* button : history.findChildren<QPushButton*>())
            buttons.append(button->text());
        EXPECT_EQ(buttons.first(std::max<qsizetype>(0, buttons.indexOf("&Open in the browser"))),
                  labelsOf(rows[0]));
        for (int row = 0; row < 2; ++row)
            for (const testing_support::ExpectedCopyText& c : rows[row]) {
                SCOPED_TRACE(std::string(c.row) + " of row " + std::to_string(row));
                ASSERT_TRUE(clipboard.clear());
                list->setCurrentItem(list->topLevelItem(row));
                QPushButton* button = buttonOf(history, c.label);
                ASSERT_NE(button, nullptr);
                button->click();
                EXPECT_EQ(testing_support::readClipboard("UTF8_STRING"), c.text.toUtf8());
                EXPECT_EQ(testing_support::readClipboard("text/html"), c.html.toUtf8());
            }
    };
    testing_support::ModalCloser closer([&](QDialog& dialog) {
        copyFromRows(dynamic_cast<CHistoryDlg&>(dialog));
        dialog.reject();
    });
    dlg->OnCommand(res::IDS_HISTORY);
    EXPECT_EQ(closer.seen(), QStringList{"CHistoryDlg"});
    EXPECT_EQ(listed, (QStringList{commandUrl, windowUrl}));
    EXPECT_TRUE(presenter.messages().empty());
}

TEST_F(UploadTest, BadgeAreaAndCtrlZ) {
    start();
    EXPECT_TRUE(dlg->DragHitArea().isEmpty()) << "no badge before the first upload";
    dlg->StartDragOut(dlg->rect().center());
    EXPECT_TRUE(presenter.messages().empty());

    ASSERT_TRUE(convertAndWait());
    ASSERT_TRUE(waitFor([&] { return !dlg->DragHitArea().isEmpty(); }));
    // Kept as a copy, because the points tried after Ctrl+Z have to be measured against the area
    // as it was while the badge was showing.
    const QRect hit = dlg->DragHitArea();
    // The badge (160 x 70) moved by the preview's client position, one pixel short at the far edges.
    EXPECT_EQ(hit.size(), QSize(159, 69));
    auto* preview = kit::findControl<CStaticBitmap>(dlg.get(), res::IDC_PREVIEW);
    // Two offsets lead from the preview's inner coordinates to the dialog's: the position of the
    // preview in the dialog, then the margin between its outer edge and its contents.
    const QPoint client = preview->geometry().topLeft() + preview->contentsRect().topLeft();
    EXPECT_EQ(hit.topLeft(), preview->dragRect().topLeft() + client);

    auto* status = kit::findControl<QLabel>(dlg.get(), res::IDC_STATUS);
    EXPECT_TRUE(status->text().contains(" Kb   http://")) << status->text().toStdString();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    QTest::keyClick(dlg.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_FALSE(dlg->previewUploaded()); // else the press below would start a real drag
    EXPECT_FALSE(status->text().contains("Kb"));
    // Ctrl+Z forgets the converted file but keeps the address and the tags, so the two fields
    // deliberately differ from here on.
    EXPECT_TRUE(dlg->filePath().isEmpty());
    EXPECT_FALSE(dlg->url().isEmpty()) << "the results stay until a new picture";

    // Outside the area nothing happens; inside, the picture must be converted again first.
    dlg->StartDragOut(hit.topLeft() - QPoint(1, 0));
    dlg->StartDragOut(hit.topLeft() - QPoint(0, 1));
    // QRect::bottomRight() is still inside the rectangle. With a width of 159 the last column
    // inside is left + 158, so this point at left + 159 is the first one outside.
    dlg->StartDragOut(hit.bottomRight() + QPoint(1, 0));
    EXPECT_TRUE(presenter.messages().empty());
    dlg->StartDragOut(hit.center());
    ASSERT_EQ(presenter.messages().size(), 1u);
    EXPECT_EQ(presenter.messages()[0].text, "Please, convert the image.");
    EXPECT_EQ(presenter.messages()[0].type, kit::mb::IconInformation);
    EXPECT_EQ(presenter.messages()[0].caption, "Glintpost");
    EXPECT_EQ(presenter.messages()[0].owner, dlg.get());

    ASSERT_TRUE(convertAndWait());
    EXPECT_TRUE(dlg->previewUploaded());
}

TEST_F(UploadTest, DraggingTheBadgeOffersTheResults) {
    start();
    ASSERT_TRUE(convertAndWait());
    ASSERT_TRUE(waitFor([&] { return !dlg->DragHitArea().isEmpty(); }));
    const QString url = dlg->url();

    // The drag runs a loop of its own: look at what it offers from inside that loop, then call it off.
    QStringList formats;
    std::map<QString, QByteArray> offered;
    Qt::DropActions actions;
    Qt::DropAction proposed = Qt::IgnoreAction;
    bool seen = false;
    // Armed before StartDragOut, which blocks in the drag's own loop; the timer fires inside that
    // loop, the only time when the drag object can be inspected. The data is copied out because it
    // belongs to the drag and does not outlive it.
    QTimer::singleShot(0, [&] {
        const QList<QDrag*> drags = dlg->findChildren<QDrag*>();
        if (!drags.isEmpty()) {
            const QMimeData* data = drags.last()->mimeData();
            formats = data->formats();
            for (const QString& format : formats)
                offered[format] = data->data(format);
            actions = drags.last()->supportedActions();
            proposed = drags.last()->defaultAction();
            seen = true;
        }
        // Stands outside the condition so that the loop is ended even when no drag object was
        // found; the flag then makes the test fail instead of hang.
        QDrag::cancel();
    });
    dlg->StartDragOut(dlg->DragHitArea().center());
    ASSERT_TRUE(seen) << "no drag started";

    const QString tag = testing_support::expectedImgTag(url, 300, 200);
    // The comparison includes the order of the formats, since a drop target may take the first one
    // that it understands.
    EXPECT_EQ(formats, (QStringList{"text/html", "HTML Format", "UniformResourceLocator",
                                    "UniformResourceLocatorW", "text/plain"}));
    EXPECT_EQ(offered["text/html"], tag.toLatin1());
    // The formats with Windows names carry a terminating zero, while text/html and text/plain are
    // compared without one.
    EXPECT_EQ(offered["HTML Format"], testing_support::expectedHtmlFormat(tag).toLatin1() + '\0');
    EXPECT_EQ(offered["UniformResourceLocator"], url.toLatin1() + '\0');
    EXPECT_EQ(offered["UniformResourceLocatorW"], testing_support::expectedWideBlock(url));
    EXPECT_EQ(offered["text/plain"], url.toLatin1());
    EXPECT_EQ(actions, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    EXPECT_EQ(proposed, Qt::CopyAction) << "nothing moves";
    EXPECT_TRUE(presenter.messages().empty());
}

// Runs a command from the menu as a user picks it, with the menu open; the command arrives queued.
void pick(QMenu& menu, QWidget& window, const QString& text) {
    menu.popup(window.mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(waitFor([&] { return menu.isVisible(); }));
    QAction* chosen = nullptr;
    for (QAction* action : menu.actions())
        if (action->text() == text)
            chosen = action;
    ASSERT_NE(chosen, nullptr) << "no menu entry " << text.toStdString();
    ASSERT_TRUE(chosen->isEnabled()) << chosen->text().toStdString();
    chosen->trigger();
    menu.hide();
    ASSERT_TRUE(testing_support::deliverQueued(window));
}

// What another program reads from the clipboard after each way of copying; the window's own
// clipboard watch sees the change too, and the uploaded picture stays on show without a message.
TEST_F(UploadTest, CopyCommandsPutTheirTextsOnTheClipboard) {
    start();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    // Nothing to copy before an upload: the picture that was copied stays on the clipboard.
    QTest::keyClick(dlg.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(testing_support::readClipboard("TARGETS").contains("image/png"));

    ASSERT_TRUE(convertAndWait());
    const QString url = dlg->url();
    const std::vector<testing_support::ExpectedCopyText> texts =
        testing_support::expectedCopyTexts(url, 300, 200);
    // The badge's menu offers the copy texts alone, the main menu the same ones first.
    QStringList badgeMenu;
    for (const QAction* action : dlg->badgeMenu().actions())
        badgeMenu.append(action->text());
    EXPECT_EQ(badgeMenu, labelsOf(texts));
    struct Case {
        std::string name;
        std::function<void()> give;
        QByteArray html; // empty: none offered
        QByteArray text;
    };
    std::vector<Case> cases;
    for (const testing_support::ExpectedCopyText& c : texts)
        for (const auto& [where, menu] :
             {std::pair{"menu", &dlg->menu()}, std::pair{"badge", &dlg->badgeMenu()}})
            cases.push_back({std::string(where) + ", " + c.row, [&, menu] { pick(*menu, *dlg, c.label); },
                             c.html.toUtf8(), c.text.toUtf8()});
    cases.push_back(
        {"Ctrl+C", [&] { QTest::keyClick(dlg.get(), Qt::Key_C, Qt::ControlModifier); }, {}, url.toUtf8()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(clipboard.clear());
        c.give();
        EXPECT_EQ(testing_support::readClipboard("UTF8_STRING"), c.text);
        EXPECT_EQ(testing_support::readClipboard("text/html"), c.html);
        EXPECT_TRUE(dlg->previewUploaded());
        EXPECT_EQ(dlg->url(), url);
        EXPECT_TRUE(presenter.messages().empty());
    }
    const auto* preview = kit::findControl<CStaticBitmap>(dlg.get(), res::IDC_PREVIEW);
    EXPECT_EQ(QSize(preview->sourceWidth(), preview->sourceHeight()), QSize(300, 200));
}

// A keyboard alone reaches every control and the badge once it shows, and Enter there copies.
TEST_F(UploadTest, TabReachesTheBadgeAndEnterCopiesTheLink) {
    start();
    ASSERT_TRUE(convertAndWait());
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    auto* preview = kit::findControl<CStaticBitmap>(dlg.get(), res::IDC_PREVIEW);
    QWidget* badge = preview->badge();
    QSet<QWidget*> reached;
    // The limit of 8 presses ends the loop if the badge cannot be reached by Tab, and the
    // assertion after it then fails. When nothing has the focus yet, the first key goes to the
    // dialog itself.
    for (int press = 0; press < 8 && QApplication::focusWidget() != badge; ++press) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dlg.get(), Qt::Key_Tab);
        reached.insert(QApplication::focusWidget());
    }
    ASSERT_EQ(QApplication::focusWidget(), badge);
    EXPECT_TRUE(reached.contains(kit::findControl<QWidget>(dlg.get(), res::IDC_CONVERT)));
    // The control lies over the painted badge.
    EXPECT_EQ(badge->geometry().topLeft() + preview->geometry().topLeft(), dlg->DragHitArea().topLeft());
    EXPECT_EQ(badge->toolTip(), dlg->url());
    EXPECT_FALSE(badge->accessibleName().isEmpty());

    ASSERT_TRUE(clipboard.clear());
    QTest::keyClick(badge, Qt::Key_Return);
    EXPECT_EQ(testing_support::readClipboard("UTF8_STRING"), dlg->url().toUtf8());
    EXPECT_TRUE(dlg->previewUploaded());
}

// The public address in the status line, shortened in the middle to fit even the narrowest window,
// and whole in the tooltips; it goes with the upload's result.
TEST_F(UploadTest, StatusLineAndBadgeShowTheAddress) {
    start();
    ASSERT_TRUE(convertAndWait());
    const QString url = dlg->url();
    auto* status = kit::findControl<QLabel>(dlg.get(), res::IDC_STATUS);
    auto* preview = kit::findControl<CStaticBitmap>(dlg.get(), res::IDC_PREVIEW);
    EXPECT_EQ(status->toolTip(), url);
    EXPECT_EQ(preview->badge()->toolTip(), url);

    // Three spaces separate the address from the size details before it, so the last section is
    // the address as shown, perhaps shortened.
    const QString shown = status->text().section("   ", -1);
    ASSERT_TRUE(status->text().startsWith("Size 300 x 200 ")) << status->text().toStdString();
    if (shown != url) {
        const qsizetype ellipsis = shown.indexOf(u'\u2026');
        ASSERT_GT(ellipsis, 0) << shown.toStdString();
        EXPECT_TRUE(url.startsWith(shown.left(ellipsis))) << shown.toStdString();
        EXPECT_TRUE(url.endsWith(shown.mid(ellipsis + 1))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(".png")) << "the file name stays";
    }
    dlg->resize(dlg->minimumSize());
    // The window system may apply a new size later, so the label is measured only once the dialog
    // has really shrunk.
    ASSERT_TRUE(waitFor([&] { return dlg->size() == dlg->minimumSize(); }));
    EXPECT_GE(status->geometry().left(), 0);
    // The size hint is the width that the text needs; if it exceeded the label's width, the text
    // would be cut off at the edge.
    EXPECT_LE(status->sizeHint().width(), status->width());

    dlg->DiscardConversion();
    EXPECT_FALSE(status->text().contains("http")) << status->text().toStdString();
    EXPECT_TRUE(status->toolTip().isEmpty());
}

// Goes further than Ctrl+Z, which leaves the address in place: after the settings dialog, both the
// badge and the address are gone.
TEST_F(UploadTest, SettingsAfterAnUploadClearsTheBadge) {
    start();
    ASSERT_TRUE(convertAndWait());
    ASSERT_TRUE(dlg->previewUploaded());
    testing_support::ModalCloser closer;
    dlg->OnCommand(res::IDS_SETTINGS);
    EXPECT_EQ(closer.seen(), QStringList{"CSettingsDlg"});
    EXPECT_FALSE(dlg->previewUploaded());
    EXPECT_TRUE(dlg->url().isEmpty());
}

// After a transient answer the file goes again from its first byte: the bar starts over at 0 and
// says which attempt runs until the upload ends, rather than jumping back without a word.
TEST_F(UploadTest, ARetryStartsTheBarOverAndSaysSo) {
    using test_peers::ScriptedReply;
    test_peers::ScriptedHttpServer server(
        {ScriptedReply::Respond(200), ScriptedReply::Respond(503), ScriptedReply::Respond(200)});
    useServer(server.address(), "bkt");
    start();
    // Each position of the bar with the text that it shows then.
    QStringList shown;
    QObject::connect(progress(), &QProgressBar::valueChanged, [&](int value) {
        shown << QStringLiteral("%1 %2").arg(value).arg(progress()->isTextVisible() ? progress()->text()
                                                                                    : QString());
    });
    ASSERT_TRUE(convertAndWait());
    EXPECT_TRUE(presenter.messages().empty()) << presenter.messages().front().text.toStdString();
    EXPECT_EQ(server.requests().size(), 3u);

    const QString retrying = QStringLiteral("Retrying (2 of 3)\u2026");
    const qsizetype restart = shown.indexOf(QStringLiteral("0 ") + retrying);
    ASSERT_GT(restart, 0) << shown.join(u'|').toStdString();
    EXPECT_EQ(shown[restart - 1], "100 ");
    for (qsizetype i = 0; i < restart; ++i)
        EXPECT_FALSE(shown[i].endsWith(retrying)) << shown.join(u'|').toStdString();
    for (qsizetype i = restart; i + 1 < shown.size(); ++i)
        EXPECT_TRUE(shown[i].endsWith(retrying)) << shown.join(u'|').toStdString();
    EXPECT_EQ(shown.last(), "0 ");
    EXPECT_FALSE(progress()->isVisible());
}

TEST_F(UploadTest, ConvertDuringAnUploadDoesNothingAndCloseIsPrompt) {
    test_peers::ScriptedHttpServer stalled({test_peers::ScriptedReply::Stall()});
    // Replaces the server from SetUp before the dialog is created; the access key is written again
    // with the same value, so Convert still gets as far as sending a request.
    useServer(stalled.address(), "bkt");
    start();
    dlg->OnConvert();
    ASSERT_TRUE(dlg->uploading());
    const QString path = dlg->filePath();
    dlg->OnConvert();
    EXPECT_EQ(dlg->filePath(), path);
    // The file is expected on disk as soon as OnConvert returns. A second file would mean that the
    // repeated call had encoded the picture again.
    EXPECT_EQ(QDir(convert.path()).entryList(QDir::Files).size(), 1);
    // The server has the first request and will never answer it: only a cancel ends the wait.
    ASSERT_TRUE(waitFor([&] { return stalled.requests().size() == 1; }, 10000));

    QElapsedTimer timer;
    timer.start();
    // Called here and not left to TearDown, because the stalled server is local to this test and
    // must still be holding the request while the time is measured.
    dlg->OnDestroy();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(presenter.messages().empty()) << "a cancelled upload says nothing while the window closes";
}

} // namespace
