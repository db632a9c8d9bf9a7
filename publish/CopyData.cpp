#include "publish/CopyData.h"

#include "publish/DragData.h"

#include <QMimeData>

QString BuildMarkdownImage(const PublishedPicture& picture) {
    return QStringLiteral("![](") + picture.url + u')';
}

std::unique_ptr<QMimeData> BuildCopyData(const PublishedPicture& picture, CopyCommand command) {
    auto data = std::make_unique<QMimeData>();
    switch (command) {
    case CopyCommand::Link:
        data->setText(picture.url);
        break;
    case CopyCommand::Html:
        data->setData(QString::fromLatin1(dragformat::Html), HtmlForX11(picture));
        data->setText(picture.url);
        break;
    case CopyCommand::Markdown:
        data->setText(BuildMarkdownImage(picture));
        break;
    }
    return data;
}
