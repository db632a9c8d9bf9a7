#pragma once

#include <QString>
#include <QStringView>

#include <vector>

struct HttpHeader {
    QString name;
    QString value;

    bool operator==(const HttpHeader&) const = default;
};

// Header pairs in the order they were added; names may repeat.
class HttpHeaderList {
public:
    void Add(const QString& name, const QString& value);
    // Removes every pair of that name; names compare without regard to case, as HTTP's do.
    void Remove(const QString& name);

    qsizetype Count() const { return static_cast<qsizetype>(m_headers.size()); }
    const HttpHeader& At(qsizetype index) const { return m_headers.at(static_cast<size_t>(index)); }

    // One "name: value" line per pair, each ending with a line feed.
    QString FormatHeaders() const;

    // Pairs from a raw response header block: one per line that holds a colon, split at the first
    // colon and trimmed; the status line and blank lines are skipped.
    static HttpHeaderList ParseRawHeaders(QStringView raw);

    bool operator==(const HttpHeaderList&) const = default;

private:
    std::vector<HttpHeader> m_headers;
};
