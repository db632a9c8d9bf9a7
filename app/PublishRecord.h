#pragma once

#include "app/FileUpload.h"
#include "history/HistoryStore.h"
#include "publish/PublishedPicture.h"

#include <QImage>

#include <cstdint>

// The history's row for a picture just uploaded, the one way the window and the upload command make
// it: the job says where the file went, published what it shows as, bytes the converted file's size,
// and picture is the picture as it was encoded, from which the thumbnail is made. The time is now.
HistoryEntry HistoryEntryOf(const UploadJob& job, const PublishedPicture& published, std::uint64_t bytes,
                            const QImage& picture);
