#pragma once

#include "base/Error.h"
#include "net/HttpHeaderList.h"
#include "net/HttpResponse.h"
#include "net/Retry.h"
#include "net/TransportError.h"

#include <QString>

#include <cstdint>

// The one exception of the upload client, never thrown past s3/: its boundary turns it into a
// CError. Its message is a fixed failure text, or the body of a refused request: usually an S3 error
// document.
class AmazonException {
public:
    explicit AmazonException(QString message, QString systemText = {},
                             TransportFault fault = TransportFault::None)
        : m_message(std::move(message)), m_system_text(std::move(systemText)), m_fault(fault) {}

    // A failure of the HTTP transport, with its message, libcurl's text and the kind of fault.
    static AmazonException FromTransport(const TransportError& failure);
    // A request that the service refused: its status, its headers and its body.
    static AmazonException Refused(std::int32_t statusCode, const HttpHeaderList& headers, QString body);
    // The same of an answer, with the attempts that it took.
    static AmazonException Refused(const HttpResponse& response);

    const QString& GetMessage() const { return m_message; }
    // The transport's own account of a failure (libcurl's error text); empty for answers of the
    // service and for failures that have none.
    const QString& GetSystemText() const { return m_system_text; }

    // The error document's Message text, one sentence a line, then its Code in brackets; a message
    // without those elements is shown as it is. A redirect names the endpoint that serves the bucket
    // in place of the Message.
    QString GetDisplayText() const;

    TransportFault GetTransportFault() const { return m_fault; }
    // The HTTP status of a refused request; 0 for every other failure.
    std::int32_t GetStatusCode() const { return m_status_code; }
    const HttpHeaderList& GetHeaders() const { return m_headers; }
    // How many times the request was sent before it failed this way.
    int GetAttempts() const { return m_attempts; }
    // An element of the error document, exactly as it stands; empty when it has none.
    QString GetElement(const QString& name) const;

private:
    QString m_message;
    QString m_system_text;
    TransportFault m_fault = TransportFault::None;
    std::int32_t m_status_code = 0;
    HttpHeaderList m_headers;
    int m_attempts = 1;
};

// Whether a body is an S3 error document: an Error element with a Code in it. S3 sends one with a
// status of 200 too, where a request failed after the status went out.
bool IsErrorDocument(const QByteArray& body);

// The retry policy with what S3 says of an answer: its error codes for throttling and for a request
// that took too long, whatever the status that comes with them.
RetryPolicy WithServiceCodes(RetryPolicy policy);

// Runs a call into the HTTP transport; its failure goes on as the AmazonException that s3/'s own
// requests catch.
template <typename Call> auto OverTransport(Call&& call) -> decltype(call()) {
    try {
        return call();
    } catch (const TransportError& failure) {
        throw AmazonException::FromTransport(failure);
    }
}

// The failure as the user reads it: the transport's own text when there is one, under the service's
// answer or the fixed failure text.
CError ErrorOf(const AmazonException& failure);
