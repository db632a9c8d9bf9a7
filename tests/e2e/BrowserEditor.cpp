#include "tests/e2e/BrowserEditor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QThread>

#include <memory>
#include <signal.h>
#include <unistd.h>

namespace {

// The running processes that were started with the folder in their command line, or that are in the
// session: the browsers hand their profile to each helper they start, including those that leave
// the session. One that has ended but not been reaped yet writes nothing more.
QList<pid_t> processesOf(const QString& folder, pid_t session) {
    QList<pid_t> found;
    const QByteArray path = folder.toLocal8Bit();
    for (const QString& id : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const pid_t pid = static_cast<pid_t>(id.toLongLong(&numeric));
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(id));
        QFile status(QStringLiteral("/proc/%1/stat").arg(id));
        if (!numeric || !command.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
            continue;
        // "PID (COMMAND) STATE PPID PGRP SESSION ...", where the command may hold spaces and parentheses.
        const QByteArray stat = status.readAll();
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 4 || fields[0] == "Z")
            continue;
        if (command.readAll().contains(path) || (session > 0 && fields[3].toLongLong() == session))
            found.append(pid);
    }
    return found;
}

bool waitUntilNoneLeft(const QString& folder, pid_t session, int timeoutMs) {
    for (int waited = 0; !processesOf(folder, session).isEmpty(); waited += 50) {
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

bool installed(const QString& executable) {
    return QFileInfo(executable).isExecutable();
}

void DesktopProgram::start(const QString& executable, const QStringList& arguments,
                           const QProcessEnvironment& environment) {
    QProcessEnvironment own = environment;
    own.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
    own.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
    own.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
    own.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
    for (const char* name : {"home", "config", "cache", "data"})
        QDir().mkpath(path(QString::fromLatin1(name)));
    m_process.setProcessEnvironment(own);
    m_process.setStandardOutputFile(path(QStringLiteral("program.log")));
    m_process.setStandardErrorFile(path(QStringLiteral("program.log")), QIODevice::Append);
    // A session of its own, so that every helper that stays in it can be found and ended.
    m_process.setChildProcessModifier([] { ::setsid(); });
    m_process.start(executable, arguments);
    m_process.waitForStarted(10000);
}

DesktopProgram::~DesktopProgram() {
    const auto session = static_cast<pid_t>(m_process.processId());
    // On a terminate request a browser closes its window and ends its helper processes; they
    // outlive it by a moment and still write into the profile, which must not go before them.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(15000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    if (!waitUntilNoneLeft(m_folder.path(), session, 10000)) {
        for (const pid_t pid : processesOf(m_folder.path(), session))
            ::kill(pid, SIGKILL);
        waitUntilNoneLeft(m_folder.path(), session, 5000);
    }
}

QString DesktopProgram::log() const {
    QFile file(path(QStringLiteral("program.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

ChromiumWindow::ChromiumWindow(const QString& url, const QRect& geometry) {
    start(executable(),
          {// The test may run as root, where the browser's sandbox refuses to start.
           QStringLiteral("--no-sandbox"),
           QStringLiteral("--user-data-dir=") + path(QStringLiteral("profile")),
           QStringLiteral("--disk-cache-dir=") + path(QStringLiteral("cache")),
           // Nothing but the page: no first-run tabs, no calls home, no keyring prompt.
           QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
           QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
           QStringLiteral("--disable-sync"), QStringLiteral("--password-store=basic"),
           QStringLiteral("--disable-gpu"), QStringLiteral("--disable-quic"),
           // A real window on the X server: drag and drop between programs goes through it.
           QStringLiteral("--ozone-platform=x11"),
           QStringLiteral("--window-position=%1,%2").arg(geometry.x()).arg(geometry.y()),
           QStringLiteral("--window-size=%1,%2").arg(geometry.width()).arg(geometry.height()),
           QStringLiteral("--app=") + url});
}

FirefoxWindow::FirefoxWindow(const QString& url, const QRect& geometry) {
    const QString profile = path(QStringLiteral("profile"));
    QDir().mkpath(profile);
    QFile prefs(profile + QStringLiteral("/user.js"));
    if (prefs.open(QIODevice::WriteOnly))
        prefs.write("user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                    "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                    "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                    "user_pref(\"startup.homepage_welcome_url\", \"\");\n"
                    "user_pref(\"browser.sessionstore.resume_from_crash\", false);\n"
                    "user_pref(\"browser.tabs.warnOnClose\", false);\n"
                    "user_pref(\"app.update.enabled\", false);\n"
                    "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                    "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                    "user_pref(\"extensions.autoDisableScopes\", 15);\n"
                    "user_pref(\"network.captive-portal-service.enabled\", false);\n"
                    "user_pref(\"network.connectivity-service.enabled\", false);\n"
                    "user_pref(\"browser.safebrowsing.update.enabled\", false);\n");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MOZ_CRASHREPORTER_DISABLE"), QStringLiteral("1"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    start(executable(),
          {QStringLiteral("--profile"), profile, QStringLiteral("--no-remote"),
           QStringLiteral("--new-instance"), QStringLiteral("--width"), QString::number(geometry.width()),
           QStringLiteral("--height"), QString::number(geometry.height()), url},
          environment);
}

MousepadWindow::MousepadWindow() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    start(executable(), {QStringLiteral("--disable-server")}, environment);
}
