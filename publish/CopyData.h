#pragma once

#include "publish/PublishedPicture.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>
#include <span>

class QMimeData;

// One clipboard type of a copy text: its MIME type and how its bytes are made from the picture.
struct CopyType {
    const char* mime = nullptr; // null: an unused place
    QByteArray (*bytes)(const PublishedPicture&) = nullptr;
};

// A text the user can copy of an uploaded picture; only ever on the user's command. The menu, the
// badge's menu, the History window's buttons and the upload command's --format all offer these
// entries and nothing else.
struct CopyEntry {
    const char* label; // in the menus and on the History window's button
    const char* name;  // the upload command's --format value
    // Richest first: the clipboard offers each, and the upload command prints the first.
    std::array<CopyType, 2> types;
};

// The copy texts in the order menus and buttons show them.
std::span<const CopyEntry> CopyEntries();
// The first of them, the link: what Ctrl+C, Enter on the badge or on a History row, and the upload
// command without --format give.
const CopyEntry& LinkCopyEntry();

// The entry whose --format value is name; null for every other name.
const CopyEntry* CopyEntryNamed(const QString& name);

// What the upload command prints for the picture: the bytes of the entry's first type.
QByteArray PrintedCopyText(const PublishedPicture& picture, const CopyEntry& entry);

// The clipboard data of a copy text.
std::unique_ptr<QMimeData> BuildCopyData(const PublishedPicture& picture, const CopyEntry& entry);
