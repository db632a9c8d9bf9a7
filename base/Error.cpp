#include "base/Error.h"

#include <cerrno>
#include <cstring>

namespace {

QString trimLineBreaks(QString text) {
    auto isBreak = [](QChar c) { return c == u'\r' || c == u'\n'; };
    qsizetype start = 0;
    while (start < text.size() && isBreak(text.at(start)))
        ++start;
    qsizetype end = text.size();
    while (end > start && isBreak(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

void CError::AddText(const QString& text) {
    const QString line = trimLineBreaks(text);
    if (m_message.isEmpty()) {
        m_message = line;
        return;
    }
    QString tail = QStringLiteral("\r\n") + m_message;
    tail.replace(QStringLiteral("\n"), QStringLiteral("\n\t"));
    m_message = line + tail;
}

CError NamedFailure(const QString& name, const CError& error) {
    return ErrorWithText(name + QStringLiteral(": ") + error.GetText());
}

QString SystemErrorText(int code) {
    // glibc names every code it knows; for any other code its text is only a made-up placeholder.
    if (strerrorname_np(code) == nullptr)
        return {};
    char buffer[256];
    return QString::fromLocal8Bit(strerror_r(code, buffer, sizeof buffer));
}

void CError::AddSystemError(unsigned code) {
    const int lastError = errno;
    const bool useLastError = code == 0;
    if (!useLastError && ((code >> 16) & 0x1FFF) == 8)
        code &= 0xFFFF;
    const int lookup = useLastError ? lastError : static_cast<int>(code);
    const QString text = SystemErrorText(lookup);
    if (text.isNull()) {
        AddText(useLastError ? FormatText("Unknown error.\r\n[%u]", static_cast<unsigned>(lastError))
                             : FormatText("Unknown error.\r\n[%#x]", code));
        return;
    }
    AddSystemText(text);
}

void CError::AddSystemText(const QString& text) {
    QString cleaned = text;
    cleaned.remove(u'\r');
    cleaned.remove(u'\n');
    cleaned = cleaned.trimmed();
    AddText(cleaned.isEmpty() ? QStringLiteral("Unknown error.") : cleaned);
}
