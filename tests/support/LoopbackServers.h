#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testing_support {

// A static file server on 127.0.0.1 (Python's http.server) serving a folder of its own; missing
// files get its 404 page.
class StaticHttpServer {
public:
    StaticHttpServer();
    ~StaticHttpServer();
    StaticHttpServer(const StaticHttpServer&) = delete;
    StaticHttpServer& operator=(const StaticHttpServer&) = delete;

    bool started() const { return m_port != 0; }
    QString url(const QString& path) const;
    void putFile(const QString& path, const QByteArray& bytes) const;

private:
    QTemporaryDir m_root;
    QProcess m_process;
    int m_port = 0;
};

// A server that accepts connections and never answers.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A loopback port on which nothing listens.
int unusedPort();

} // namespace testing_support
