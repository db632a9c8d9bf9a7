#include "publish/DragData.h"

#include "publish/HtmlFormat.h"

#include <QMimeData>

std::optional<QByteArray> SingleByteBlock(const QString& text) {
    QByteArray bytes = text.toUtf8();
    if (bytes.size() != text.size())
        return std::nullopt;
    bytes.append('\0');
    return bytes;
}

QByteArray Utf16Block(const QString& text) {
    QByteArray bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        bytes.append(static_cast<char>(unit & 0xFF));
        bytes.append(static_cast<char>(unit >> 8));
    }
    bytes.append(2, '\0');
    return bytes;
}

namespace {

void offerSingleByte(QMimeData& data, const char* format, const QString& text) {
    if (const auto block = SingleByteBlock(text))
        data.setData(QString::fromLatin1(format), *block);
}

} // namespace

QByteArray HtmlForX11(const PublishedPicture& picture) {
    return BuildImgTag(picture).toUtf8();
}

std::unique_ptr<QMimeData> BuildDragData(const PublishedPicture& picture) {
    const QString& url = picture.url;
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(dragformat::Html), HtmlForX11(picture));
    offerSingleByte(*data, dragformat::HtmlFormat, BuildHtmlFormat(picture));
    offerSingleByte(*data, dragformat::Url, url);
    data->setData(QString::fromLatin1(dragformat::UrlWide), Utf16Block(url));
    data->setData(QString::fromLatin1(dragformat::PlainText), url.toUtf8());
    return data;
}
