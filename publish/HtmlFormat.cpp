#include "publish/HtmlFormat.h"

namespace {

QString tenDigits(qsizetype value) {
    return QStringLiteral("%1").arg(value, 10, 10, QChar(u'0'));
}

const QString EndHtmlMark = QStringLiteral("_End_HTML_");
const QString EndFragmentMark = QStringLiteral("_End_Frag_");

// The header comes first, so its placeholder is the first one; the snippet may hold the same text.
void fillPlaceholder(QString& doc, const QString& mark, qsizetype value) {
    doc.replace(doc.indexOf(mark), mark.size(), tenDigits(value));
}

} // namespace

QString BuildImgTag(const PublishedPicture& picture) {
    // Escaped, an address cannot close the attribute and start markup of its own.
    return QStringLiteral("<img src=\"%1\" alt=\"image\" width=\"%2\" height=\"%3\" border=\"0\"/>")
        .arg(picture.url.toHtmlEscaped(), QString::number(picture.size.width()),
             QString::number(picture.size.height())); // one pass: a "%2" in the URL stays
}

QString BuildHtmlFormat(const PublishedPicture& picture) {
    return BuildHtmlFormat(BuildImgTag(picture));
}

QString BuildHtmlFormat(const QString& fragment) {
    // The placeholders are as wide as the numbers that replace them, so no offset moves.
    QString doc = QStringLiteral("Version:0.9\r\n"
                                 "StartHTML:0000000105\r\n"
                                 "EndHTML:_End_HTML_\r\n"
                                 "StartFragment:0000000143\r\n"
                                 "EndFragment:_End_Frag_\r\n"
                                 "<html>\r\n"
                                 "<body>\r\n"
                                 "<!--StartFragment-->\r\n") +
                  fragment +
                  QStringLiteral("\r\n<!--EndFragment-->\r\n"
                                 "</body>\r\n"
                                 "</html>");
    fillPlaceholder(doc, EndHtmlMark, doc.size());
    fillPlaceholder(doc, EndFragmentMark, doc.lastIndexOf(QStringLiteral("\r\n<!--EndFragment-->")));
    return doc;
}
