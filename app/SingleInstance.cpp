#include "app/SingleInstance.h"

#include "base/AppStrings.h"

#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

#include <unistd.h>

namespace {

const QByteArray OpenCommand = QByteArrayLiteral("open ");
const QByteArray ShowCommand = QByteArrayLiteral("show");
const QByteArray Answer = QByteArrayLiteral("ok\n");
constexpr int ConnectTimeoutMs = 1000;
// Two starts at once would otherwise both find no one listening, and the second would remove the
// first one's socket.
constexpr int LockTimeoutMs = 5000;

bool isPercentEncoded(const QByteArray& text) {
    for (const char c : text) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~' || c == '%';
        if (!unreserved)
            return false;
    }
    return true;
}

} // namespace

CSingleInstance::CSingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), m_socket_path(std::move(socketPath)) {
    connect(&m_server, &QLocalServer::newConnection, this, &CSingleInstance::onNewConnection);
}

QByteArray CSingleInstance::RequestFor(const QString& path) {
    if (path.isEmpty())
        return ShowCommand + '\n';
    // Encoded, a path with a line break or any other byte still fits on one line.
    return OpenCommand + QFile::encodeName(path).toPercentEncoding() + '\n';
}

std::optional<QString> CSingleInstance::ParseRequest(const QByteArray& line) {
    if (line == ShowCommand)
        return QString();
    if (!line.startsWith(OpenCommand))
        return std::nullopt;
    const QByteArray encoded = line.mid(OpenCommand.size());
    if (!isPercentEncoded(encoded))
        return std::nullopt;
    const QByteArray path = QByteArray::fromPercentEncoding(encoded);
    if (!path.startsWith('/') || path.contains('\0'))
        return std::nullopt;
    return QFile::decodeName(path);
}

CSingleInstance::Start CSingleInstance::Begin(const QString& path, CError& error) {
    QLockFile lock(m_socket_path + QStringLiteral(".lock"));
    // Without the lock the start goes on: at worst two windows run, as they would without this.
    lock.tryLock(LockTimeoutMs);

    QLocalSocket socket;
    socket.connectToServer(m_socket_path);
    if (socket.waitForConnected(ConnectTimeoutMs))
        return handOver(socket, path, error) ? Start::HandedOver : Start::Unanswered;
    // Nobody listens: a socket file there is left over from a crash.
    QLocalServer::removeServer(m_socket_path);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_socket_path)) {
        error.SetError();
        error.AddSystemText(m_server.errorString());
        error.AddFormat("Cannot listen on %s.", m_socket_path);
        return Start::Alone;
    }
    return Start::Listening;
}

bool CSingleInstance::handOver(QLocalSocket& socket, const QString& path, CError& error) {
    QByteArray answer;
    socket.write(RequestFor(path));
    if (socket.waitForBytesWritten(AnswerTimeoutMs))
        while (answer.size() < Answer.size() && socket.waitForReadyRead(AnswerTimeoutMs))
            answer += socket.read(Answer.size() - answer.size());
    if (answer == Answer)
        return true;
    error.SetError();
    if (socket.error() != QLocalSocket::UnknownSocketError)
        error.AddSystemText(socket.errorString());
    error.AddFormat("The %s that is already running does not answer.", AppName);
    return false;
}

void CSingleInstance::onNewConnection() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        auto drop = [socket] {
            socket->abort();
            socket->deleteLater();
        };
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A start that connects and then says nothing is not waited for.
        QTimer::singleShot(ReadTimeoutMs, socket, drop);
        // Whatever arrives is untrusted: one line of bounded length, or the connection is dropped.
        auto pending = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, pending, drop] {
            *pending += socket->read(MaxMessageBytes + 1 - pending->size());
            const qsizetype end = pending->indexOf('\n');
            if (end < 0) {
                if (pending->size() > MaxMessageBytes)
                    drop();
                return;
            }
            const std::optional<QString> path = ParseRequest(pending->left(end));
            if (!path) {
                drop();
                return;
            }
            QObject::disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
            // The answer goes first: the other start need not wait while the picture is decoded.
            socket->write(Answer);
            socket->disconnectFromServer();
            emit Requested(*path);
        });
    }
}

QString InstanceSocketPath() {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder + u'/' + AppName.toLower() + u'-' + QString::number(::getuid()) + QStringLiteral(".socket");
}
