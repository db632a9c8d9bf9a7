#include "app/HistoryActions.h"

#include "base/OutputFormat.h"
#include "s3/S3PutClient.h"

#include <QLocale>

namespace {

OutputFormat formatOfExtension(const QString& extension) {
    const OutputFormatRow* row = OutputFormatOfExtension(extension);
    return row ? row->format : OutputFormats.front().format; // the store holds only the table's extensions
}

// A target for another endpoint or bucket would remove nothing, and S3 answers a DELETE of a key it
// does not hold with success: the entry would be marked deleted while its object stays.
CError checkSameStorage(const HistoryEntry& entry, const S3Target& target) {
    if (entry.endpoint.compare(target.endpoint, Qt::CaseInsensitive) == 0 && entry.bucket == target.bucket)
        return {};
    return ErrorWithText(
        FormatText("The picture was uploaded to the bucket %s on %s, and the storage account "
                   "now names the bucket %s on %s.",
                   entry.bucket, entry.endpoint, target.bucket, target.endpoint));
}

} // namespace

PublishedPicture PublishedPictureOf(const HistoryEntry& entry) {
    return {entry.url, entry.pixels, formatOfExtension(entry.format)};
}

QString HistorySizeText(const HistoryEntry& entry) {
    return FormatText("%d \u00d7 %d, %s", entry.pixels.width(), entry.pixels.height(),
                      QLocale::c().formattedDataSize(entry.bytes, 1, QLocale::DataSizeTraditionalFormat));
}

CError DeleteFromStorage(const HistoryEntry& entry, const S3Target& target, HistoryStore& store) {
    CError error = checkSameStorage(entry, target);
    if (!error.IsError()) {
        // Keys are "<folder>/<file name>", and file names hold no slash.
        const qsizetype slash = entry.key.lastIndexOf(u'/');
        error = S3PutClient(target).DeleteFile(entry.key.left(qMax<qsizetype>(slash, 0)),
                                               entry.key.mid(slash + 1));
    }
    if (!error.IsError())
        error = store.MarkDeleted(entry.id);
    if (error.IsError())
        error.AddFormat("Delete file error.\r\n[%s]", entry.url);
    return error;
}
