#include "history/HistoryStore.h"

#include "base/Folders.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLockFile>
#include <QMap>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>
#include <QVariant>

#include <sqlite3.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <iterator>
#include <optional>
#include <span>

#include <unistd.h>

namespace {

// Each store has a connection of its own, so that two stores never share one in a thread.
QString newConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("glintpost-history-%1").arg(++counter);
}

// The schema, one step per version: step i brings a file of version i to version i + 1. A file
// records its version in PRAGMA user_version; an empty file has version 0. Steps are only ever
// added, never changed, because files of every earlier version are out there.
const char* const Version1[] = {
    "CREATE TABLE uploads ("
    " id INTEGER PRIMARY KEY,"
    " uploaded_at TEXT NOT NULL," // ISO 8601 in UTC with milliseconds, which sorts by time as text
    " url TEXT NOT NULL,"
    " endpoint TEXT NOT NULL,"
    " bucket TEXT NOT NULL,"
    " object_key TEXT NOT NULL,"
    " width INTEGER NOT NULL,"
    " height INTEGER NOT NULL,"
    " bytes INTEGER NOT NULL,"
    " format TEXT NOT NULL,"
    " thumbnail BLOB,"
    " state TEXT NOT NULL DEFAULT 'present' CHECK (state IN ('present', 'deleted')))",
    "CREATE INDEX uploads_by_time ON uploads (uploaded_at)",
};
const std::span<const char* const> SchemaSteps[] = {Version1};
constexpr int SchemaVersion = int(std::size(SchemaSteps));

// A writer waits this long for the other process's lock; one insert holds it for far less.
constexpr int BusyTimeoutMs = 10000;
// How often an opening looks whether the other process has finished its own. QLockFile's own wait
// doubles its pause after each look, up to seconds, where an opening holds the lock for milliseconds:
// eight processes that open a new history together would keep the last one waiting for ten seconds.
constexpr int LockRetryMs = 5;
constexpr int ThumbnailQuality = 80;

enum class FileState { Usable, Damaged, Newer };

struct OpenFailure {
    FileState state = FileState::Usable;
    CError error;
};

// A failure in the system's own words, from an errno or from a text that Qt took from one.
CError systemFailure(int code) {
    CError error;
    error.SetError();
    error.AddSystemError(unsigned(code));
    return error;
}

CError systemFailure(const QString& text) {
    CError error;
    error.SetError();
    error.AddSystemText(text);
    return error;
}

sqlite3* handleOf(const QSqlDriver* driver) {
    const QVariant handle = driver ? driver->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// Why the file that SQLite opened cannot be written, as the system says when asked to write it or the
// folder that its log goes into; 0 when both can be written.
int notWritableErrno(sqlite3* handle) {
    const char* file = sqlite3_db_filename(handle, "main");
    if (file == nullptr || *file == '\0')
        return 0;
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(file)).absolutePath());
    return access(file, W_OK) == 0 && access(folder.constData(), W_OK) == 0 ? 0 : errno;
}

// The errno behind a failure of the disk, or 0 where SQLite's failure is not one.
int systemErrnoOf(const QSqlDriver* driver, int primary) {
    // SQLite keeps no errno for a write that found the disk full; the system said ENOSPC.
    if (primary == SQLITE_FULL)
        return ENOSPC;
    sqlite3* handle = handleOf(driver);
    if (handle == nullptr)
        return 0;
    // SQLite takes errno for these two when they happen; for any other failure it would be stale.
    if (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN)
        return sqlite3_system_errno(handle);
    // A file that SQLite could open only for reading leaves no errno.
    return primary == SQLITE_READONLY ? notWritableErrno(handle) : 0;
}

// SQLite's words for a failure of the disk ("database or disk is full", "attempt to write a readonly
// database", "disk I/O error") do not say what went wrong; the system's words do.
CError sqlError(const QSqlDriver* driver, const QSqlError& sql) {
    // An extended code keeps the primary one in its low byte.
    if (const int code = systemErrnoOf(driver, sql.nativeErrorCode().toInt() & 0xff); code != 0)
        return systemFailure(code);
    return systemFailure(sql.databaseText().isEmpty() ? sql.text() : sql.databaseText());
}

// A file that is not a database, or whose pages do not fit together.
bool isDamage(const QSqlError& sql) {
    const int primary = sql.nativeErrorCode().toInt() & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

OpenFailure failureOf(const QSqlDriver* driver, const QSqlError& sql) {
    return {isDamage(sql) ? FileState::Damaged : FileState::Usable, sqlError(driver, sql)};
}

OpenFailure damaged(const QString& why) {
    return {FileState::Damaged, ErrorWithText(why)};
}

// Runs one statement and steps to its first row, if it has rows.
std::optional<QSqlError> run(QSqlQuery& query, const QString& statement) {
    if (!query.exec(statement))
        return query.lastError();
    query.next();
    return std::nullopt;
}

QString timeText(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// The file's data and its write-ahead log and index, which belong to it.
const std::array<const char*, 3> FileSuffixes{"", "-wal", "-shm"};

// A name next to the file that no file has yet: history.sqlite.damaged-20261216T102030Z.
QString setAsideName(const QString& path, FileState state) {
    const QString base =
        path + (state == FileState::Newer ? QStringLiteral(".newer-") : QStringLiteral(".damaged-")) +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo::exists(name + "-wal"); ++n)
        name = base + QStringLiteral("-%1").arg(n);
    return name;
}

CError setAside(const QString& path, const QString& newPath) {
    for (const char* suffix : FileSuffixes) {
        const QString from = path + QLatin1String(suffix);
        if (QFileInfo::exists(from) && !QFile::rename(from, newPath + QLatin1String(suffix))) {
            CError error;
            error.SetError();
            error.AddSystemError(0);
            error.AddFormat("Cannot move %s to %s.", from, newPath + QLatin1String(suffix));
            return error;
        }
    }
    return {};
}

// Qt's rights of the user who runs the program, which stand beside the owner's, group's and others'.
constexpr QFileDevice::Permissions UserPermissions{QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                   QFileDevice::ExeUser};

// A new file is made readable by the user only before SQLite opens it; SQLite gives its log and
// index the same mode. An older file is brought to that mode too.
CError makePrivateFile(const QString& path) {
    if (!QFileInfo::exists(path)) {
        QFile file;
        const CError created = CreatePrivateFile(path, file);
        // The window and a command line may both make the first history at once: the one that comes
        // second finds the other's file, which is then simply there.
        if (!created.IsError() || !QFileInfo::exists(path))
            return created;
    }
    // A file that is private already is left alone: on a read-only disk, changing its mode would fail.
    QFile file(path);
    const QFileDevice::Permissions Private = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if ((file.permissions() & ~UserPermissions) == Private || file.setPermissions(Private))
        return {};
    CError error = systemFailure(file.errorString());
    error.AddFormat("Cannot make %s private.", path);
    return error;
}

QSqlDatabase database(const QString& connection) {
    return QSqlDatabase::database(connection, false);
}

HistoryEntry entryOf(const QSqlQuery& query) {
    HistoryEntry entry;
    entry.id = query.value(0).toLongLong();
    entry.uploadedAt = QDateTime::fromString(query.value(1).toString(), Qt::ISODateWithMs).toUTC();
    entry.url = query.value(2).toString();
    entry.endpoint = query.value(3).toString();
    entry.bucket = query.value(4).toString();
    entry.key = query.value(5).toString();
    entry.pixels = QSize(query.value(6).toInt(), query.value(7).toInt());
    entry.bytes = query.value(8).toLongLong();
    entry.format = query.value(9).toString();
    entry.thumbnail = query.value(10).toByteArray();
    entry.deleted = query.value(11).toString() == QLatin1String("deleted");
    return entry;
}

bool matches(const HistoryEntry& entry, const QString& filter) {
    return entry.url.contains(filter, Qt::CaseInsensitive) ||
           HistoryTimeText(entry.uploadedAt).contains(filter, Qt::CaseInsensitive);
}

} // namespace

QByteArray MakeHistoryThumbnail(const QImage& picture) {
    if (picture.isNull())
        return {};
    const QSize size = picture.width() <= HistoryThumbnailSide && picture.height() <= HistoryThumbnailSide
                           ? picture.size()
                           : picture.size()
                                 .scaled(HistoryThumbnailSide, HistoryThumbnailSide, Qt::KeepAspectRatio)
                                 .expandedTo(QSize(1, 1));
    // JPEG has no alpha: transparency is drawn over white, as the preview shows it for JPEG.
    QImage thumbnail(size, QImage::Format_RGB32);
    thumbnail.fill(Qt::white);
    {
        QPainter painter(&thumbnail);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), size), picture);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!thumbnail.save(&buffer, "JPEG", ThumbnailQuality))
        return {}; // a history row without a thumbnail still holds the address
    return bytes;
}

QString DefaultHistoryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Glintpost/history.sqlite");
}

QString HistoryTimeText(const QDateTime& uploadedAt) {
    return uploadedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

namespace {

const char* const SelectColumns =
    "SELECT id, uploaded_at, url, endpoint, bucket, object_key, width, height, bytes, "
    "format, thumbnail, state FROM uploads";

std::optional<int> versionOf(QSqlQuery& query, OpenFailure& failure) {
    if (const auto sql = run(query, QStringLiteral("PRAGMA user_version"))) {
        failure = failureOf(query.driver(), *sql);
        return std::nullopt;
    }
    return query.value(0).toInt();
}

// Runs statements in order up to the first that fails.
std::optional<QSqlError> runAll(QSqlQuery& query, const QStringList& statements) {
    for (const QString& statement : statements)
        if (auto sql = run(query, statement))
            return sql;
    return std::nullopt;
}

// The statements that bring a file of version `from` to version `to`.
QStringList stepsBetween(int from, int to) {
    QStringList statements;
    for (int step = from; step < to; ++step)
        for (const char* statement : SchemaSteps[step])
            statements << QLatin1String(statement);
    return statements;
}

// Brings the file up to the current version in one transaction, which also keeps a second process
// that opens a new file at the same moment from creating the tables twice.
OpenFailure migrate(QSqlQuery& query) {
    if (const auto sql = run(query, QStringLiteral("BEGIN IMMEDIATE")))
        return failureOf(query.driver(), *sql);
    // Read again under the lock: the other process may have brought the file up meanwhile.
    std::optional<QSqlError> sql = run(query, QStringLiteral("PRAGMA user_version"));
    if (!sql) {
        const int version = query.value(0).toInt();
        QStringList statements = stepsBetween(version, SchemaVersion);
        if (version < SchemaVersion)
            statements << QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion);
        sql = runAll(query, statements << QStringLiteral("COMMIT"));
    }
    if (!sql)
        return {};
    run(query, QStringLiteral("ROLLBACK")); // the failure before it is the one to report
    return failureOf(query.driver(), *sql);
}

int tableCount(QSqlQuery& query) {
    if (run(query, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'")))
        return -1;
    return query.value(0).toInt();
}

// Each table's columns in their order, one text per column with what PRAGMA table_info says of it:
// name, type, NOT NULL, default and place in the primary key.
using TableColumns = QMap<QString, QStringList>;

std::optional<QSqlError> readColumns(QSqlQuery& query, TableColumns& columns) {
    if (auto sql =
            run(query, QStringLiteral("SELECT m.name, c.name, upper(c.type), c.\"notnull\", c.dflt_value, "
                                      "c.pk FROM sqlite_master AS m, pragma_table_info(m.name) AS c "
                                      "WHERE m.type = 'table' ORDER BY m.name, c.cid")))
        return sql;
    for (bool row = query.isValid(); row; row = query.next())
        columns[query.value(0).toString()]
            << QStringList{query.value(1).toString(), query.value(2).toString(), query.value(3).toString(),
                           query.value(4).toString(), query.value(5).toString()}
                   .join(u' ');
    return std::nullopt;
}

// The tables and columns that the schema's steps up to `version` make, in a database in memory.
CError readColumnsOfVersion(int version, TableColumns& columns) {
    const QString connection = newConnectionName();
    CError error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QStringLiteral(":memory:"));
        std::optional<QSqlError> sql;
        if (!db.open()) {
            sql = db.lastError();
        } else {
            QSqlQuery query(db);
            sql = runAll(query, stepsBetween(0, version));
            if (!sql)
                sql = readColumns(query, columns);
        }
        if (sql)
            error = sqlError(db.driver(), *sql);
    }
    QSqlDatabase::removeDatabase(connection);
    return error;
}

// A file whose tables lack a column of its version, or have one more, would refuse every row: it is
// as damaged as one whose pages do not fit together.
OpenFailure checkColumns(QSqlQuery& query, int version) {
    TableColumns expected;
    if (CError error = readColumnsOfVersion(version, expected); error.IsError())
        return {FileState::Usable, error};
    TableColumns found;
    if (const auto sql = readColumns(query, found))
        return failureOf(query.driver(), *sql);
    for (auto table = expected.cbegin(); table != expected.cend(); ++table)
        if (found.value(table.key()) != table.value())
            return damaged(FormatText("The table %s does not match version %d.", table.key(), version));
    return {};
}

// What the file holds, read before anything is written to it, so that a file set aside keeps its bytes.
OpenFailure checkFile(QSqlQuery& query) {
    OpenFailure failure;
    const std::optional<int> version = versionOf(query, failure);
    if (!version)
        return failure;
    if (*version > SchemaVersion)
        return {FileState::Newer, ErrorWithText(QStringLiteral("The file was written by a newer version."))};
    if (const auto sql = run(query, QStringLiteral("PRAGMA quick_check")))
        return failureOf(query.driver(), *sql);
    if (const QString check = query.value(0).toString(); check != QLatin1String("ok"))
        return damaged(check);
    if (*version == 0)
        return tableCount(query) == 0 ? OpenFailure()
                                      : damaged(QStringLiteral("The file holds no upload history."));
    return checkColumns(query, *version);
}

// SQLite opens a file that it may not write for reading, and says so only at the first write.
CError checkWritable(const QSqlDatabase& db) {
    sqlite3* handle = handleOf(db.driver());
    if (handle == nullptr || sqlite3_db_readonly(handle, "main") != 1)
        return {};
    const int code = notWritableErrno(handle);
    return code != 0 ? systemFailure(code) : ErrorWithText(QStringLiteral("The file can only be read."));
}

// Checks the file, then switches it to WAL and migrates it.
OpenFailure prepareFile(QSqlDatabase& db) {
    if (CError error = checkWritable(db); error.IsError())
        return {FileState::Usable, error};
    QSqlQuery query(db);
    // The checks read one snapshot: a second process that makes the same new file at this moment
    // would otherwise add its tables between the version read here and the tables read after it.
    if (const auto sql = run(query, QStringLiteral("BEGIN")))
        return failureOf(db.driver(), *sql);
    OpenFailure failure = checkFile(query);
    run(query, QStringLiteral("ROLLBACK")); // it only read
    if (failure.state != FileState::Usable || failure.error.IsError())
        return failure;
    if (const auto sql = run(query, QStringLiteral("PRAGMA journal_mode = WAL")))
        return failureOf(db.driver(), *sql);
    if (query.value(0).toString() != QLatin1String("wal"))
        return {FileState::Usable,
                ErrorWithText(QStringLiteral("The file cannot be shared with another process."))};
    return migrate(query);
}

OpenFailure openConnection(const QString& connection, const QString& path) {
    if (CError error = makePrivateFile(path); error.IsError())
        return {FileState::Usable, error};
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    if (!db.isValid())
        return {FileState::Usable,
                ErrorWithText(QStringLiteral("Qt SQL has no SQLite driver (package libqt6sql6-sqlite)."))};
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    return db.open() ? prepareFile(db) : failureOf(db.driver(), db.lastError());
}

// QLockFile says only that it could not make its file. Making and writing a file next to it hears the
// system's reason: a disk that is full or read-only.
CError lockFileFailure(const QString& lockPath) {
    QTemporaryFile probe(lockPath + QStringLiteral("-XXXXXX"));
    if (!probe.open() || probe.write("-", 1) != 1 || !probe.flush())
        return systemFailure(probe.errorString());
    return ErrorWithText(FormatText("Cannot make the lock file %s.", lockPath));
}

// Waits its turn while another process holds the lock, up to BusyTimeoutMs.
CError takeLock(QLockFile& lock, const QString& lockPath) {
    const QDeadlineTimer deadline(BusyTimeoutMs);
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError)
            return lockFileFailure(lockPath);
        if (deadline.hasExpired())
            return ErrorWithText(QStringLiteral("Another process keeps the upload history busy."));
        QThread::msleep(LockRetryMs);
    }
    return {};
}

} // namespace

HistoryStore::HistoryStore() : m_connection(newConnectionName()) {}

HistoryStore::~HistoryStore() {
    close();
}

void HistoryStore::close() {
    if (!QSqlDatabase::contains(m_connection))
        return;
    database(m_connection).close();
    QSqlDatabase::removeDatabase(m_connection);
}

bool HistoryStore::isOpen() const {
    return database(m_connection).isOpen();
}

QString HistoryStore::setAsideMessage() const {
    return m_set_aside_message;
}

CError HistoryStore::Open(const QString& path) {
    close();
    m_set_aside_message.clear();
    const QString folder = QFileInfo(path).absolutePath();
    CError error = CreateFolder(folder);
    if (!error.IsError())
        error = CheckPrivateFolder(folder, true);
    // A window and a command line may open the file at the same moment. One checks, converts and
    // migrates it while the other waits here: SQLite answers "locked" at once, without waiting, to a
    // second process that changes the journal mode meanwhile.
    const QString lockPath = path + QStringLiteral(".lock");
    QLockFile preparing(lockPath);
    if (!error.IsError())
        error = takeLock(preparing, lockPath);
    if (!error.IsError()) {
        const OpenFailure failure = openConnection(m_connection, path);
        error = failure.state == FileState::Usable ? failure.error
                                                   : startAfresh(path, failure.state == FileState::Newer);
    }
    if (error.IsError() && m_set_aside_message.isEmpty()) {
        close();
        error.AddFormat("Cannot open the upload history %s.", path);
    }
    return error;
}

CError HistoryStore::startAfresh(const QString& path, bool newer) {
    close();
    const QString aside = setAsideName(path, newer ? FileState::Newer : FileState::Damaged);
    CError error = setAside(path, aside);
    if (!error.IsError())
        error = openConnection(m_connection, path).error;
    if (error.IsError())
        return error;
    m_set_aside_message =
        newer ? FormatText(
                    "The upload history %s was written by a newer version of the program. It was moved to "
                    "%s, and a new history was started.",
                    path, aside)
              : FormatText(
                    "The upload history %s is damaged. It was moved to %s, and a new history was started.",
                    path, aside);
    return ErrorWithText(m_set_aside_message);
}

CError HistoryStore::checkOpen() const {
    return isOpen() ? CError() : ErrorWithText(QStringLiteral("The upload history is not open."));
}

CError HistoryStore::Add(HistoryEntry& entry) {
    if (CError error = checkOpen(); error.IsError())
        return error;
    if (!entry.uploadedAt.isValid())
        entry.uploadedAt = QDateTime::currentDateTimeUtc();
    QSqlQuery query(database(m_connection));
    query.prepare(QStringLiteral(
        "INSERT INTO uploads (uploaded_at, url, endpoint, bucket, object_key, width, height, bytes, format, "
        "thumbnail, state) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariant& value :
         {QVariant(timeText(entry.uploadedAt)), QVariant(entry.url), QVariant(entry.endpoint),
          QVariant(entry.bucket), QVariant(entry.key), QVariant(entry.pixels.width()),
          QVariant(entry.pixels.height()), QVariant(entry.bytes), QVariant(entry.format),
          QVariant(entry.thumbnail),
          QVariant(entry.deleted ? QStringLiteral("deleted") : QStringLiteral("present"))})
        query.addBindValue(value);
    if (!query.exec()) {
        CError error = sqlError(query.driver(), query.lastError());
        error.AddText(QStringLiteral("Cannot add the upload to the history."));
        return error;
    }
    entry.id = query.lastInsertId().toLongLong();
    return {};
}

std::vector<HistoryEntry> HistoryStore::List(const QString& filter) const {
    std::vector<HistoryEntry> entries;
    if (!isOpen())
        return entries;
    QSqlQuery query(database(m_connection));
    query.setForwardOnly(true);
    // A read that fails lists nothing: the file was checked when it was opened, and the window shows
    // an empty list rather than a message for each keystroke in the filter.
    if (!query.exec(QLatin1String(SelectColumns) + QStringLiteral(" ORDER BY uploaded_at DESC, id DESC")))
        return entries;
    const QString wanted = filter.trimmed();
    while (query.next()) {
        HistoryEntry entry = entryOf(query);
        if (wanted.isEmpty() || matches(entry, wanted))
            entries.push_back(std::move(entry));
    }
    return entries;
}

CError HistoryStore::change(const QString& statement, qint64 id, const char* failureText) {
    if (CError error = checkOpen(); error.IsError())
        return error;
    QSqlQuery query(database(m_connection));
    query.prepare(statement);
    if (id != 0)
        query.addBindValue(id);
    if (query.exec())
        return {};
    CError error = sqlError(query.driver(), query.lastError());
    error.AddText(QLatin1String(failureText));
    return error;
}

CError HistoryStore::MarkDeleted(qint64 id) {
    return change(QStringLiteral("UPDATE uploads SET state = 'deleted' WHERE id = ?"), id,
                  "Cannot mark the upload as deleted in the history.");
}

CError HistoryStore::Remove(qint64 id) {
    return change(QStringLiteral("DELETE FROM uploads WHERE id = ?"), id,
                  "Cannot remove the upload from the history.");
}

CError HistoryStore::Clear() {
    return change(QStringLiteral("DELETE FROM uploads"), 0, "Cannot clear the history.");
}
