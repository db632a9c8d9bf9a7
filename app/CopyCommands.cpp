#include "app/CopyCommands.h"

#include "resources/ResourceIds.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

constexpr CopyEntry Entries[] = {
    {res::IDS_COPY_LINK, CopyCommand::Link},
    {res::IDS_COPY_HTML, CopyCommand::Html},
    {res::IDS_COPY_MARKDOWN, CopyCommand::Markdown},
};

} // namespace

std::span<const CopyEntry> CopyEntries() {
    return Entries;
}

const CopyEntry* CopyEntryOf(int id) {
    for (const CopyEntry& entry : Entries)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

void CopyPicture(const PublishedPicture& picture, CopyCommand command) {
    QGuiApplication::clipboard()->setMimeData(BuildCopyData(picture, command).release());
}
