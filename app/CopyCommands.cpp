#include "app/CopyCommands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

void CopyPicture(const PublishedPicture& picture, const CopyEntry& entry) {
    QGuiApplication::clipboard()->setMimeData(BuildCopyData(picture, entry).release());
}
