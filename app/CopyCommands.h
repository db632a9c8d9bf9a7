#pragma once

#include "publish/CopyData.h"
#include "publish/PublishedPicture.h"

#include <span>

// The copy commands as menus and buttons offer them: the string that names each, in the order shown.
struct CopyEntry {
    int id;
    CopyCommand command;
};

std::span<const CopyEntry> CopyEntries();
// The entry named by the string id; null for every other id.
const CopyEntry* CopyEntryOf(int id);

// Puts a text of an uploaded picture on the clipboard. The program writes to the clipboard only
// here, on the user's command.
void CopyPicture(const PublishedPicture& picture, CopyCommand command);
