#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>

// Receiving programs whose drop handling the test does not write itself: a web page with an editor
// and the browsers that show it, and a text editor.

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

// Another program in a session of its own, with its profile, settings and caches in a temporary
// folder. The destructor asks it to end, then ends every process that it started, those that left
// its session included, and removes the folder only after all of them are gone.
class DesktopProgram {
public:
    DesktopProgram(const DesktopProgram&) = delete;
    DesktopProgram& operator=(const DesktopProgram&) = delete;
    virtual ~DesktopProgram();

    bool started() const { return m_process.state() == QProcess::Running; }
    // What the program printed so far, for a failure message.
    QString log() const;

protected:
    DesktopProgram() = default;
    QString path(const QString& name) const { return m_folder.filePath(name); }
    // Starts the executable with the folder's paths in the environment as home, settings and caches.
    void start(const QString& executable, const QStringList& arguments,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

private:
    QTemporaryDir m_folder;
    QProcess m_process;
};

// Chromium from the system in a window of its own on the test's X server, at a fixed place and
// size, showing one address as an application window (no tab strip or toolbar, so the page fills
// the window).
class ChromiumWindow : public DesktopProgram {
public:
    // The browser's own executable; the launcher script in front of it only adds distribution
    // flags and extension settings.
    static QString executable() { return QStringLiteral("/usr/lib/chromium/chromium"); }

    ChromiumWindow(const QString& url, const QRect& geometry);
};

// Firefox ESR from the system with a fresh profile: no first-run pages, updates, telemetry or
// session restore. It places its window itself; the test moves it.
class FirefoxWindow : public DesktopProgram {
public:
    static QString executable() { return QStringLiteral("/usr/lib/firefox-esr/firefox-esr"); }

    FirefoxWindow(const QString& url, const QRect& geometry);
};

// Mousepad, a GTK text editor, with one empty document, its settings in memory and no D-Bus
// service of its own, so that it neither meets another instance nor keeps anything.
class MousepadWindow : public DesktopProgram {
public:
    static QString executable() { return QStringLiteral("/usr/bin/mousepad"); }

    MousepadWindow();
};

// Whether the program's executable is there.
bool installed(const QString& executable);
