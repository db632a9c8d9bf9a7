#pragma once

#include <QString>

#include <utility>

// How a request failed below HTTP, told apart for a diagnosis.
enum class TransportFault {
    None,        // the server answered, or the failure is not the network's
    Tls,         // the secure connection could not be made or its peer not verified
    Unreachable, // the host name is not known, or nothing accepts the connection
    Timeout,     // no connection in time, or no progress for too long
    Other,
};

// The one exception of the HTTP transport. Its message is a fixed text for the step that failed;
// its callers turn it into their own failure at their boundary.
class TransportError {
public:
    explicit TransportError(QString message, QString systemText = {}, QString detail = {},
                            TransportFault fault = TransportFault::None)
        : m_message(std::move(message)), m_system_text(std::move(systemText)), m_detail(std::move(detail)),
          m_fault(fault) {}

    const QString& message() const { return m_message; }
    // libcurl's text for the kind of failure ("Couldn't connect to server"); empty for failures
    // that are not libcurl's and for the transport's own limits.
    const QString& systemText() const { return m_system_text; }
    // libcurl's account of this very failure, naming the host, port or time; empty when it gave none.
    const QString& detail() const { return m_detail; }
    TransportFault fault() const { return m_fault; }

private:
    QString m_message;
    QString m_system_text;
    QString m_detail;
    TransportFault m_fault = TransportFault::None;
};
