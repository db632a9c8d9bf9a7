#pragma once

#include "publish/PublishedPicture.h"

#include <QString>

#include <memory>

class QMimeData;

// What the user can copy of an uploaded picture; only ever on the user's command.
enum class CopyCommand {
    Link,     // the URL as text
    Html,     // the img snippet as text/html, the URL as text for programs that take no markup
    Markdown, // ![](URL) as text
};

// The Markdown image that shows the picture: "![](URL)".
QString BuildMarkdownImage(const PublishedPicture& picture);

// The clipboard data of a copy command.
std::unique_ptr<QMimeData> BuildCopyData(const PublishedPicture& picture, CopyCommand command);
