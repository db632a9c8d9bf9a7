#pragma once

#include "base/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QSize>
#include <QString>

#include <vector>

class QImage;

// One successful upload as the history keeps it.
struct HistoryEntry {
    qint64 id = 0;        // row id, 0 before it is stored
    QDateTime uploadedAt; // UTC
    QString url;          // public address
    QString endpoint;     // the account's endpoint (host[:port])
    QString bucket;
    QString key; // object key
    QSize pixels;
    qint64 bytes = 0;
    QString format;       // the output format's extension: "png", "jpg", "webp" (OutputFormatRow::extension)
    QByteArray thumbnail; // JPEG, at most 160x160
    bool deleted = false; // deleted from the storage; otherwise the object is still there
};

// The largest thumbnail the history keeps, in pixels each way.
inline constexpr int HistoryThumbnailSide = 160;

// A JPEG thumbnail of the picture that fits HistoryThumbnailSide each way, drawn over white where it is
// transparent; a smaller picture keeps its size. Empty for a null picture.
QByteArray MakeHistoryThumbnail(const QImage& picture);

// Where the history lives: $XDG_DATA_HOME/Glintpost/history.sqlite.
QString DefaultHistoryPath();

// The time of an upload as the history shows it and as its filter matches it: local time,
// "yyyy-MM-dd HH:mm".
QString HistoryTimeText(const QDateTime& uploadedAt);

// The upload history in one SQLite file. A window and a command-line upload may hold the same file
// open at once: the file is in WAL mode and a writer waits for the other's lock instead of failing.
// One store belongs to the thread that opened it.
class HistoryStore {
public:
    HistoryStore();
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // Opens or creates the file (0600 in a 0700 folder, WAL) and brings an older schema up to date.
    // A file of a newer schema, or one that is damaged or whose tables do not match its version, is
    // set aside under a new name next to it and a new history is started: the CError then carries the
    // message to show, and the store is usable (empty); see setAsideMessage(). Any other failure leaves
    // the store closed: a disk that is full or read-only is said in the system's words, and "busy" only
    // when another process holds the lock past the wait.
    CError Open(const QString& path);
    bool isOpen() const;
    // Empty unless Open set a file aside; then the message that Open returned.
    QString setAsideMessage() const;

    // Stores a new row and fills entry.id.
    CError Add(HistoryEntry& entry);
    // Newest first. A filter keeps the entries whose address or HistoryTimeText contains it, ignoring
    // case; an empty filter keeps all.
    std::vector<HistoryEntry> List(const QString& filter = {}) const;
    CError MarkDeleted(qint64 id);
    // Forgets the row; the object in the storage is left alone.
    CError Remove(qint64 id);
    // Forgets every row; the objects in the storage are left alone.
    CError Clear();

private:
    void close();
    CError checkOpen() const;
    // Sets the file aside and opens a new one in its place.
    CError startAfresh(const QString& path, bool newer);
    // Runs one statement that changes rows, with the row id bound when it is not 0.
    CError change(const QString& statement, qint64 id, const char* failureText);

    QString m_connection;
    QString m_set_aside_message;
};
