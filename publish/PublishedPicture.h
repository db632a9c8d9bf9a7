#pragma once

#include "base/OutputFormat.h"

#include <QSize>
#include <QString>

// A picture on the server: the address where everyone can read it, its size on the page in pixels and
// the format it was converted to. Every text handed out for it is rendered from this value: the img
// snippet and the HTML Format document (publish/HtmlFormat.h), the drag data (publish/DragData.h), and
// what the copy commands put on the clipboard (publish/CopyData.h).
struct PublishedPicture {
    QString url;
    QSize size;
    OutputFormat format = OutputFormat::Png;

    bool operator==(const PublishedPicture&) const = default;
};
