#include "s3/AmazonException.h"

#include <optional>

namespace {

// The text between the first opening tag and the first closing tag after it, exactly as it
// stands; no value when either is missing. Literal and case-sensitive, like the service's own
// documents.
std::optional<QString> ElementText(const QString& document, const QString& name) {
    const QString open = QLatin1Char('<') + name + QLatin1Char('>');
    const QString close = QLatin1String("</") + name + QLatin1Char('>');
    const qsizetype start = document.indexOf(open);
    if (start < 0)
        return std::nullopt;
    const qsizetype textStart = start + open.size();
    const qsizetype end = document.indexOf(close, textStart);
    if (end < 0)
        return std::nullopt;
    return document.mid(textStart, end - textStart);
}

// A message box grows with its text: a megabyte of answer froze the window and filled far more
// than a screen. The start of the text says what went wrong; its length says the rest.
QString ShownPart(const QString& text) {
    constexpr qsizetype Shown = 2000;
    if (text.size() <= Shown)
        return text;
    return text.left(Shown) + QStringLiteral("\r\n[%1 more characters not shown; %2 in all]")
                                  .arg(text.size() - Shown)
                                  .arg(text.size());
}

} // namespace

AmazonException AmazonException::FromTransport(const TransportError& failure) {
    return AmazonException(failure.message(), failure.systemText(), failure.fault());
}

AmazonException AmazonException::Refused(std::int32_t statusCode, const HttpHeaderList& headers,
                                         QString body) {
    AmazonException refused(std::move(body));
    refused.m_status_code = statusCode;
    refused.m_headers = headers;
    return refused;
}

QString AmazonException::GetElement(const QString& name) const {
    return ElementText(m_message, name).value_or(QString());
}

QString AmazonException::GetDisplayText() const {
    QString display;
    // An empty message would only put an empty line above the code.
    if (const auto message = ElementText(m_message, QStringLiteral("Message"));
        message && !message->isEmpty()) {
        QString piece = ShownPart(*message);
        piece.replace(QLatin1String(". "), QLatin1String(".\r\n"));
        display = piece + QLatin1String("\r\n");
    }
    if (const auto code = ElementText(m_message, QStringLiteral("Code")))
        display += QLatin1Char('[') + *code + QLatin1Char(']');
    if (display.isEmpty())
        display = ShownPart(m_message);
    return display;
}

CError ErrorOf(const AmazonException& failure) {
    CError error;
    error.SetError();
    // An answer of the service has no text of the transport.
    if (!failure.GetSystemText().isEmpty())
        error.AddSystemText(failure.GetSystemText());
    error.AddFormat("%s", failure.GetDisplayText());
    return error;
}
