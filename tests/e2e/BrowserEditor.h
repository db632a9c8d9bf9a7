#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>

// A web page with an editor, as a browser shows it, and the browser that shows it: a receiving
// program whose drop handling the test does not write itself.

// Serves one page on 127.0.0.1 and a free port, and keeps what the page's script posts to /report.
// It runs on this thread's event loop: requests are answered while the test waits for something.
class EditorPageServer {
public:
    explicit EditorPageServer(QByteArray page);
    EditorPageServer(const EditorPageServer&) = delete;
    EditorPageServer& operator=(const EditorPageServer&) = delete;

    bool listening() const { return m_server.isListening(); }
    QString url() const;
    // The first report of that event, as a JSON object; empty while none has come.
    QJsonObject report(const QString& event) const;

private:
    void accept();
    QByteArray answer(const QByteArray& request);

    QByteArray m_page;
    QTcpServer m_server;
    QList<QJsonObject> m_reports;
};

// Chromium from the system in a window of its own on the test's X server, at a fixed place and
// size, showing one address as an application window (no tab strip or toolbar, so the page fills
// the window). A fresh profile in a temporary folder; stopped and removed in the destructor.
class ChromiumWindow {
public:
    // The browser's own executable; the launcher script in front of it only adds distribution
    // flags and extension settings.
    static QString executable() { return QStringLiteral("/usr/lib/chromium/chromium"); }
    static bool installed();

    ChromiumWindow(const QString& url, const QRect& geometry);
    ~ChromiumWindow();
    ChromiumWindow(const ChromiumWindow&) = delete;
    ChromiumWindow& operator=(const ChromiumWindow&) = delete;

    bool started() const { return m_process.state() == QProcess::Running; }
    // What the browser printed so far, for a failure message.
    QString log() const;

private:
    QTemporaryDir m_folder;
    QProcess m_process;
};
