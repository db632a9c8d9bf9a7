#include "app/PublishRecord.h"

#include "s3/ObjectClient.h"
#include "s3/RequestSigning.h"

#include <QDateTime>

HistoryEntry HistoryEntryOf(const UploadJob& job, const PublishedPicture& published, std::uint64_t bytes,
                            const QImage& picture) {
    HistoryEntry entry;
    entry.uploadedAt = QDateTime::currentDateTimeUtc();
    entry.url = published.url;
    entry.endpoint = job.target.endpoint;
    entry.bucket = job.target.bucket;
    entry.key = ObjectKey(job.userId, GetFileName(job.path));
    entry.pixels = published.size;
    entry.bytes = static_cast<qint64>(bytes);
    entry.format = QString::fromLatin1(RowOf(published.format).extension);
    entry.thumbnail = MakeHistoryThumbnail(picture);
    return entry;
}
