#pragma once

#include "base/CancellationToken.h"
#include "net/HttpHeaderList.h"
#include "net/HttpResponse.h"
#include "net/Retry.h"
#include "net/TransportError.h"
#include "net/UploadProgress.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

class UploadBody;
struct Curl_URL;
struct curl_slist;

// Bounds that keep a silent or hostile server from holding a transfer or its memory.
struct TransferLimits {
    std::chrono::milliseconds connectTimeout{30'000};
    // No byte moved in either direction for this long ends the transfer.
    std::chrono::milliseconds stallTimeout{60'000};
    qsizetype responseBodyCap = 1024 * 1024;
    // A server that sends a byte now and then never stalls, so the whole transfer also has a
    // deadline: this long, and one second more for every `slowestRate` bytes of the body.
    std::chrono::milliseconds deadlineBase{120'000};
    std::int64_t slowestRate = 16 * 1024;
};

// One HTTP request to a server over libcurl's easy interface, synchronous on the calling thread: a
// PUT unless another method is set. Every send opens a fresh handle. The server may carry a port
// ("host:port"); 80 otherwise, 443 over HTTPS. The environment's proxy settings apply. A send is
// tried again as its retry policy says, the body from its first byte. Every failure throws
// TransportError.
class HttpRequest {
public:
    HttpRequest(const QString& server, const QString& objectPath);
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    void SetCallback(UploadProgressCallback callback) { m_callback = std::move(callback); }
    void SetCancellationToken(const CancellationToken& token) { m_cancel = token; }
    void SetLimits(const TransferLimits& limits) { m_limits = limits; }
    void SetRetryPolicy(const RetryPolicy& policy) { m_retries = policy; }
    // The User-Agent header's value; "HttpSendRequestEx" unless set.
    void SetUserAgent(const QByteArray& agent) { m_user_agent = agent; }
    // "PUT", "GET" or "DELETE".
    void SetMethod(const QByteArray& method) { m_method = method; }
    // HTTPS verifies the peer against the system's CA store, or against the files that
    // SSL_CERT_FILE and SSL_CERT_DIR name when they are set.
    void SetHttps(bool https) { m_https = https; }
    // The object path is already percent-encoded and goes on the wire exactly as it is; otherwise
    // libcurl encodes what a path may not hold.
    void SetPathEncoded(bool encoded) { m_path_encoded = encoded; }

    // A new handle aimed at the server and the object path; an earlier one is closed first.
    void Open();
    // The request without a body: a PUT with an empty one, a GET or a DELETE.
    HttpResponse SendHeaders(const HttpHeaderList& headers);
    // A PUT with the file as its body; an empty file goes without a body.
    HttpResponse SendFile(const QString& filePath, const HttpHeaderList& headers);
    // One attempt of each, whatever the retry policy.
    HttpResponse SendHeadersOnce(const HttpHeaderList& headers);
    HttpResponse SendFileOnce(const QString& filePath, const HttpHeaderList& headers);
    // The PUT with the file's bytes. The answer is taken in as it comes and read by ReadResponse.
    void StreamFile(const QString& filePath, const HttpHeaderList& headers);
    // The answer to the request just sent.
    HttpResponse ReadResponse();
    HttpResponse QueryResponse(const QByteArray& body);

private:
    struct SessionDeleter {
        void operator()(void* session) const;
    };
    struct UrlDeleter {
        void operator()(Curl_URL* url) const;
    };
    struct HeaderListDeleter {
        void operator()(curl_slist* list) const;
    };
    struct Callbacks;

    // What has come back on the current request.
    struct Received {
        QByteArray headerBlock;
        bool headersComplete = false;
        QByteArray body;
        bool bodyCapped = false; // the body went beyond the cap and was cut there
    };

    // Runs the request on the open handle; whether curl completed it. The failures that any phase
    // shares (cancel, stall, connect timeout, a throwing progress callback) are thrown here.
    bool Perform(const HttpHeaderList& headers, UploadBody* body, std::uint64_t size);
    // Whether the answer's body ended before the length that its headers announced.
    bool AnswerCutShort() const;
    void Close();
    bool SetPath(Curl_URL* url, const QByteArray& path) const;
    // The status of the answer to the last transfer; 0 when none came.
    long ResponseStatus() const;
    // Sets the method on the curl handle.
    bool SetMethodOn(void* session) const;
    void NoteActivity();
    // The one text of how the last transfer failed, as TransportError::systemText() describes it;
    // empty when it ended well.
    QString TransportText() const;
    // libcurl's account of how the last transfer ended; empty when it gave none.
    QString TransportDetail() const;
    // The failure of the last transfer, with libcurl's texts and the kind of fault.
    TransportError TransportFailure(const char* text) const;
    // Whether the last transfer got as far as a connection to the server (or its proxy).
    bool Connected() const;

    UploadProgressCallback m_callback;
    std::unique_ptr<void, SessionDeleter> m_session;    // the curl easy handle
    std::unique_ptr<Curl_URL, UrlDeleter> m_connection; // server, port and object path
    std::unique_ptr<curl_slist, HeaderListDeleter> m_request_headers;
    QString m_server;
    QString m_object_path;
    QByteArray m_method = QByteArrayLiteral("PUT");
    QByteArray m_user_agent = QByteArrayLiteral("HttpSendRequestEx");
    bool m_https = false;
    bool m_path_encoded = false;

    CancellationToken m_cancel;
    TransferLimits m_limits;
    RetryPolicy m_retries;
    Received m_received;
    int m_last_result = 0;                // the CURLcode of the last transfer
    std::array<char, 256> m_error_text{}; // libcurl's error buffer, CURL_ERROR_SIZE long
    UploadBody* m_body = nullptr;
    std::exception_ptr m_callback_failure;
    bool m_cancelled = false;
    bool m_stalled = false;
    int64_t m_last_uploaded = 0;
    int64_t m_last_downloaded = 0;
    std::chrono::steady_clock::time_point m_last_activity;
};

// A GET of an http or https address without credentials; the answer whatever its status, after
// the retries of the policy. Throws TransportError when the text is no such address or no answer
// comes.
HttpResponse FetchUrl(const QString& url, const TransferLimits& limits, const CancellationToken& cancel,
                      const QByteArray& userAgent = {}, const RetryPolicy& retries = {});
