#include "history/HistoryStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <list>
#include <memory>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QDateTime utc(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

HistoryEntry entryOf(const QString& url, const char* uploadedAt) {
    HistoryEntry entry;
    entry.uploadedAt = utc(uploadedAt);
    entry.url = url;
    entry.endpoint = QStringLiteral("s3.example.org:9000");
    entry.bucket = QStringLiteral("pictures");
    entry.key = QUrl(url).path().mid(1);
    entry.pixels = QSize(640, 480);
    entry.bytes = 12345;
    entry.format = QStringLiteral("png");
    return entry;
}

QStringList urlsOf(const std::vector<HistoryEntry>& entries) {
    QStringList urls;
    for (const HistoryEntry& entry : entries)
        urls << entry.url;
    return urls;
}

int modeOf(const QString& path) {
    struct stat status {};
    if (stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return int(status.st_mode & 07777);
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Runs statements on a file the way another program, or an older version of ours, wrote it.
void writeBySql(const QString& path, const QStringList& statements) {
    const QString connection = QStringLiteral("test-writer");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        for (const QString& statement : statements)
            ASSERT_TRUE(query.exec(statement))
                << statement.toStdString() << ": " << query.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(connection);
}

class HistoryStoreTest : public testing::Test {
protected:
    // A folder that does not exist yet, as on the first run.
    QString path() const { return m_dir.path() + "/data/Glintpost/history.sqlite"; }
    QString folder() const { return m_dir.path() + "/data/Glintpost"; }

    void openStore(HistoryStore& store) const {
        const CError error = store.Open(path());
        ASSERT_FALSE(error.IsError()) << error.GetText().toStdString();
        ASSERT_TRUE(store.isOpen());
    }

    QTemporaryDir m_dir;
};

TEST_F(HistoryStoreTest, AnotherOpeningReadsEveryFieldBack) {
    HistoryEntry written =
        entryOf("https://pictures.s3.example.org/2026/ä b.png", "2026-12-16T10:20:30.123Z");
    written.pixels = QSize(1920, 1080);
    written.bytes = 5'000'000'000; // past 32 bits
    written.format = QStringLiteral("jpg");
    written.thumbnail = QByteArray("\xff\xd8\x00 thumbnail \xff\xd9", 16);
    {
        HistoryStore store;
        openStore(store);
        ASSERT_FALSE(store.Add(written).IsError());
        EXPECT_NE(written.id, 0);
    }
    HistoryStore store;
    openStore(store);
    const std::vector<HistoryEntry> entries = store.List();
    ASSERT_EQ(entries.size(), 1u);
    const HistoryEntry& read = entries.front();
    EXPECT_EQ(read.id, written.id);
    EXPECT_EQ(read.uploadedAt, utc("2026-12-16T10:20:30.123Z"));
    EXPECT_EQ(read.uploadedAt.timeSpec(), Qt::UTC);
    EXPECT_EQ(read.url, "https://pictures.s3.example.org/2026/ä b.png");
    EXPECT_EQ(read.endpoint, "s3.example.org:9000");
    EXPECT_EQ(read.bucket, "pictures");
    EXPECT_EQ(read.key, "2026/ä b.png");
    EXPECT_EQ(read.pixels, QSize(1920, 1080));
    EXPECT_EQ(read.bytes, 5'000'000'000);
    EXPECT_EQ(read.format, "jpg");
    EXPECT_EQ(read.thumbnail, QByteArray("\xff\xd8\x00 thumbnail \xff\xd9", 16));
    EXPECT_FALSE(read.deleted);
}

TEST_F(HistoryStoreTest, ListsNewestFirstAndFiltersOverAddressAndDate) {
    HistoryStore store;
    openStore(store);
    // Added out of order: the list goes by the time of the upload, not by the order of the rows.
    for (HistoryEntry entry : {entryOf("https://b.example.org/march.png", "2026-03-15T12:00:00.000Z"),
                               entryOf("https://a.example.org/december.png", "2026-12-15T12:00:00.000Z"),
                               entryOf("https://b.example.org/january.png", "2026-01-15T12:00:00.000Z")})
        ASSERT_FALSE(store.Add(entry).IsError());
    const struct {
        const char* name;
        QString filter;
        QStringList urls;
    } cases[] = {
        {"no filter",
         "",
         {"https://a.example.org/december.png", "https://b.example.org/march.png",
          "https://b.example.org/january.png"}},
        {"part of the address, in another case",
         "B.EXAMPLE",
         {"https://b.example.org/march.png", "https://b.example.org/january.png"}},
        // Noon in the middle of a month is in that month in every time zone.
        {"a month", "2026-03", {"https://b.example.org/march.png"}},
        {"a day, with spaces around", "  2026-12-15 ", {"https://a.example.org/december.png"}},
        {"nothing of the kind", "2025", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(urlsOf(store.List(c.filter)), c.urls) << c.name;
}

TEST_F(HistoryStoreTest, MarksRemovesAndClearsOnlyWhatItIsTold) {
    HistoryStore store;
    openStore(store);
    HistoryEntry first = entryOf("https://example.org/1.png", "2026-01-01T00:00:01.000Z");
    HistoryEntry second = entryOf("https://example.org/2.png", "2026-01-01T00:00:02.000Z");
    HistoryEntry third = entryOf("https://example.org/3.png", "2026-01-01T00:00:03.000Z");
    for (HistoryEntry* entry : {&first, &second, &third})
        ASSERT_FALSE(store.Add(*entry).IsError());

    ASSERT_FALSE(store.MarkDeleted(second.id).IsError());
    std::vector<HistoryEntry> entries = store.List();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_FALSE(entries[0].deleted);
    EXPECT_TRUE(entries[1].deleted);
    EXPECT_EQ(entries[1].url, "https://example.org/2.png");
    EXPECT_FALSE(entries[2].deleted);

    ASSERT_FALSE(store.Remove(third.id).IsError());
    EXPECT_EQ(urlsOf(store.List()), QStringList({"https://example.org/2.png", "https://example.org/1.png"}));

    ASSERT_FALSE(store.Clear().IsError());
    EXPECT_TRUE(store.List().empty());
    // The file takes new rows after it was cleared.
    ASSERT_FALSE(store.Add(first).IsError());
    EXPECT_EQ(urlsOf(store.List()), QStringList({"https://example.org/1.png"}));
}

TEST_F(HistoryStoreTest, FileAndFolderAreTheUsersAlone) {
    // A folder and a file that others could read, as a copy from elsewhere might leave them.
    const QString looseFolder = m_dir.path() + "/loose";
    {
        HistoryStore creator;
        ASSERT_FALSE(creator.Open(looseFolder + "/history.sqlite").IsError());
    }
    ASSERT_EQ(chmod(QFile::encodeName(looseFolder).constData(), 0755), 0);
    ASSERT_EQ(chmod(QFile::encodeName(looseFolder + "/history.sqlite").constData(), 0644), 0);

    const struct {
        const char* name;
        QString folder;
    } cases[] = {
        {"new", folder()},
        {"there already, open to others", looseFolder},
    };
    for (const auto& c : cases) {
        const QString file = c.folder + "/history.sqlite";
        HistoryStore store;
        const CError error = store.Open(file);
        ASSERT_FALSE(error.IsError()) << c.name << ": " << error.GetText().toStdString();
        HistoryEntry entry = entryOf("https://example.org/1.png", "2026-01-01T00:00:00.000Z");
        ASSERT_FALSE(store.Add(entry).IsError()) << c.name;
        EXPECT_EQ(modeOf(c.folder), 0700) << c.name;
        // The write-ahead log and its index hold rows too.
        for (const char* suffix : {"", "-wal", "-shm"})
            EXPECT_EQ(modeOf(file + suffix), 0600) << c.name << " " << suffix;
    }
}

// A file as the first version of the history wrote it, row and all.
TEST_F(HistoryStoreTest, OpensAVersion1FileAndKeepsItsRows) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    writeBySql(
        path(),
        {"CREATE TABLE uploads (id INTEGER PRIMARY KEY, uploaded_at TEXT NOT NULL, url TEXT NOT NULL,"
         " endpoint TEXT NOT NULL, bucket TEXT NOT NULL, object_key TEXT NOT NULL, width INTEGER NOT NULL,"
         " height INTEGER NOT NULL, bytes INTEGER NOT NULL, format TEXT NOT NULL, thumbnail BLOB,"
         " state TEXT NOT NULL DEFAULT 'present' CHECK (state IN ('present', 'deleted')))",
         "CREATE INDEX uploads_by_time ON uploads (uploaded_at)",
         "INSERT INTO uploads VALUES (7, '2025-06-01T08:09:10.011Z', 'https://old.example.org/a.jpg',"
         " 'old.example.org', 'old', 'a.jpg', 800, 600, 4321, 'jpg', x'ffd8ffd9', 'deleted')",
         "PRAGMA user_version = 1"});

    HistoryStore store;
    openStore(store);
    EXPECT_TRUE(store.setAsideMessage().isEmpty());
    HistoryEntry added = entryOf("https://example.org/new.png", "2026-01-01T00:00:00.000Z");
    ASSERT_FALSE(store.Add(added).IsError());
    const std::vector<HistoryEntry> entries = store.List();
    ASSERT_EQ(entries.size(), 2u);
    const HistoryEntry& old = entries[1];
    EXPECT_EQ(old.id, 7);
    EXPECT_EQ(old.uploadedAt, utc("2025-06-01T08:09:10.011Z"));
    EXPECT_EQ(old.url, "https://old.example.org/a.jpg");
    EXPECT_EQ(old.endpoint, "old.example.org");
    EXPECT_EQ(old.bucket, "old");
    EXPECT_EQ(old.key, "a.jpg");
    EXPECT_EQ(old.pixels, QSize(800, 600));
    EXPECT_EQ(old.bytes, 4321);
    EXPECT_EQ(old.format, "jpg");
    EXPECT_EQ(old.thumbnail, QByteArray("\xff\xd8\xff\xd9"));
    EXPECT_TRUE(old.deleted);
    EXPECT_EQ(added.id, 8);
}

// A file the store cannot use is moved next to itself, never deleted, and a new history begins.
TEST_F(HistoryStoreTest, SetsAsideAFileItCannotUseAndSaysWhere) {
    const QString damaged =
        "The upload history %1 is damaged. It was moved to %2, and a new history was started.";
    const QString newer =
        "The upload history %1 was written by a newer version of the program. It was moved to "
        "%2, and a new history was started.";
    const struct {
        const char* name;
        QStringList statements; // run on the file by SQL, or else
        QByteArray bytes;       // the file's bytes
        const char* asideKind;
        QString message;
    } cases[] = {
        {"garbage", {}, QByteArray(3000, 'x'), "damaged", damaged},
        {"a few bytes", {}, "not a database", "damaged", damaged},
        {"SQLite's header and then garbage",
         {},
         "SQLite format 3" + QByteArray(1, '\0') + QByteArray(5000, '\x7f'),
         "damaged",
         damaged},
        {"another program's database", {"CREATE TABLE notes (text TEXT)"}, {}, "damaged", damaged},
        {"a table that does not match its version",
         {"CREATE TABLE uploads (id INTEGER PRIMARY KEY, uploaded_at TEXT NOT NULL, url TEXT NOT NULL)",
          "PRAGMA user_version = 1"},
         {},
         "damaged",
         damaged},
        {"a newer version",
         {"CREATE TABLE uploads (id INTEGER PRIMARY KEY, more TEXT)", "PRAGMA user_version = 2"},
         {},
         "newer",
         newer},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString file = dir.path() + "/history.sqlite";
        if (c.statements.isEmpty()) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.bytes);
        } else {
            writeBySql(file, c.statements);
        }
        const QByteArray before = contentsOf(file);

        HistoryStore store;
        const CError error = store.Open(file);

        const QStringList aside = QDir(dir.path()).entryList({"history.sqlite.*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << c.name << ": " << aside.join(", ").toStdString();
        EXPECT_TRUE(QRegularExpression(QString("^history\\.sqlite\\.%1-\\d{8}T\\d{6}Z$").arg(c.asideKind))
                        .match(aside.front())
                        .hasMatch())
            << c.name << ": " << aside.front().toStdString();
        const QString asidePath = dir.path() + "/" + aside.front();
        EXPECT_EQ(contentsOf(asidePath), before) << c.name;
        EXPECT_TRUE(error.IsError()) << c.name;
        EXPECT_EQ(error.GetText(), c.message.arg(file, asidePath)) << c.name;
        EXPECT_EQ(store.setAsideMessage(), error.GetText()) << c.name;

        // The new history in its place works.
        ASSERT_TRUE(store.isOpen()) << c.name;
        HistoryEntry entry = entryOf("https://example.org/1.png", "2026-01-01T00:00:00.000Z");
        EXPECT_FALSE(store.Add(entry).IsError()) << c.name;
        EXPECT_EQ(urlsOf(store.List()), QStringList({"https://example.org/1.png"})) << c.name;
    }
}

TEST_F(HistoryStoreTest, AFolderThatCannotBeMadeLeavesTheStoreClosed) {
    QFile blocker(m_dir.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    HistoryStore store;
    const CError error = store.Open(m_dir.path() + "/file/Glintpost/history.sqlite");
    EXPECT_TRUE(error.IsError());
    EXPECT_EQ(error.GetText(),
              QString("Cannot open the upload history %1/file/Glintpost/history.sqlite.\r\n\tNot a directory")
                  .arg(m_dir.path()));
    EXPECT_FALSE(store.isOpen());
    EXPECT_TRUE(store.setAsideMessage().isEmpty());
    HistoryEntry entry = entryOf("https://example.org/1.png", "2026-01-01T00:00:00.000Z");
    EXPECT_TRUE(store.Add(entry).IsError());
    EXPECT_TRUE(store.List().empty());
}

// Mounts made from here on belong to this process alone, so that they end with it even when it is
// killed, and are seen by no other process. Where the system refuses, they are made as usual.
void keepMountsToThisProcess() {
    static const bool once = [] {
        return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    (void)once; // without it, the destructor still unmounts
}

// A file system mounted on a folder for as long as the object lives, and unmounted however the test
// ends. Mounting needs root.
class ScopedMount {
public:
    ScopedMount(const char* source, const QString& target, const char* type, unsigned long flags,
                const char* options)
        : m_target(QFile::encodeName(target)) {
        if (geteuid() != 0) {
            m_failure = "mounting needs root";
            return;
        }
        keepMountsToThisProcess();
        if (mount(source, m_target.constData(), type, flags, options) != 0)
            m_failure = std::string("mount: ") + std::strerror(errno);
    }
    ~ScopedMount() {
        if (m_failure.empty())
            umount2(m_target.constData(), MNT_DETACH);
    }
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

    // Empty when it is mounted.
    const std::string& failure() const { return m_failure; }

    bool RemountReadOnly(unsigned long flags) const {
        return mount(nullptr, m_target.constData(), nullptr, MS_REMOUNT | MS_RDONLY | flags, nullptr) == 0;
    }

private:
    QByteArray m_target;
    std::string m_failure;
};

// The history on a small disk of its own, as the user's data folder on a disk that fills up or is read-only.
class HistoryOnADiskTest : public HistoryStoreTest {
protected:
    QString disk() const { return m_dir.path() + "/disk"; }
    QString path() const { return disk() + "/Glintpost/history.sqlite"; }

    // Mounts a tmpfs of 1 MB on disk().
    std::unique_ptr<ScopedMount> mountDisk() const {
        EXPECT_TRUE(QDir().mkpath(disk()));
        return std::make_unique<ScopedMount>("tmpfs", disk(), "tmpfs", 0, "size=1m");
    }

    // Writes a file that takes all the room that is left.
    void fillDisk() const {
        QFile filler(disk() + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        ASSERT_EQ(filler.errorString(), "No space left on device");
    }

    void makeHistoryWithOneRow() const {
        HistoryStore store;
        ASSERT_FALSE(store.Open(path()).IsError());
        HistoryEntry entry = entryOf("https://example.org/1.png", "2026-01-01T00:00:01.000Z");
        ASSERT_FALSE(store.Add(entry).IsError());
    }
};

// A disk that fills up stops the history, in the system's words, and once there is room again the
// next upload is kept.
TEST_F(HistoryOnADiskTest, AFullDiskIsSaidAndTheHistoryGoesOnOnceThereIsRoom) {
    const std::unique_ptr<ScopedMount> mounted = mountDisk();
    if (!mounted->failure().empty())
        GTEST_SKIP() << mounted->failure();
    HistoryStore store;
    ASSERT_FALSE(store.Open(path()).IsError());
    HistoryEntry first = entryOf("https://example.org/1.png", "2026-01-01T00:00:01.000Z");
    ASSERT_FALSE(store.Add(first).IsError());
    ASSERT_NO_FATAL_FAILURE(fillDisk());

    // The log has to grow for a row larger than all it holds so far.
    HistoryEntry second = entryOf("https://example.org/2.png", "2026-01-01T00:00:02.000Z");
    second.thumbnail = QByteArray(256 * 1024, 't');
    EXPECT_EQ(store.Add(second).GetText(),
              "Cannot add the upload to the history.\r\n\tNo space left on device");
    // Another process, such as a command-line upload, that opens the history now.
    HistoryStore another;
    EXPECT_EQ(another.Open(path()).GetText(),
              QString("Cannot open the upload history %1.\r\n\tNo space left on device").arg(path()));
    EXPECT_FALSE(another.isOpen());

    ASSERT_TRUE(QFile::remove(disk() + "/filler"));
    ASSERT_FALSE(store.Add(second).IsError());
    EXPECT_EQ(urlsOf(store.List()), QStringList({"https://example.org/2.png", "https://example.org/1.png"}));
}

// A history on a read-only disk is said to be on one, and is left as it is.
TEST_F(HistoryOnADiskTest, AReadOnlyDiskIsSaidAndTheFileIsLeftAlone) {
    const struct {
        const char* name;
        bool fileAlone; // a read-only mount of the history's file alone, in a folder that can be written
    } cases[] = {
        {"the whole disk", false},
        {"the file alone", true},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<ScopedMount> mounted = mountDisk();
        if (!mounted->failure().empty())
            GTEST_SKIP() << mounted->failure();
        ASSERT_NO_FATAL_FAILURE(makeHistoryWithOneRow()) << c.name;
        const QByteArray before = contentsOf(path());
        std::unique_ptr<ScopedMount> file;
        if (c.fileAlone) {
            file = std::make_unique<ScopedMount>(QFile::encodeName(path()).constData(), path(), nullptr,
                                                 MS_BIND, nullptr);
            ASSERT_EQ(file->failure(), "") << c.name;
            ASSERT_TRUE(file->RemountReadOnly(MS_BIND)) << c.name << ": " << std::strerror(errno);
        } else {
            ASSERT_TRUE(mounted->RemountReadOnly(0)) << c.name << ": " << std::strerror(errno);
        }

        HistoryStore store;
        EXPECT_EQ(store.Open(path()).GetText(),
                  QString("Cannot open the upload history %1.\r\n\tRead-only file system").arg(path()))
            << c.name;
        EXPECT_FALSE(store.isOpen()) << c.name;
        EXPECT_EQ(QDir(disk() + "/Glintpost").entryList(QDir::Files), QStringList{"history.sqlite"})
            << c.name;
        EXPECT_EQ(contentsOf(path()), before) << c.name;
    }
}

// Starts one history_writer per tag, each adding `count` rows to the file, releases them together once
// every one has said it is ready, and waits for them all to end well. `when` is what they do together:
// "then-write" or "then-open" (history_writer.cpp).
void runWritersTogether(const QString& file, const QStringList& tags, int count, const char* when) {
    std::list<QProcess> writers;
    for (const QString& tag : tags) {
        QProcess& writer = writers.emplace_back();
        writer.start(HistoryWriter, {file, tag, QString::number(count), when});
        ASSERT_TRUE(writer.waitForStarted());
    }
    for (QProcess& writer : writers)
        ASSERT_TRUE(writer.waitForReadyRead(30000)) << writer.readAllStandardError().toStdString();
    for (QProcess& writer : writers)
        writer.closeWriteChannel();
    for (QProcess& writer : writers) {
        ASSERT_TRUE(writer.waitForFinished(120000));
        EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    }
}

// The addresses history_writer adds, in the order the sorted list of them has.
QStringList writtenUrls(const QStringList& tags, int count) {
    QStringList urls;
    for (const QString& tag : tags)
        for (int n = 1; n <= count; ++n)
            urls << QString("https://%1/%2").arg(tag).arg(n);
    urls.sort();
    return urls;
}

QStringList sortedUrlsOf(const QString& file) {
    HistoryStore store;
    const CError error = store.Open(file);
    EXPECT_FALSE(error.IsError()) << error.GetText().toStdString();
    QStringList urls = urlsOf(store.List());
    urls.sort();
    return urls;
}

// A window and a command-line upload add rows to one file at the same moment; neither loses one.
TEST_F(HistoryStoreTest, TwoProcessesWritingAtOnceLoseNothing) {
    ASSERT_NO_FATAL_FAILURE(runWritersTogether(path(), {"one", "two"}, 300, "then-write"));
    EXPECT_EQ(sortedUrlsOf(path()), writtenUrls({"one", "two"}, 300));
}

// Uploads from the window and from command lines that all start at the same moment find no history yet:
// one process makes it while the others wait their turn, and none of them takes the half-made file for
// a damaged one. Several rounds, since one round may happen to go in turns.
TEST_F(HistoryStoreTest, EightProcessesOpeningANewHistoryAtOnceAllSucceed) {
    const QStringList tags = {"1", "2", "3", "4", "5", "6", "7", "8"};
    for (int round = 1; round <= 16; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        QTemporaryDir dir;
        const QString file = dir.path() + "/Glintpost/history.sqlite";
        ASSERT_NO_FATAL_FAILURE(runWritersTogether(file, tags, 1, "then-open"));
        // Nothing was set aside.
        EXPECT_EQ(QDir(dir.path() + "/Glintpost").entryList({"history.sqlite.*"}, QDir::Files),
                  QStringList());
        EXPECT_EQ(sortedUrlsOf(file), writtenUrls(tags, 1));
    }
}

TEST(MakeHistoryThumbnail, FitsTheBoxKeepsTheShapeAndDrawsTransparencyOverWhite) {
    const struct {
        const char* name;
        QSize picture;
        QSize thumbnail;
    } cases[] = {
        {"wide", {640, 320}, {160, 80}},
        {"tall", {100, 400}, {40, 160}},
        {"a line", {2000, 3}, {160, 1}},
        {"exactly the box", {160, 160}, {160, 160}},
        {"small, not blown up", {50, 30}, {50, 30}},
    };
    for (const auto& c : cases) {
        QImage picture(c.picture, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        const QByteArray bytes = MakeHistoryThumbnail(picture);
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        EXPECT_EQ(reader.format(), "jpeg") << c.name;
        const QImage thumbnail = reader.read();
        EXPECT_EQ(thumbnail.size(), c.thumbnail) << c.name;
        EXPECT_GE(qGray(thumbnail.pixel(0, 0)), 250) << c.name;
    }
    EXPECT_TRUE(MakeHistoryThumbnail(QImage()).isEmpty());
}

} // namespace
