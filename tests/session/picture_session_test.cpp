// The way from a picture taken to its published address, without a window: the picture given as a
// clipboard type's bytes or as a file, converted, uploaded to s3rver, served at its address and kept in
// the history; and pictures that are refused before anything is written.
#include "session/PictureSession.h"

#include "history/HistoryStore.h"
#include "settings/Settings.h"

#include "tests/image/ImageFixtures.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Wait.h"
#include "tests/support/peers/HttpGet.h"
#include "tests/support/peers/S3rver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace {

// Partly transparent, so that PNG is suggested and its pixels come back as they went.
QImage translucent(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 4, y * 4, 90, (x + y) % 2 ? 255 : 128));
    return image;
}

QString writtenFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    return path;
}

// What the session reported, in the order it came.
struct Reports {
    std::vector<CError> failures;
    std::optional<PublishedPicture> published;
    int pictures = 0;
    int conversions = 0;
};

// A session set up for s3rver, its convert folder and its history in folders of their own.
class PictureSessionTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folders.isValid());
        m_environment.set("XDG_DATA_HOME", m_folders.filePath("data"));
        m_settings.m_account.server = m_s3.server();
        m_settings.m_account.bucket = m_s3.bucket();
        m_settings.m_account.accessKey = test_peers::S3rver::accessKey();
        m_settings.m_secret_key = test_peers::S3rver::secretKey();
        m_settings.m_user_id = QStringLiteral("0123456789abcdef");
        m_settings.m_convert_folder = m_folders.filePath("convert") + u'/';
        m_settings.m_max_image_size = 500;
        m_settings.m_jpeg_quality = 90;
        m_session = std::make_unique<CPictureSession>(m_settings);
        QObject::connect(m_session.get(), &CPictureSession::failed,
                         [this](const CError& error) { m_reports.failures.push_back(error); });
        QObject::connect(m_session.get(), &CPictureSession::pictureUploaded,
                         [this](const PublishedPicture& published) { m_reports.published = published; });
        QObject::connect(m_session.get(), &CPictureSession::pictureChanged, [this] { ++m_reports.pictures; });
        QObject::connect(m_session.get(), &CPictureSession::conversionDone,
                         [this] { ++m_reports.conversions; });
    }

    // The objects s3rver keeps, by any name.
    QStringList storedObjects() const {
        QStringList objects;
        QDirIterator found(m_s3.dataDir(), {QStringLiteral("*.png*"), QStringLiteral("*.jpg*")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (found.hasNext())
            objects.append(found.next());
        return objects;
    }

    std::vector<HistoryEntry> history() const {
        HistoryStore store;
        if (!QFile::exists(DefaultHistoryPath()) || store.Open(DefaultHistoryPath()).IsError())
            return {};
        return store.List();
    }

    test_peers::S3rver m_s3;
    QTemporaryDir m_folders;
    testing_support::ScopedEnvironment m_environment;
    Settings m_settings;
    std::unique_ptr<CPictureSession> m_session;
    Reports m_reports;
};

struct PublishCase {
    const char* name;
    // Gives the session the picture's PNG bytes in the way the case names; a file goes in the folder.
    std::function<CError(CPictureSession&, const QByteArray& png, const QTemporaryDir& folder)> take;
};

void PrintTo(const PublishCase& publishCase, std::ostream* out) {
    *out << publishCase.name;
}

class SessionPublishes : public PictureSessionTest, public testing::WithParamInterface<PublishCase> {};

TEST_P(SessionPublishes, ThePictureAtItsAddressAndInTheHistory) {
    const QImage picture = translucent(40, 30);
    ASSERT_FALSE(GetParam().take(*m_session, image_fixtures::encode(picture, "PNG"), m_folders).IsError());
    EXPECT_EQ(m_reports.pictures, 1);
    EXPECT_EQ(m_session->suggestedFormat(), OutputFormat::Png);
    ASSERT_FALSE(m_session->Convert().IsError());
    EXPECT_EQ(m_reports.conversions, 1);

    m_session->Upload();
    ASSERT_TRUE(testing_support::waitFor([this] { return !m_session->uploading(); }, 30000));
    ASSERT_TRUE(m_reports.failures.empty()) << m_reports.failures.front().GetText().toStdString();
    ASSERT_TRUE(m_reports.published);
    const PublishedPicture& published = *m_reports.published;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^http://glintpost-test\\.s3\\.localhost:%1/"
                                                  "0123456789abcdef/[0-9a-f]{32}\\.png$")
                                       .arg(m_s3.port()))
                    .match(published.url)
                    .hasMatch())
        << published.url.toStdString();
    EXPECT_EQ(published.size, QSize(40, 30));

    const test_peers::Fetched served = test_peers::HttpGet(published.url);
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.contentType, "image/png");
    EXPECT_EQ(QImage::fromData(served.body).convertToFormat(QImage::Format_ARGB32), picture);

    const std::vector<HistoryEntry> rows = history();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].url, published.url);
    EXPECT_EQ(rows[0].bucket, "glintpost-test");
    EXPECT_EQ(rows[0].key, published.url.section(u'/', 3));
    EXPECT_EQ(rows[0].pixels, QSize(40, 30));
    EXPECT_EQ(rows[0].bytes, served.body.size());
    EXPECT_EQ(rows[0].format, "png");
    EXPECT_FALSE(rows[0].thumbnail.isEmpty());
}

const PublishCase publishCases[] = {
    {"ClipboardBytes",
     [](CPictureSession& session, const QByteArray& png, const QTemporaryDir&) {
         return session.TakeData(QStringLiteral("image/png"), png, PictureSource::Clipboard);
     }},
    {"File",
     [](CPictureSession& session, const QByteArray& png, const QTemporaryDir& folder) {
         return session.TakeFile(writtenFile(folder.filePath("picture.png"), png));
     }},
};

INSTANTIATE_TEST_SUITE_P(, SessionPublishes, testing::ValuesIn(publishCases),
                         [](const testing::TestParamInfo<PublishCase>& info) { return info.param.name; });

// A refused picture is said by the failed report in the words of the step's return, and leaves the
// picture there was: nothing new is converted, nothing reaches the bucket or the history.
TEST_F(PictureSessionTest, ARefusedPictureLeavesThePictureThereWasAndUploadsNothing) {
    struct Refusal {
        const char* name;
        std::function<CError()> take;
        QString text;
    };
    const Refusal refusals[] = {
        {"undecodable bytes",
         [this] { return m_session->TakeData("image/png", "this is no picture", PictureSource::Listener); },
         "Get file bits error.\r\n\tUnsupported image format"},
        {"a file that is not there",
         [this] { return m_session->TakeFile(m_folders.filePath("missing.png")); },
         "cannot open: No such file or directory"},
    };
    for (const Refusal& refusal : refusals) {
        m_reports.failures.clear();
        const CError error = refusal.take();
        EXPECT_EQ(error.GetText(), refusal.text) << refusal.name;
        ASSERT_EQ(m_reports.failures.size(), 1u) << refusal.name;
        EXPECT_EQ(m_reports.failures[0].GetText(), refusal.text) << refusal.name;
        EXPECT_EQ(m_session->generation(), 0u) << refusal.name;
    }
    EXPECT_FALSE(m_session->picture());
    EXPECT_EQ(m_reports.pictures, 0);
    EXPECT_EQ(m_session->Convert().GetText(), "Clipboard image error.");
    m_session->Upload();
    EXPECT_FALSE(m_session->uploading());
    EXPECT_TRUE(QDir(m_settings.m_convert_folder).isEmpty());
    EXPECT_EQ(storedObjects(), QStringList());
    EXPECT_TRUE(history().empty());

    // Taken after a picture, a refusal leaves it on hand.
    ASSERT_FALSE(m_session
                     ->TakeData("image/png", image_fixtures::encode(translucent(8, 6), "PNG"),
                                PictureSource::Clipboard)
                     .IsError());
    EXPECT_TRUE(refusals[0].take().IsError());
    EXPECT_EQ(m_session->generation(), 1u);
    ASSERT_TRUE(m_session->picture());
    EXPECT_EQ(m_session->picture()->size, QSize(8, 6));
}

// The upload of a picture that another replaced while it ran is kept in the history, but its address
// is not given to the picture now on hand.
TEST_F(PictureSessionTest, APictureTakenDuringTheUploadDoesNotTakeItsAddress) {
    const QByteArray png = image_fixtures::encode(translucent(12, 9), "PNG");
    ASSERT_FALSE(m_session->TakeData("image/png", png, PictureSource::Clipboard).IsError());
    ASSERT_FALSE(m_session->Convert().IsError());
    m_session->Upload();
    ASSERT_TRUE(m_session->uploading());
    ASSERT_FALSE(m_session->TakeData("image/png", png, PictureSource::Listener).IsError());
    ASSERT_TRUE(testing_support::waitFor([this] { return !m_session->uploading(); }, 30000));

    EXPECT_TRUE(m_reports.failures.empty());
    EXPECT_FALSE(m_reports.published);
    EXPECT_FALSE(m_session->published());
    EXPECT_FALSE(m_session->conversion());
    const std::vector<HistoryEntry> rows = history();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].pixels, QSize(12, 9));
}

} // namespace
