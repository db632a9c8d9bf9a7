#pragma once

#include "base/Error.h"
#include "history/HistoryStore.h"
#include "publish/PublishedPicture.h"
#include "session/FileUpload.h"

#include <QByteArray>

#include <cstdint>
#include <functional>

// The history's row for a picture just uploaded, the one way the window and the upload command make
// it: the job says where the file went, published what it shows as, bytes the converted file's size,
// and thumbnail is MakeHistoryThumbnail's of the picture as it was encoded. The time is now.
HistoryEntry HistoryEntryOf(const UploadJob& job, const PublishedPicture& published, std::uint64_t bytes,
                            QByteArray thumbnail);

// The history that the uploads of one window or one command are recorded in, at DefaultHistoryPath(),
// opened at the first upload. A history that cannot be opened or written never fails an upload: each
// failure goes to the report, and the uploads go on without it. One that cannot be opened is not tried
// again; one set aside as damaged or newer is reported and a new one is written.
class UploadRecorder {
public:
    using Report = std::function<void(const CError&)>;

    explicit UploadRecorder(Report report);
    UploadRecorder(const UploadRecorder&) = delete;
    UploadRecorder& operator=(const UploadRecorder&) = delete;

    void Record(HistoryEntry entry);

private:
    Report m_report;
    HistoryStore m_store;
    bool m_tried = false;
};
