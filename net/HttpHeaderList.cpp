#include "net/HttpHeaderList.h"

#include <QRegularExpression>

void HttpHeaderList::Add(const QString& name, const QString& value) {
    m_headers.push_back({name, value});
}

void HttpHeaderList::Remove(qsizetype index) {
    m_headers.erase(m_headers.begin() + index);
}

QString HttpHeaderList::FormatHeaders() const {
    QString block;
    for (const HttpHeader& header : m_headers)
        block += header.name + QStringLiteral(": ") + header.value + QLatin1Char('\n');
    return block;
}

HttpHeaderList HttpHeaderList::ParseRawHeaders(QStringView raw) {
    HttpHeaderList headers;
    for (const QStringView line :
         raw.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        headers.Add(line.left(colon).trimmed().toString(), line.mid(colon + 1).trimmed().toString());
    }
    return headers;
}
