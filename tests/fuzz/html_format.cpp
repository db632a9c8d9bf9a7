// The img snippet, the "HTML Format" document around it and the drag-out data built from an
// uploaded picture's public address, which holds whatever the user's settings hold.
#include "publish/DragData.h"
#include "publish/HtmlFormat.h"

#include "tests/fuzz/FuzzCheck.h"

#include <QMimeData>
#include <QRegularExpression>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

namespace {

qsizetype headerNumber(const QString& doc, const QString& name) {
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^%1:(\\d{10})\r$").arg(name), QRegularExpression::MultilineOption)
            .match(doc);
    FUZZ_CHECK(match.hasMatch());
    return match.captured(1).toLongLong();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const int width = input.ConsumeIntegral<int>();
    const int height = input.ConsumeIntegral<int>();
    const QString url = QString::fromStdString(input.ConsumeRemainingBytesAsString());

    const PublishedPicture picture{url, QSize(width, height), OutputFormat::Png};
    const QString tag = BuildImgTag(picture);
    // Whatever the address holds stays inside its attribute: five attributes, ten quotes, and no
    // angle bracket but the element's own.
    FUZZ_CHECK(tag.count(u'"') == 10);
    FUZZ_CHECK(tag.lastIndexOf(u'<') == 0 && tag.indexOf(u'>') == tag.size() - 1);

    // The header's offsets point at the document's parts, and the fragment is the snippet unchanged.
    const QString doc = BuildHtmlFormat(picture);
    const qsizetype startHtml = headerNumber(doc, QStringLiteral("StartHTML"));
    const qsizetype startFragment = headerNumber(doc, QStringLiteral("StartFragment"));
    FUZZ_CHECK(doc.mid(startHtml).startsWith(QLatin1String("<html>")));
    FUZZ_CHECK(headerNumber(doc, QStringLiteral("EndHTML")) == doc.size());
    FUZZ_CHECK(doc.mid(startFragment, tag.size()) == tag);
    FUZZ_CHECK(headerNumber(doc, QStringLiteral("EndFragment")) == startFragment + tag.size());

    // The one-byte forms are offered together or not at all: they hold the same address. The
    // snippet for X11 is there whatever the address holds.
    const auto drag = BuildDragData(picture);
    const bool singleByte = drag->hasFormat(QLatin1String(dragformat::Url));
    FUZZ_CHECK(drag->data(QLatin1String(dragformat::Html)) == tag.toUtf8());
    FUZZ_CHECK(drag->hasFormat(QLatin1String(dragformat::HtmlFormat)) == singleByte);
    FUZZ_CHECK(drag->data(QLatin1String(dragformat::PlainText)) == url.toUtf8());
    return 0;
}
