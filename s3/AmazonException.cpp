#include "s3/AmazonException.h"

#include <QXmlStreamReader>

#include <algorithm>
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

// The codes with which S3 and the services like it say "not now": the throttling codes, and a
// request whose body came too slowly or that an earlier one still holds up. They are transient
// whatever the status that comes with them (RequestTimeout comes with 400); the statuses of HTTP are
// net/'s.
const char* const TransientCodes[] = {
    "SlowDown",
    "Throttling",
    "ThrottlingException",
    "ThrottledException",
    "RequestThrottled",
    "RequestThrottledException",
    "TooManyRequestsException",
    "ProvisionedThroughputExceededException",
    "RequestLimitExceeded",
    "BandwidthLimitExceeded",
    "LimitExceededException",
    "EC2ThrottledException",
    "RequestTimeout",
    "RequestTimeoutException",
    "PriorRequestNotComplete",
    "InternalError",
};

bool IsTransientCode(const QString& code) {
    return std::any_of(std::begin(TransientCodes), std::end(TransientCodes),
                       [&](const char* known) { return code == QLatin1String(known); });
}

// The endpoint to enter from a redirect's Endpoint: S3 names the bucket's own host there, the
// bucket in front of the endpoint, which the address puts back itself.
QString EndpointOf(const QString& named, const QString& bucket) {
    const QString prefix = bucket + QLatin1Char('.');
    return !bucket.isEmpty() && named.startsWith(prefix) ? named.mid(prefix.size()) : named;
}

// The Code of an error document: the root element Error, and a Code among its children.
std::optional<QString> ErrorCodeOf(const QByteArray& body) {
    QXmlStreamReader reader(body);
    if (!reader.readNextStartElement() || reader.name() != u"Error")
        return std::nullopt;
    while (reader.readNextStartElement()) {
        if (reader.name() == u"Code")
            return reader.readElementText();
        reader.skipCurrentElement();
    }
    return std::nullopt;
}

bool IsRedirect(std::int32_t status) {
    return status == 301 || status == 307;
}

} // namespace

bool IsErrorDocument(const QByteArray& body) {
    return ErrorCodeOf(body).has_value();
}

RetryPolicy WithServiceCodes(RetryPolicy policy) {
    policy.isTransientAnswer = [](const HttpResponse& response) {
        return IsTransientCode(ErrorCodeOf(response.body).value_or(QString()));
    };
    return policy;
}

AmazonException AmazonException::FromTransport(const TransportError& failure) {
    AmazonException converted(failure.message(), failure.systemText(), failure.fault());
    converted.m_attempts = failure.attempts();
    return converted;
}

AmazonException AmazonException::Refused(std::int32_t statusCode, const HttpHeaderList& headers,
                                         QString body) {
    AmazonException refused(std::move(body));
    refused.m_status_code = statusCode;
    refused.m_headers = headers;
    return refused;
}

AmazonException AmazonException::Refused(const HttpResponse& response) {
    AmazonException refused =
        Refused(response.statusCode, response.headers, QString::fromUtf8(response.body));
    refused.m_attempts = response.attempts;
    return refused;
}

QString AmazonException::GetElement(const QString& name) const {
    return ElementText(m_message, name).value_or(QString());
}

QString AmazonException::GetDisplayText() const {
    QString display;
    const QString endpoint = IsRedirect(m_status_code) ? GetElement(QStringLiteral("Endpoint")) : QString();
    // A redirect's own message only says that another endpoint must be used; an empty message would
    // only put an empty line above the code.
    if (!endpoint.isEmpty()) {
        display = QStringLiteral("The bucket is served at %1: enter that endpoint\r\n")
                      .arg(ShownPart(EndpointOf(endpoint, GetElement(QStringLiteral("Bucket")))));
    } else if (const auto message = ElementText(m_message, QStringLiteral("Message"));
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
    AddAttempts(error, failure.GetAttempts());
    return error;
}
