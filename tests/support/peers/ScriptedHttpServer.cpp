#include "tests/support/peers/ScriptedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <stdexcept>
#include <system_error>

namespace test_peers {

namespace {

constexpr size_t kReadSize = 256 * 1024;

[[noreturn]] void ThrowSystemError(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

const char* ReasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

QByteArray ResponseBytes(const ScriptedReply& reply) {
    QByteArray response =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + ReasonPhrase(reply.status) + "\r\n";
    if (!reply.body.isEmpty())
        response += "Content-Type: application/xml\r\n";
    if (reply.status != 204)
        response +=
            "Content-Length: " +
            QByteArray::number(reply.announcedLength < 0 ? reply.body.size() : reply.announcedLength) +
            "\r\n";
    response += "Connection: close\r\n\r\n";
    return response + reply.body;
}

} // namespace

ScriptedReply ScriptedReply::Respond(int status, const QByteArray& body) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

ScriptedReply ScriptedReply::CutShort(int status, const QByteArray& body, int64_t announcedLength) {
    ScriptedReply reply = Respond(status, body);
    reply.announcedLength = announcedLength;
    return reply;
}

ScriptedReply ScriptedReply::CloseMidBody(int64_t afterBodyBytes) {
    ScriptedReply reply;
    reply.action = Action::CloseMidBody;
    reply.closeAfterBodyBytes = afterBodyBytes;
    return reply;
}

ScriptedReply ScriptedReply::Stall() {
    ScriptedReply reply;
    reply.action = Action::Stall;
    return reply;
}

ScriptedReply ScriptedReply::Trickle() {
    ScriptedReply reply;
    reply.action = Action::Trickle;
    return reply;
}

ScriptedReply ScriptedReply::AnswerEarly(int64_t afterBodyBytes, int status) {
    ScriptedReply reply;
    reply.action = Action::AnswerEarly;
    reply.status = status;
    reply.closeAfterBodyBytes = afterBodyBytes;
    return reply;
}

QByteArray RecordedRequest::requestLine() const {
    return head.left(head.indexOf("\r\n"));
}

QList<QByteArray> RecordedRequest::headerLines() const {
    QList<QByteArray> lines = head.split('\n');
    QList<QByteArray> headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            headers.append(line);
    }
    return headers;
}

QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const QByteArray& line : headerLines()) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

ScriptedHttpServer::ScriptedHttpServer(std::vector<ScriptedReply> script)
    : ScriptedHttpServer(std::move(script), Options{}) {}

ScriptedHttpServer::ScriptedHttpServer(std::vector<ScriptedReply> script, Options options)
    : m_script(std::move(script)), m_options(std::move(options)) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        ThrowSystemError("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(m_listener);
        ThrowSystemError("listen");
    }
    m_port = ntohs(address.sin_port);
    m_stop = ::eventfd(0, EFD_CLOEXEC);
    if (m_stop < 0) {
        ::close(m_listener);
        ThrowSystemError("eventfd");
    }
    m_thread = std::thread([this] { Serve(); });
}

ScriptedHttpServer::~ScriptedHttpServer() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_stop, &one, sizeof one);
    m_thread.join();
    ::close(m_listener);
    ::close(m_stop);
}

QString ScriptedHttpServer::address() const {
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

std::vector<RecordedRequest> ScriptedHttpServer::requests() const {
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

bool ScriptedHttpServer::Pause(int milliseconds) {
    pollfd stop{m_stop, POLLIN, 0};
    return ::poll(&stop, 1, milliseconds) == 0;
}

bool ScriptedHttpServer::Await(int socket, short events) {
    std::array<pollfd, 2> fds{{{socket, events, 0}, {m_stop, POLLIN, 0}}};
    while (::poll(fds.data(), fds.size(), -1) < 0) {
        if (errno != EINTR)
            return false;
    }
    return fds[1].revents == 0;
}

void ScriptedHttpServer::Serve() {
    for (size_t served = 0;; ++served) {
        if (!Await(m_listener, POLLIN))
            return;
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        Handle(connection, served < m_script.size() ? m_script[served] : m_options.fallback);
        ::close(connection);
    }
}

void ScriptedHttpServer::Handle(int connection, const ScriptedReply& reply) {
    RecordedRequest request;
    if (!ReadHead(connection, request)) {
        Record(request);
        return;
    }
    switch (reply.action) {
    case ScriptedReply::Action::Respond: {
        // As a real server does, a client that waits for "100 Continue" is refused before its body
        // and invited to send it otherwise.
        const bool waitsToContinue =
            request.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0;
        if (waitsToContinue && reply.status >= 300) {
            Record(request);
        } else {
            if (waitsToContinue && !SendAll(connection, "HTTP/1.1 100 Continue\r\n\r\n"))
                return;
            ReadBody(connection, request, INT64_MAX);
            Record(request);
        }
        if (!SendAll(connection, ResponseBytes(reply)))
            return;
        // Let the client read the whole answer before the connection closes.
        ::shutdown(connection, SHUT_WR);
        WaitForClose(connection);
        return;
    }
    case ScriptedReply::Action::CloseMidBody: {
        ReadBody(connection, request, reply.closeAfterBodyBytes);
        Record(request);
        // A zero linger time makes close() send a reset instead of an orderly end.
        const linger reset{1, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        return;
    }
    case ScriptedReply::Action::Trickle: {
        Record(request);
        // Every byte is progress to the client, so only a deadline ends this.
        const QByteArray interim = "HTTP/1.1 100 Continue\r\n\r\n";
        for (qsizetype i = 0; Pause(100); i = (i + 1) % interim.size()) {
            if (!SendAll(connection, interim.mid(i, 1)))
                return;
        }
        return;
    }
    case ScriptedReply::Action::AnswerEarly:
        ReadBody(connection, request, reply.closeAfterBodyBytes);
        Record(request);
        if (SendAll(connection, ResponseBytes(reply)))
            ::shutdown(connection, SHUT_WR);
        WaitForClose(connection);
        return;
    case ScriptedReply::Action::Stall:
        ReadBody(connection, request, INT64_MAX);
        Record(request);
        WaitForClose(connection);
        return;
    }
}

bool ScriptedHttpServer::SendAll(int connection, const QByteArray& bytes) {
    for (qsizetype sent = 0; sent < bytes.size();) {
        if (!Await(connection, POLLOUT))
            return false;
        const ssize_t count = ::send(connection, bytes.constData() + sent,
                                     static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (count <= 0)
            return false; // the client went away
        sent += count;
    }
    return true;
}

bool ScriptedHttpServer::ReadHead(int connection, RecordedRequest& request) {
    QByteArray received;
    std::array<char, 4096> buffer{};
    while (!received.contains("\r\n\r\n")) {
        if (!Await(connection, POLLIN))
            return false;
        const ssize_t count = ::recv(connection, buffer.data(), buffer.size(), 0);
        if (count <= 0) {
            request.head = received;
            return false;
        }
        received.append(buffer.data(), count);
    }
    const qsizetype headEnd = received.indexOf("\r\n\r\n") + 4;
    request.head = received.left(headEnd);
    request.body = received.mid(headEnd);
    request.bodySize = request.body.size();
    return true;
}

void ScriptedHttpServer::ReadBody(int connection, RecordedRequest& request, int64_t limit) {
    const int64_t expected = std::min<int64_t>(request.header("Content-Length").toLongLong(), limit);
    std::vector<char> buffer(kReadSize);
    while (request.bodySize < expected) {
        if (!Await(connection, POLLIN))
            return;
        const size_t wanted = static_cast<size_t>(std::min<int64_t>(expected - request.bodySize, kReadSize));
        const ssize_t count = ::recv(connection, buffer.data(), wanted, 0);
        if (count <= 0)
            return;
        const int64_t room = std::max<int64_t>(0, m_options.keptBodyBytes - request.body.size());
        request.body.append(buffer.data(), static_cast<qsizetype>(std::min<int64_t>(count, room)));
        request.bodySize += count;
    }
}

void ScriptedHttpServer::Record(const RecordedRequest& request) {
    const std::lock_guard lock(m_mutex);
    m_requests.push_back(request);
}

void ScriptedHttpServer::WaitForClose(int connection) {
    std::array<char, 4096> buffer{};
    while (Await(connection, POLLIN) && ::recv(connection, buffer.data(), buffer.size(), 0) > 0) {
    }
}

} // namespace test_peers
