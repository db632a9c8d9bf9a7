#include "net/HttpRequest.h"

#include "net/UploadBody.h"

#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>

namespace {

static_assert(CURL_ERROR_SIZE <= 256, "the request keeps libcurl's error text in 256 bytes");

TransportError Failure(const char* text) {
    return TransportError(QString::fromLatin1(text));
}

bool Ok(CURLcode code) {
    return code == CURLE_OK;
}

void EnsureCurlInitialized() {
    // Set up once, before the first handle, by whichever thread comes first.
    static const bool initialized = Ok(curl_global_init(CURL_GLOBAL_DEFAULT));
    if (!initialized)
        throw Failure("Unable to initiate session");
}

// Scheme, host and port of a "host" or "host:port" server setting; a colon inside an IPv6 literal
// does not start a port.
bool AimAtServer(Curl_URL* url, const QString& server, bool https) {
    const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
    const bool hasPort = colon > 0 && colon > server.lastIndexOf(QLatin1Char(']'));
    const QByteArray host = (hasPort ? server.left(colon) : server).toUtf8();
    const QByteArray defaultPort = https ? QByteArrayLiteral("443") : QByteArrayLiteral("80");
    const QByteArray port = hasPort ? server.mid(colon + 1).toUtf8() : defaultPort;
    return curl_url_set(url, CURLUPART_SCHEME, https ? "https" : "http", 0) == CURLUE_OK &&
           curl_url_set(url, CURLUPART_HOST, host.constData(), 0) == CURLUE_OK &&
           curl_url_set(url, CURLUPART_PORT, port.constData(), 0) == CURLUE_OK;
}

// The certificates to trust, where the OpenSSL variables name them; libcurl's built-in bundle path
// would otherwise take precedence over them.
bool TrustConfiguredCertificates(CURL* session) {
    const char* file = std::getenv("SSL_CERT_FILE");
    const char* dir = std::getenv("SSL_CERT_DIR");
    return (!file || !*file || Ok(curl_easy_setopt(session, CURLOPT_CAINFO, file))) &&
           (!dir || !*dir || Ok(curl_easy_setopt(session, CURLOPT_CAPATH, dir)));
}

bool HasHeader(const QByteArrayList& lines, QByteArrayView name) {
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.first(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool IsSuccess(long status) {
    return status >= 200 && status <= 299;
}

bool HoldsControlCharacters(const HttpHeaderList& headers) {
    const auto isControl = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; };
    for (qsizetype i = 0; i < headers.Count(); ++i) {
        const HttpHeader& header = headers.At(i);
        if (std::any_of(header.name.begin(), header.name.end(), isControl) ||
            std::any_of(header.value.begin(), header.value.end(), isControl))
            return true;
    }
    return false;
}

// The kind of failure that the code alone tells.
TransportFault KindOf(CURLcode code) {
    switch (code) {
    case CURLE_OK:
        return TransportFault::None;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_USE_SSL_FAILED:
        return TransportFault::Tls;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return TransportFault::Unreachable;
    case CURLE_OPERATION_TIMEDOUT:
        return TransportFault::Timeout;
    // A TLS port closes on a plain request, or answers it with a TLS alert.
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
        return TransportFault::NotHttp;
    default:
        return TransportFault::Other;
    }
}

// The causes that only libcurl's error buffer names, with what to change for them: the words that
// libcurl or OpenSSL put there, in the spellings of the versions in use.
struct KnownCause {
    TransportFault fault;
    std::array<const char*, 3> markers;
    // Null where only the caller knows what to change.
    const char* advice;
};

const KnownCause KnownCauses[] = {
    {TransportFault::UnknownIssuer,
     {"unable to get local issuer certificate", "self-signed certificate", "self signed certificate"},
     "The authority that signed the server's certificate is not trusted here: name its certificate "
     "file in SSL_CERT_FILE, or add it to the system's CA store."},
    {TransportFault::NameMismatch,
     {"no alternative certificate subject name matches", "does not match target host name", nullptr},
     "The server's certificate is made out for another name: enter the host name that the certificate "
     "names in the endpoint, not an IP address or another name of the server."},
    {TransportFault::CertificateExpired,
     {"certificate has expired", "certificate is not yet valid", nullptr},
     "The server's certificate is out of date: the server needs a valid certificate (check also this "
     "computer's date)."},
    {TransportFault::NotTls, {"wrong version number", nullptr, nullptr}, nullptr},
    {TransportFault::NotHttp, {"Received HTTP/0.9", nullptr, nullptr}, nullptr},
};

// The cause that the account names, for a failure whose code leaves the cause open.
const KnownCause* CauseOf(CURLcode code, QByteArrayView account) {
    const TransportFault kind = KindOf(code);
    if (kind == TransportFault::Unreachable || kind == TransportFault::Timeout ||
        kind == TransportFault::None)
        return nullptr;
    for (const KnownCause& cause : KnownCauses) {
        for (const char* marker : cause.markers) {
            if (marker && account.contains(QByteArrayView(marker)))
                return &cause;
        }
    }
    return nullptr;
}

TransportFault FaultOf(CURLcode code, QByteArrayView account) {
    const KnownCause* cause = CauseOf(code, account);
    return cause ? cause->fault : KindOf(code);
}

// libcurl's account without the kind of failure that it often ends with, which goes first anyway.
QString AccountBeside(const QString& category, QString account) {
    if (account == category)
        return {};
    const QString tail = QStringLiteral(": ") + category;
    if (account.endsWith(tail))
        account.chop(tail.size());
    return account;
}

// The request's header lines for curl: the caller's lines in their order, then the agent. curl adds
// nothing of its own but the content length: a leading empty Host entry stops it from moving the
// caller's Host line to the front, and empty Accept and Expect entries drop those headers unless
// the caller sends them.
curl_slist* BuildHeaderList(const QString& headerBlock, const QByteArray& agent) {
    QByteArrayList given;
    for (const QString& line : headerBlock.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        given.append(line.toUtf8());
    QByteArrayList lines;
    if (HasHeader(given, "Host"))
        lines.append(QByteArrayLiteral("Host:"));
    lines.append(given);
    lines.append({"User-Agent: " + agent, QByteArrayLiteral("Accept:")});
    if (!HasHeader(given, "Expect"))
        lines.append(QByteArrayLiteral("Expect:"));

    curl_slist* list = nullptr;
    for (const QByteArray& line : lines) {
        curl_slist* longer = curl_slist_append(list, line.constData());
        if (!longer) {
            curl_slist_free_all(list);
            return nullptr;
        }
        list = longer;
    }
    return list;
}

} // namespace

// curl calls back through plain functions; each turns `self` back into the request. No exception
// may cross curl's frames, so a throwing progress callback is kept and rethrown after the transfer.
struct HttpRequest::Callbacks {
    static size_t Read(char* buffer, size_t size, size_t count, void* self) {
        auto& request = *static_cast<HttpRequest*>(self);
        if (request.m_cancel.IsCancelled()) {
            request.m_cancelled = true;
            return CURL_READFUNC_ABORT;
        }
        if (!request.m_body)
            return 0;
        try {
            const std::optional<size_t> handed = request.m_body->Fill(buffer, size * count);
            return handed ? *handed : CURL_READFUNC_ABORT;
        } catch (...) {
            request.m_callback_failure = std::current_exception();
            return CURL_READFUNC_ABORT;
        }
    }

    static size_t Header(char* data, size_t size, size_t count, void* self) {
        auto& request = *static_cast<HttpRequest*>(self);
        const QByteArrayView line(data, static_cast<qsizetype>(size * count));
        request.NoteActivity();
        // Every status line starts a new block: interim 1xx answers are forgotten.
        if (line.startsWith("HTTP/")) {
            request.m_received.headerBlock.clear();
            request.m_received.headersComplete = false;
        }
        request.m_received.headerBlock.append(line);
        if (line == "\r\n" || line == "\n") {
            long status = 0;
            curl_easy_getinfo(request.m_session.get(), CURLINFO_RESPONSE_CODE, &status);
            request.m_received.headersComplete = status >= 200;
        }
        return size * count;
    }

    static size_t Write(char* data, size_t size, size_t count, void* self) {
        auto& request = *static_cast<HttpRequest*>(self);
        QByteArray& body = request.m_received.body;
        const size_t length = size * count;
        const size_t room = static_cast<size_t>(request.m_limits.responseBodyCap - body.size());
        request.NoteActivity();
        // A body beyond the cap is cut off there; what was read stays the response body.
        body.append(data, static_cast<qsizetype>(std::min(length, room)));
        request.m_received.bodyCapped = length > room;
        return length <= room ? length : 0;
    }

    static int TransferInfo(void* self, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
        auto& request = *static_cast<HttpRequest*>(self);
        if (request.m_cancel.IsCancelled()) {
            request.m_cancelled = true;
            return 1;
        }
        if (uploaded != request.m_last_uploaded || downloaded != request.m_last_downloaded) {
            request.m_last_uploaded = uploaded;
            request.m_last_downloaded = downloaded;
            request.NoteActivity();
        } else if (std::chrono::steady_clock::now() - request.m_last_activity >=
                   request.m_limits.stallTimeout) {
            request.m_stalled = true;
            return 1;
        }
        return 0;
    }
};

void HttpRequest::SessionDeleter::operator()(void* session) const {
    curl_easy_cleanup(session);
}

void HttpRequest::UrlDeleter::operator()(Curl_URL* url) const {
    curl_url_cleanup(url);
}

void HttpRequest::HeaderListDeleter::operator()(curl_slist* list) const {
    curl_slist_free_all(list);
}

HttpRequest::HttpRequest(const QString& server, const QString& objectPath)
    : m_server(server), m_object_path(objectPath) {}

HttpRequest::~HttpRequest() {
    Close();
}

void HttpRequest::Close() {
    // The handle refers to the address and the header list, so it goes first.
    m_session.reset();
    m_connection.reset();
    m_request_headers.reset();
}

void HttpRequest::Open() {
    Close();

    EnsureCurlInitialized();
    m_session.reset(curl_easy_init());
    CURL* session = m_session.get();
    const bool sessionReady =
        session && Ok(curl_easy_setopt(session, CURLOPT_NOSIGNAL, 1L)) &&
        Ok(curl_easy_setopt(session, CURLOPT_PROTOCOLS_STR, m_https ? "https" : "http")) &&
        (!m_https || TrustConfiguredCertificates(session)) &&
        Ok(curl_easy_setopt(session, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1))) &&
        Ok(curl_easy_setopt(session, CURLOPT_CONNECTTIMEOUT_MS,
                            static_cast<long>(m_limits.connectTimeout.count()))) &&
        Ok(curl_easy_setopt(session, CURLOPT_ERRORBUFFER, m_error_text.data())) &&
        Ok(curl_easy_setopt(session, CURLOPT_READFUNCTION, &Callbacks::Read)) &&
        Ok(curl_easy_setopt(session, CURLOPT_READDATA, this)) &&
        Ok(curl_easy_setopt(session, CURLOPT_HEADERFUNCTION, &Callbacks::Header)) &&
        Ok(curl_easy_setopt(session, CURLOPT_HEADERDATA, this)) &&
        Ok(curl_easy_setopt(session, CURLOPT_WRITEFUNCTION, &Callbacks::Write)) &&
        Ok(curl_easy_setopt(session, CURLOPT_WRITEDATA, this)) &&
        Ok(curl_easy_setopt(session, CURLOPT_XFERINFOFUNCTION, &Callbacks::TransferInfo)) &&
        Ok(curl_easy_setopt(session, CURLOPT_XFERINFODATA, this)) &&
        Ok(curl_easy_setopt(session, CURLOPT_NOPROGRESS, 0L));
    if (!sessionReady)
        throw Failure("Unable to initiate session");

    m_connection.reset(curl_url());
    if (!m_connection || !AimAtServer(m_connection.get(), m_server, m_https))
        throw Failure("Unable to initiate connection");

    const QByteArray path = m_object_path.toUtf8();
    const bool requestReady = SetPath(m_connection.get(), path) &&
                              Ok(curl_easy_setopt(session, CURLOPT_CURLU, m_connection.get())) &&
                              SetMethodOn(session);
    if (!requestReady)
        throw Failure("Unable to open request");
}

bool HttpRequest::SetPath(Curl_URL* url, const QByteArray& path) const {
    if (!m_path_encoded)
        return curl_url_set(url, CURLUPART_PATH, path.constData(), CURLU_URLENCODE) == CURLUE_OK;
    // Setting the path part alone would turn "%2B" into "%2b", which breaks a signature over the
    // path; a whole address keeps it as it is. Scheme, host and port are put back afterwards.
    const QByteArray whole = QByteArrayLiteral("http://localhost") + path;
    return curl_url_set(url, CURLUPART_URL, whole.constData(), CURLU_PATH_AS_IS) == CURLUE_OK &&
           AimAtServer(url, m_server, m_https);
}

bool HttpRequest::SetMethodOn(void* session) const {
    if (m_method == "PUT")
        return Ok(curl_easy_setopt(session, CURLOPT_UPLOAD, 1L));
    if (m_method == "GET")
        return Ok(curl_easy_setopt(session, CURLOPT_HTTPGET, 1L));
    return Ok(curl_easy_setopt(session, CURLOPT_CUSTOMREQUEST, m_method.constData())) &&
           Ok(curl_easy_setopt(session, CURLOPT_NOBODY, 0L));
}

QString HttpRequest::TransportText() const {
    const auto result = static_cast<CURLcode>(m_last_result);
    if (result == CURLE_OK)
        return {};
    QString text = QString::fromUtf8(curl_easy_strerror(result));
    if (const QString account = AccountBeside(text, TransportDetail()); !account.isEmpty())
        text += QStringLiteral(": ") + account;
    if (const KnownCause* cause = CauseOf(result, m_error_text.data()); cause && cause->advice)
        text += QStringLiteral(". ") + QString::fromLatin1(cause->advice);
    return text;
}

QString HttpRequest::TransportDetail() const {
    return QString::fromUtf8(m_error_text.data());
}

TransportError HttpRequest::TransportFailure(const char* text) const {
    return TransportError(QString::fromLatin1(text), TransportText(), TransportDetail(),
                          FaultOf(static_cast<CURLcode>(m_last_result), m_error_text.data()), m_last_result);
}

bool HttpRequest::Connected() const {
    curl_off_t connectTime = 0;
    return m_session && Ok(curl_easy_getinfo(m_session.get(), CURLINFO_CONNECT_TIME_T, &connectTime)) &&
           connectTime > 0;
}

void HttpRequest::NoteActivity() {
    m_last_activity = std::chrono::steady_clock::now();
}

bool HttpRequest::AnswerCutShort() const {
    curl_off_t announced = -1;
    return m_last_result != CURLE_OK && m_received.headersComplete && !m_received.bodyCapped &&
           Ok(curl_easy_getinfo(m_session.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced)) &&
           announced > m_received.body.size();
}

bool HttpRequest::Perform(const HttpHeaderList& headers, UploadBody* body, std::uint64_t size) {
    if (m_cancel.IsCancelled())
        throw TransportError::Cancelled();
    // A line break in a value would start header lines of its own on the wire.
    if (HoldsControlCharacters(headers))
        throw Failure("A request header holds a line break or another control character");

    CURL* session = m_session.get();
    m_request_headers.reset(BuildHeaderList(headers.FormatHeaders(), m_user_agent));
    if (!m_request_headers || !Ok(curl_easy_setopt(session, CURLOPT_HTTPHEADER, m_request_headers.get())) ||
        (m_method == "PUT" &&
         !Ok(curl_easy_setopt(session, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size)))))
        return false;

    const std::chrono::milliseconds allowed =
        m_limits.deadlineBase + std::chrono::seconds(size / static_cast<std::uint64_t>(std::max<std::int64_t>(
                                                                1, m_limits.slowestRate)));
    if (!Ok(curl_easy_setopt(session, CURLOPT_TIMEOUT_MS, static_cast<long>(allowed.count()))))
        return false;

    m_received = {};
    m_body = body;
    m_callback_failure = nullptr;
    m_cancelled = m_stalled = false;
    m_error_text.fill(0);
    m_last_uploaded = m_last_downloaded = 0;
    NoteActivity();
    const CURLcode result = curl_easy_perform(session);
    m_last_result = result;
    m_body = nullptr;

    if (m_callback_failure)
        std::rethrow_exception(m_callback_failure);
    if (m_cancelled)
        throw TransportError::Cancelled();
    if (m_stalled)
        throw TransportError(QStringLiteral("The server stopped responding: no progress for %1 seconds")
                                 .arg(static_cast<double>(m_limits.stallTimeout.count()) / 1000),
                             {}, {}, TransportFault::Timeout);
    // The deadline is libcurl's timeout for the whole transfer; before a connection was made, the
    // connect timeout or the deadline ended the attempt to connect.
    if (result == CURLE_OPERATION_TIMEDOUT && !Connected())
        throw TransportFailure("Timed out connecting to the server");
    if (result == CURLE_OPERATION_TIMEDOUT)
        throw TransportError(QStringLiteral("The transfer took longer than the %1 seconds it may take")
                                 .arg(static_cast<double>(allowed.count()) / 1000),
                             {}, TransportDetail(), TransportFault::Timeout);
    // A status without the whole body that its headers announced is no answer to go by: the 200 of
    // an upload whose answer broke off does not say that the server stored the file.
    if (AnswerCutShort())
        throw TransportFailure("Error reading server response");
    return Ok(result);
}

HttpResponse HttpRequest::SendHeaders(const HttpHeaderList& headers) {
    return SendWithRetries(m_retries, m_cancel, [&] { return SendHeadersOnce(headers); });
}

HttpResponse HttpRequest::SendFile(const QString& filePath, const HttpHeaderList& headers) {
    return SendWithRetries(m_retries, m_cancel, [&] { return SendFileOnce(filePath, headers); });
}

HttpResponse HttpRequest::SendHeadersOnce(const HttpHeaderList& headers) {
    Open();
    // Once a response has begun, a failure while its body comes in only ends the reading, as
    // ReadResponse says, unless the body came short of its length; the status code decides.
    if (!Perform(headers, nullptr, 0) && !m_received.headersComplete)
        throw TransportFailure("Error on HttpSendRequest");
    return ReadResponse();
}

HttpResponse HttpRequest::SendFileOnce(const QString& filePath, const HttpHeaderList& headers) {
    Open();
    if (ReadUploadSize(filePath) > 0) {
        StreamFile(filePath, headers);
    } else {
        if (!Perform(headers, nullptr, 0) && !m_received.headersComplete)
            throw TransportFailure("Error on HttpSendRequest");
        if (m_callback)
            m_callback(0, 0);
    }
    return ReadResponse();
}

void HttpRequest::StreamFile(const QString& filePath, const HttpHeaderList& headers) {
    const std::uint64_t size = ReadUploadSize(filePath);
    UploadBody body(filePath, size, m_callback);
    const bool completed = Perform(headers, &body, size);
    if (body.ReadFailed())
        throw Failure("Error reading from file");
    if (!completed && !m_received.headersComplete) {
        // Which step failed follows from how far the body got.
        if (!body.HasStarted())
            throw TransportFailure("Error on HttpSendRequestEx");
        if (!body.IsComplete())
            throw TransportFailure("Error writing data to server");
        throw TransportFailure("Error ending request");
    }
    // A server that takes a file answers once it has all of it: a success before that is no upload.
    if (!body.IsComplete() && IsSuccess(ResponseStatus()))
        throw Failure("The server answered before it had received the whole file");
    // A request refused before its body, as one waiting for "100 Continue" is, sent nothing.
    if (body.HasStarted())
        body.ReportEnd();
}

long HttpRequest::ResponseStatus() const {
    long status = 0;
    if (m_session)
        curl_easy_getinfo(m_session.get(), CURLINFO_RESPONSE_CODE, &status);
    return status;
}

HttpResponse HttpRequest::ReadResponse() {
    // The body arrived during the transfer, up to the cap. A transfer that broke off after the
    // response headers leaves the body as far as it came, without an error, where the headers
    // announced no longer one (Perform fails the others).
    return QueryResponse(m_received.body);
}

HttpResponse HttpRequest::QueryResponse(const QByteArray& body) {
    long status = 0;
    if (!m_session || !m_received.headersComplete ||
        !Ok(curl_easy_getinfo(m_session.get(), CURLINFO_RESPONSE_CODE, &status)))
        throw Failure("Error getting status code from server response");
    if (m_received.headerBlock.isEmpty())
        throw Failure("Error getting headers from server response");
    return {body, static_cast<int32_t>(status),
            HttpHeaderList::ParseRawHeaders(QString::fromUtf8(m_received.headerBlock))};
}

HttpResponse FetchUrl(const QString& url, const TransferLimits& limits, const CancellationToken& cancel,
                      const QByteArray& userAgent, const RetryPolicy& retries) {
    const QUrl address(url, QUrl::StrictMode);
    const bool https = address.scheme() == u"https";
    if (!address.isValid() || (!https && address.scheme() != u"http") || address.host().isEmpty())
        throw TransportError(QStringLiteral("Not an http or https address: %1").arg(url));
    const QString host = address.host().contains(u':') ? u'[' + address.host() + u']' : address.host();
    const QString server = host + QLatin1Char(':') + QString::number(address.port(https ? 443 : 80));
    QString path = address.path(QUrl::FullyEncoded);
    if (address.hasQuery())
        path += u'?' + address.query(QUrl::FullyEncoded);
    HttpRequest request(server, path.isEmpty() ? QStringLiteral("/") : path);
    request.SetMethod(QByteArrayLiteral("GET"));
    request.SetHttps(https);
    request.SetPathEncoded(true);
    request.SetLimits(limits);
    request.SetCancellationToken(cancel);
    request.SetRetryPolicy(retries);
    if (!userAgent.isEmpty())
        request.SetUserAgent(userAgent);
    return request.SendHeaders({});
}
