#include "tests/support/LoopbackServers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {
namespace {

// Binds a loopback socket to a free port; returns the descriptor and the port.
int bindLoopback(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            close(fd);
        port = 0;
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

bool waitForPort(int port) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
        if (probe.waitForConnected(100))
            return true;
        QThread::msleep(25);
    }
    return false;
}

} // namespace

int unusedPort() {
    int port = 0;
    const int fd = bindLoopback(port);
    if (fd >= 0)
        close(fd);
    return port;
}

StaticHttpServer::StaticHttpServer() {
    const int port = unusedPort();
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("python3"),
                    {QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(port),
                     QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
                     m_root.path()});
    if (m_process.waitForStarted(5000) && waitForPort(port))
        m_port = port;
}

StaticHttpServer::~StaticHttpServer() {
    m_process.kill();
    m_process.waitForFinished(5000);
}

QString StaticHttpServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(path);
}

void StaticHttpServer::putFile(const QString& path, const QByteArray& bytes) const {
    const QString full = m_root.path() + u'/' + path;
    QDir().mkpath(QFileInfo(full).path());
    QFile file(full);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

SilentServer::SilentServer() {
    m_fd = bindLoopback(m_port);
    // Connections wait in the backlog: accepted by the kernel, never answered.
    if (m_fd >= 0 && listen(m_fd, 16) != 0) {
        close(m_fd);
        m_fd = -1;
        m_port = 0;
    }
}

SilentServer::~SilentServer() {
    if (m_fd >= 0)
        close(m_fd);
}

} // namespace testing_support
