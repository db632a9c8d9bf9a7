#pragma once

#include "publish/CopyData.h"
#include "publish/PublishedPicture.h"

// Puts a text of an uploaded picture on the clipboard. The program writes to the clipboard only
// here, on the user's command.
void CopyPicture(const PublishedPicture& picture, const CopyEntry& entry);
