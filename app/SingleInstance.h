#pragma once

#include "base/Error.h"

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QString>

#include <optional>

// One running program per user session. The first start listens on a local socket that only the
// user can reach; a later start hands its picture, if any, to that one and ends. Needs no window.
class CSingleInstance : public QObject {
    Q_OBJECT
public:
    // Room for the longest path the system takes, percent-encoded, and the command in front.
    static constexpr qsizetype MaxMessageBytes = 3 * 4096 + 16;
    // How long the running instance waits for a whole message, and a later start for its answer.
    static constexpr int ReadTimeoutMs = 2000;
    static constexpr int AnswerTimeoutMs = 5000;

    enum class Start {
        Listening,  // this is the running instance now
        HandedOver, // another one took the request; this one ends
        Unanswered, // another one is there but did not take the request
        Alone,      // no other one, and no socket either: the program runs on without one
    };

    // socketPath names the socket file; its folder must be the user's own.
    explicit CSingleInstance(QString socketPath, QObject* parent = nullptr);

    // Hands path (absolute; empty only brings the window forward) to the running instance, or
    // becomes it. A socket file that nobody listens on is left over from a crash and is replaced.
    Start Begin(const QString& path, CError& error);

    // The request line for a path, and the path a request line asks for ("" for the window only);
    // nothing for a line that is not a request.
    static QByteArray RequestFor(const QString& path);
    static std::optional<QString> ParseRequest(const QByteArray& line);

signals:
    // Another start asked for the window and, unless path is empty, for the picture at path.
    void Requested(const QString& path);

private:
    // Sends the request on a socket connected to the running instance and waits for its answer.
    bool handOver(QLocalSocket& socket, const QString& path, CError& error);
    void onNewConnection();

    QString m_socket_path;
    QLocalServer m_server;
};

// The per-user socket in the session's runtime folder.
QString InstanceSocketPath();
