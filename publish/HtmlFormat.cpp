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

QString BuildImgTag(const QString& url, int width, int height) {
    // Escaped, an address cannot close the attribute and start markup of its own.
    return QStringLiteral("<img src=\"%1\" alt=\"image\" width=\"%2\" height=\"%3\" border=\"0\"/>")
        .arg(url.toHtmlEscaped(), QString::number(width),
             QString::number(height)); // one pass: a "%2" in the URL stays
}

QString BuildHtmlFormat(const QString& imgTag) {
    // The placeholders are as wide as the numbers that replace them, so no offset moves.
    QString doc = QStringLiteral("Version:0.9\r\n"
                                 "StartHTML:0000000105\r\n"
                                 "EndHTML:_End_HTML_\r\n"
                                 "StartFragment:0000000143\r\n"
                                 "EndFragment:_End_Frag_\r\n"
                                 "<html>\r\n"
                                 "<body>\r\n"
                                 "<!--StartFragment-->\r\n") +
                  imgTag +
                  QStringLiteral("\r\n<!--EndFragment-->\r\n"
                                 "</body>\r\n"
                                 "</html>");
    fillPlaceholder(doc, EndHtmlMark, doc.size());
    fillPlaceholder(doc, EndFragmentMark, doc.lastIndexOf(QStringLiteral("\r\n<!--EndFragment-->")));
    return doc;
}
