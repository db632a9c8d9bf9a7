#include "image/SelfContainedSvg.h"

#include "image/Decoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

bool isAddress(const QXmlStreamAttribute& attribute) {
    return attribute.name() == u"href";
}

// A base64 data address of a PNG, JPEG or GIF picture that the decoder reads. Qt SVG decodes the text
// after the last "base64," leniently, skipping what is not base64; with strict base64 after the only
// comma, that is exactly the picture checked here. Nothing else may reach it: an embedded SVG document
// it draws with addresses of its own, and a bitmap with the pixels its reader never wrote.
bool isEmbeddedPicture(QStringView value) {
    if (!value.startsWith(u"data:"))
        return false;
    const qsizetype comma = value.indexOf(u',');
    if (comma < 0 || !value.first(comma).endsWith(u";base64"))
        return false;
    QByteArray text;
    for (const QChar c : value.sliced(comma + 1))
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            text.append(c.unicode() < 0x80 ? char(c.unicode()) : '?');
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    QBuffer buffer;
    buffer.setData(*decoded);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (format != "png" && format != "jpeg" && format != "gif")
        return false;
    return !DecodeImageBytes(*decoded).image.isNull();
}

// Whether Qt SVG may have the address: one into the document, or on <image> an embedded picture.
bool keepsAddress(QStringView element, QStringView value) {
    if (element == u"image")
        return isEmbeddedPicture(value);
    return value.startsWith(u'#');
}

} // namespace

QByteArray SelfContainedSvg(const QByteArray& svg) {
    QXmlStreamReader reader(svg);
    // As Qt SVG reads: prefixes are part of the names, and a prefix without a declaration is no error.
    reader.setNamespaceProcessing(false);
    QByteArray rewritten;
    QXmlStreamWriter writer(&rewritten);
    writer.writeStartDocument();
    bool changed = false;
    int depth = 0;
    bool rootEnded = false;
    // Qt SVG stops at the end of the root element; what follows only counts when it is an instruction.
    while (!reader.atEnd() && !reader.hasError()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (rootEnded)
                break;
            ++depth;
            writer.writeStartElement(reader.qualifiedName().toString());
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                if (isAddress(attribute) && !keepsAddress(reader.name(), attribute.value())) {
                    changed = true;
                    continue;
                }
                writer.writeAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (rootEnded)
                break;
            writer.writeEndElement();
            rootEnded = --depth == 0;
            break;
        case QXmlStreamReader::Characters:
            if (rootEnded || depth == 0)
                break;
            if (reader.isCDATA())
                writer.writeCDATA(reader.text().toString());
            else
                writer.writeCharacters(reader.text().toString());
            break;
        case QXmlStreamReader::Comment:
            if (!rootEnded)
                writer.writeComment(reader.text().toString());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            changed = true;
            break;
        case QXmlStreamReader::EntityReference:
            // An entity the reader could not resolve (an external one): Qt SVG leaves it out as well.
            changed = true;
            break;
        default: // the document type is resolved into what follows it
            break;
        }
    }
    if (!rootEnded)
        return {};
    if (!changed)
        return svg;
    writer.writeEndDocument();
    return rewritten;
}
