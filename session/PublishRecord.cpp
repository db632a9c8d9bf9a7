/*
 * Builds the history entry of a finished upload and writes it to a store opened on first use.
 * Failures to open or write go to the report callback, not to the caller.
 */
#include "session/PublishRecord.h"

#include "s3/ObjectClient.h"
#include "s3/RequestSigning.h"

#include <QDateTime>

#include <utility>

HistoryEntry HistoryEntryOf(const UploadJob& job, const PublishedPicture& published, std::uint64_t bytes,
                            QByteArray thumbnail) {
    HistoryEntry entry;
    entry.uploadedAt = QDateTime::currentDateTimeUtc();
    entry.url = published.url;
    entry.endpoint = job.target.endpoint;
    entry.bucket = job.target.bucket;
    // Rebuilt from the user id and file name that the upload stored the object under; the two must
    // change together.
    entry.key = ObjectKey(job.userId, GetFileName(job.path));
    entry.pixels = published.size;
    entry.bytes = static_cast<qint64>(bytes);
    entry.format = QString::fromLatin1(RowOf(published.format).extension);
    entry.thumbnail = std::move(thumbnail);
    return entry;
}

UploadRecorder::UploadRecorder(Report report) : m_report(std::move(report)) {}

void UploadRecorder::Record(HistoryEntry entry) {
    if (!m_tried) {
        // Set before opening, so a failed open is not repeated by later calls.
        m_tried = true;
        // A file set aside still leaves the store open, on a new history.
        const CError error = m_store.Open(DefaultHistoryPath());
        if (error.IsError())
            m_report(error);
    }
    if (!m_store.isOpen())
        return;
    const CError error = m_store.Add(entry);
    if (error.IsError())
        m_report(error);
}
