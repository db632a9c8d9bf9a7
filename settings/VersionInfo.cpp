#include "settings/VersionInfo.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>

double LeadingDecimal(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
}

namespace {

void stripLeadingLineBreaks(QString& text) {
    qsizetype n = 0;
    while (n < text.size() && (text.at(n) == u'\r' || text.at(n) == u'\n'))
        ++n;
    text.remove(0, n);
}

} // namespace

double ParseVersionInfo(const QString& text, Settings& settings) {
    static const std::array<QString, 5> tags = {
        QStringLiteral("[CurrentVersion]"), QStringLiteral("[HomepageURL]"), QStringLiteral("[DownloadURL]"),
        QStringLiteral("[HelpURL]"), QStringLiteral("[Message]")};
    QString* const addresses[] = {&settings.m_home_url, &settings.m_download_url, &settings.m_help_url};
    constexpr int messageSection = 4;

    double announced = 0;
    QString rest = text;
    for (int section = 0; section < static_cast<int>(tags.size()) && !rest.isEmpty(); ++section) {
        const qsizetype tag = rest.indexOf(tags[section]);
        if (tag < 0)
            break;
        qsizetype start = tag + tags[section].size();
        qsizetype end = rest.size();
        if (section != messageSection) {
            // A file written with line feeds alone ends its lines there.
            static const QRegularExpression lineEnd(QStringLiteral("[\r\n]"));
            end = rest.indexOf(lineEnd, start);
            if (end < 0)
                end = start = 0; // no line end: an empty value, and nothing consumed
        }
        const QString value = rest.mid(start, end - start).trimmed();
        if (section == 0)
            announced = LeadingDecimal(value);
        else if (section == messageSection)
            settings.m_message = value;
        else
            *addresses[section - 1] = NormalizeAddress(value);
        rest.remove(0, end);
        stripLeadingLineBreaks(rest);
    }
    return announced;
}

namespace {

QStringList splitLines(const QString& text) {
    QStringList lines;
    QString current;
    for (const QChar c : text) {
        if (c == u'\r') {
            lines.append(current);
            current.clear();
        } else if (c != u'\n') {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

// The last space at a position from 1 to width, or -1 when there is none.
qsizetype findBreak(const QString& line, int width) {
    qsizetype found = -1;
    for (qsizetype pos = line.indexOf(u' '); pos >= 0 && pos <= width; pos = line.indexOf(u' ', pos + 1)) {
        if (pos == 0)
            return -1;
        found = pos;
    }
    return found;
}

} // namespace

QString WrapText(const QString& text, int width) {
    QString output;
    for (QString line : splitLines(text)) {
        while (line.size() > width) {
            const qsizetype pos = findBreak(line, width);
            if (pos < 0)
                break;
            output += line.left(pos) + QStringLiteral("\r\n");
            line.remove(0, pos + 1);
        }
        output += line + QStringLiteral("\r\n");
    }
    return output;
}
