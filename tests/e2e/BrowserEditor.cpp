#include "tests/e2e/BrowserEditor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QThread>

#include <memory>
#include <signal.h>

namespace {

// The running processes that were started with the folder in their command line: the browser
// hands its profile to each helper it starts, including those that leave its session. One that
// has ended but not been reaped yet writes nothing more.
QList<pid_t> processesUsing(const QString& folder) {
    QList<pid_t> found;
    const QByteArray path = folder.toLocal8Bit();
    for (const QString& id : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const pid_t pid = static_cast<pid_t>(id.toLongLong(&numeric));
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(id));
        QFile status(QStringLiteral("/proc/%1/stat").arg(id));
        if (!numeric || !command.open(QIODevice::ReadOnly) || !command.readAll().contains(path) ||
            !status.open(QIODevice::ReadOnly))
            continue;
        // "PID (COMMAND) STATE ...", where the command may hold spaces and parentheses.
        const QByteArray stat = status.readAll();
        if (stat.mid(stat.lastIndexOf(')') + 2, 1) != "Z")
            found.append(pid);
    }
    return found;
}

bool waitUntilNoneUses(const QString& folder, int timeoutMs) {
    for (int waited = 0; !processesUsing(folder).isEmpty(); waited += 50) {
        if (waited >= timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

EditorPageServer::EditorPageServer(QByteArray page) : m_page(std::move(page)) {
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] { accept(); });
    m_server.listen(QHostAddress::LocalHost);
}

QString EditorPageServer::url() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort());
}

QJsonObject EditorPageServer::report(const QString& event) const {
    for (const QJsonObject& report : m_reports)
        if (report.value(QStringLiteral("event")).toString() == event)
            return report;
    return {};
}

void EditorPageServer::accept() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The browser may open a connection ahead of need and send nothing on it; every request is
        // answered as soon as it is whole, on whichever connection it came.
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            if (socket->state() != QAbstractSocket::ConnectedState)
                return; // answered and closing
            received->append(socket->readAll());
            const qsizetype headEnd = received->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            qsizetype length = 0;
            for (const QByteArray& line : received->left(headEnd).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (received->size() < headEnd + 4 + length)
                return;
            socket->write(answer(received->left(headEnd + 4 + length)));
            // One request a connection: the answer says so, and the browser opens another.
            socket->disconnectFromHost();
        });
    }
}

QByteArray EditorPageServer::answer(const QByteArray& request) {
    const QByteArray line = request.left(request.indexOf("\r\n"));
    QByteArray status = "404 Not Found";
    QByteArray type = "text/plain";
    QByteArray body;
    if (line.startsWith("GET / ")) {
        status = "200 OK";
        type = "text/html; charset=utf-8";
        body = m_page;
    } else if (line.startsWith("POST /report ")) {
        m_reports.append(QJsonDocument::fromJson(request.mid(request.indexOf("\r\n\r\n") + 4)).object());
        status = "204 No Content";
    }
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

bool ChromiumWindow::installed() {
    return QFileInfo(executable()).isExecutable();
}

ChromiumWindow::ChromiumWindow(const QString& url, const QRect& geometry) {
    m_process.setStandardOutputFile(m_folder.filePath(QStringLiteral("chromium.log")));
    m_process.setStandardErrorFile(m_folder.filePath(QStringLiteral("chromium.log")), QIODevice::Append);
    m_process.start(executable(),
                    {// The test may run as root, where the browser's sandbox refuses to start.
                     QStringLiteral("--no-sandbox"),
                     QStringLiteral("--user-data-dir=") + m_folder.filePath(QStringLiteral("profile")),
                     QStringLiteral("--disk-cache-dir=") + m_folder.filePath(QStringLiteral("cache")),
                     // Nothing but the page: no first-run tabs, no calls home, no keyring prompt.
                     QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
                     QStringLiteral("--disable-background-networking"),
                     QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                     QStringLiteral("--password-store=basic"), QStringLiteral("--disable-gpu"),
                     QStringLiteral("--disable-quic"),
                     // A real window on the X server: drag and drop between programs goes through it.
                     QStringLiteral("--ozone-platform=x11"),
                     QStringLiteral("--window-position=%1,%2").arg(geometry.x()).arg(geometry.y()),
                     QStringLiteral("--window-size=%1,%2").arg(geometry.width()).arg(geometry.height()),
                     QStringLiteral("--app=") + url});
    m_process.waitForStarted(10000);
}

ChromiumWindow::~ChromiumWindow() {
    // On a terminate request the browser closes its window and ends its helper processes; they
    // outlive it by a moment and still write into the profile, which must not go before them.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(15000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    if (!waitUntilNoneUses(m_folder.path(), 10000)) {
        for (const pid_t pid : processesUsing(m_folder.path()))
            ::kill(pid, SIGKILL);
        waitUntilNoneUses(m_folder.path(), 5000);
    }
}

QString ChromiumWindow::log() const {
    QFile file(m_folder.filePath(QStringLiteral("chromium.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}
