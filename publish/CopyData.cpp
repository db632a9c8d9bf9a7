#include "publish/CopyData.h"

#include "publish/DragData.h"

#include <QMimeData>

namespace {

QByteArray urlText(const PublishedPicture& picture) {
    return picture.url.toUtf8();
}

// The Markdown image that shows the picture: "![](URL)".
QByteArray markdownText(const PublishedPicture& picture) {
    return QByteArrayLiteral("![](") + picture.url.toUtf8() + ')';
}

constexpr const char* PlainText = dragformat::PlainText;

constexpr CopyEntry Entries[] = {
    {"Copy link", "url", {{{PlainText, urlText}}}},
    // The URL beside the markup, for programs that take no markup.
    {"Copy HTML", "html", {{{dragformat::Html, HtmlForX11}, {PlainText, urlText}}}},
    {"Copy Markdown", "markdown", {{{PlainText, markdownText}}}},
};

} // namespace

std::span<const CopyEntry> CopyEntries() {
    return Entries;
}

const CopyEntry& LinkCopyEntry() {
    return Entries[0];
}

const CopyEntry* CopyEntryNamed(const QString& name) {
    for (const CopyEntry& entry : Entries)
        if (name == QLatin1String(entry.name))
            return &entry;
    return nullptr;
}

QByteArray PrintedCopyText(const PublishedPicture& picture, const CopyEntry& entry) {
    return entry.types.front().bytes(picture);
}

std::unique_ptr<QMimeData> BuildCopyData(const PublishedPicture& picture, const CopyEntry& entry) {
    auto data = std::make_unique<QMimeData>();
    for (const CopyType& type : entry.types)
        if (type.mime)
            data->setData(QString::fromLatin1(type.mime), type.bytes(picture));
    return data;
}
