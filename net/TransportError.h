#pragma once

#include <QString>

#include <utility>

// How a request failed below HTTP, told apart for a diagnosis.
enum class TransportFault {
    None,               // the server answered, or the failure is not the network's
    Tls,                // the secure connection could not be made or its peer not verified, for
                        // a reason of its own
    UnknownIssuer,      // the peer's certificate is signed by an authority that is not trusted here
    NameMismatch,       // the peer's certificate does not name the host that was asked for
    CertificateExpired, // the peer's certificate has expired, or is not valid yet
    NotTls,             // the peer answered the handshake with something other than TLS
    NotHttp,            // the peer closed without an answer, or answered with something other than HTTP
    Unreachable,        // the host name is not known, or nothing accepts the connection
    Timeout,            // no connection in time, or no progress for too long
    Other,
};

// Whether the secure connection failed, whatever the reason.
constexpr bool IsTlsFault(TransportFault fault) {
    return fault == TransportFault::Tls || fault == TransportFault::UnknownIssuer ||
           fault == TransportFault::NameMismatch || fault == TransportFault::CertificateExpired ||
           fault == TransportFault::NotTls;
}

// The one exception of the HTTP transport. Its message is a fixed text for the step that failed;
// its callers turn it into their own failure at their boundary.
class TransportError {
public:
    explicit TransportError(QString message, QString systemText = {}, QString detail = {},
                            TransportFault fault = TransportFault::None, int code = 0)
        : m_message(std::move(message)), m_system_text(std::move(systemText)), m_detail(std::move(detail)),
          m_fault(fault), m_code(code) {}

    // The failure of a transfer that a CancellationToken stopped.
    static TransportError Cancelled() { return TransportError(QStringLiteral("Upload cancelled")); }

    const QString& message() const { return m_message; }
    // What every caller shows of a failure that libcurl reported, on one line: libcurl's text for
    // the kind of failure ("Couldn't connect to server"), then its account of this very failure,
    // then what to change where the cause has a remedy of its own. Empty for failures that are not
    // libcurl's and for the transport's own limits.
    const QString& systemText() const { return m_system_text; }
    // libcurl's account of this very failure alone, naming the host, port or time; empty when it
    // gave none.
    const QString& detail() const { return m_detail; }
    TransportFault fault() const { return m_fault; }
    // libcurl's code for the failure; 0 for failures that are not libcurl's, the transport's own
    // limits among them.
    int code() const { return m_code; }
    // How many times the request was sent before it failed this way.
    int attempts() const { return m_attempts; }
    void SetAttempts(int attempts) { m_attempts = attempts; }

private:
    QString m_message;
    QString m_system_text;
    QString m_detail;
    TransportFault m_fault = TransportFault::None;
    int m_code = 0;
    int m_attempts = 1;
};
