#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace test_peers {

// How the server treats one connection.
struct ScriptedReply {
    enum class Action {
        Respond,      // read the whole request, then answer and close
        CloseMidBody, // read part of the body, then reset the connection
        Stall,        // read the whole request, then say nothing until the client gives up
        Trickle,      // read the head, then send "100 Continue" a byte at a time, one every 100 ms
        AnswerEarly,  // read part of the body, then answer and close
    };

    Action action = Action::Respond;
    int status = 200;
    QByteArray body;
    int64_t closeAfterBodyBytes = 0;
    // The Content-Length sent with an answer; the body's own length when negative.
    int64_t announcedLength = -1;

    // An answer with the status and body; a body is sent as application/xml.
    static ScriptedReply Respond(int status, const QByteArray& body = {});
    // An answer whose Content-Length promises more than the body that comes before the close.
    static ScriptedReply CutShort(int status, const QByteArray& body, int64_t announcedLength);
    static ScriptedReply CloseMidBody(int64_t afterBodyBytes);
    static ScriptedReply Stall();
    static ScriptedReply Trickle();
    static ScriptedReply AnswerEarly(int64_t afterBodyBytes, int status);
};

// One request as it arrived on the wire.
struct RecordedRequest {
    QByteArray head; // request line and header lines, each ending in CRLF, then the blank line
    QByteArray body; // as much of the body as was kept (see ScriptedHttpServer::Options)
    int64_t bodySize = 0;

    QByteArray requestLine() const;
    // Header lines in order, without their line ends.
    QList<QByteArray> headerLines() const;
    // The value of the first header of that name (case-insensitive), trimmed; empty when absent.
    QByteArray header(const QByteArray& name) const;
};

// An HTTP/1.1 server on 127.0.0.1 and a free port, on a thread of its own, that serves one request
// per connection with the next reply of its script and records every request raw. Connections
// beyond the script get the fallback reply. Stops and joins its thread in the destructor.
class ScriptedHttpServer {
public:
    struct Options {
        ScriptedReply fallback = ScriptedReply::Respond(500, "Unscripted request");
        // Bodies beyond this many bytes are counted but not kept.
        int64_t keptBodyBytes = INT64_MAX;
    };

    explicit ScriptedHttpServer(std::vector<ScriptedReply> script);
    ScriptedHttpServer(std::vector<ScriptedReply> script, Options options);
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    uint16_t port() const { return m_port; }
    // "127.0.0.1:PORT"
    QString address() const;
    std::vector<RecordedRequest> requests() const;

private:
    void Serve();
    void Handle(int connection, const ScriptedReply& reply);
    bool ReadHead(int connection, RecordedRequest& request);
    // Sends every byte; false when the client went away or the server stops first.
    bool SendAll(int connection, const QByteArray& bytes);
    void ReadBody(int connection, RecordedRequest& request, int64_t limit);
    void Record(const RecordedRequest& request);
    void WaitForClose(int connection);
    // Waits until the socket is ready for `events`; false when the server stops first.
    bool Await(int socket, short events);
    // Waits for the time unless the server stops first; false when it does.
    bool Pause(int milliseconds);

    std::vector<ScriptedReply> m_script;
    Options m_options;
    int m_listener = -1;
    int m_stop = -1;
    uint16_t m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<RecordedRequest> m_requests;
    std::thread m_thread;
};

} // namespace test_peers
