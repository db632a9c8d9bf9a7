#include "net/HttpHeaderList.h"

#include <QRegularExpression>

#include <vector>

void HttpHeaderList::Add(const QString& name, const QString& value) {
    m_headers.push_back({name, value});
}

void HttpHeaderList::Remove(const QString& name) {
    std::erase_if(m_headers, [&name](const HttpHeader& header) {
        return header.name.compare(name, Qt::CaseInsensitive) == 0;
    });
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
