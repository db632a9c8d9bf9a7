#pragma once

#include "base/Error.h"
#include "history/HistoryStore.h"
#include "publish/PublishedPicture.h"
#include "s3/S3Target.h"

// What the history window does with an entry, without the window.

// The entry as the copy commands and the drag take a picture.
PublishedPicture PublishedPictureOf(const HistoryEntry& entry);

// The entry's size for the list: "640 × 480, 12.1 KB".
QString HistorySizeText(const HistoryEntry& entry);

// Deletes the entry's object with a signed DELETE through the target, which must be the storage the
// entry was uploaded to, and then marks the entry deleted in the store. A failure carries the
// storage's own message under "Delete file error." and the address, as an upload's does; the entry
// is then left as it was.
CError DeleteFromStorage(const HistoryEntry& entry, const S3Target& target, HistoryStore& store);
