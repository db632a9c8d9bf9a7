#include "tests/support/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace testing_support {

namespace {

bool offers(const QString& mimeType) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(mimeType);
}

bool offersNothing() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return !data || data->formats().isEmpty();
}

void startReading(QProcess& reader, const QString& target) {
    reader.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                           QStringLiteral("clipboard"), QStringLiteral("-t"), target});
}

// The clipboard's formats as another program reads them, without this process's event loop.
QByteArray targetsOffered() {
    QProcess reader;
    startReading(reader, QStringLiteral("TARGETS"));
    if (!reader.waitForFinished(5000))
        return {};
    return reader.readAllStandardOutput();
}

} // namespace

QByteArray readClipboard(const QString& target) {
    QProcess reader;
    startReading(reader, target);
    if (!waitFor([&] { return reader.state() == QProcess::NotRunning; }, 10000)) {
        reader.kill();
        reader.waitForFinished(5000);
        return {};
    }
    return reader.readAllStandardOutput();
}

void settleDisplay() {
    for (int round = 0; round < 2; ++round) {
        QGuiApplication::sync();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

TestClipboard::TestClipboard() {
    clear();
}

TestClipboard::~TestClipboard() {
    endServer();
    settleDisplay();
}

void TestClipboard::endServer() {
    if (!m_server)
        return;
    // The server closes its display connection when it ends, and the selection goes with it.
    m_server->terminate();
    if (!m_server->waitForFinished(5000)) {
        m_server->kill();
        m_server->waitForFinished(5000);
    }
    m_server.reset();
}

bool TestClipboard::clear() {
    endServer();
    QGuiApplication::clipboard()->clear();
    return waitFor([] {
        settleDisplay();
        return offersNothing();
    });
}

bool TestClipboard::set(const QString& mimeType, const QByteArray& data) {
    if (!serve(mimeType, data))
        return false;
    // The notification of the new owner was sent before the round trip in here.
    return waitFor([&] {
        settleDisplay();
        return offers(mimeType);
    });
}

bool TestClipboard::serve(const QString& mimeType, const QByteArray& data) {
    endServer();
    m_server = std::make_unique<QProcess>();
    m_server->setProcessChannelMode(QProcess::MergedChannels);
    // In verbose mode xclip stays in the foreground and says when it serves the selection.
    m_server->start(QStringLiteral("xclip"),
                    {QStringLiteral("-verbose"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                     QStringLiteral("-t"), mimeType, QStringLiteral("-i")});
    if (!m_server->waitForStarted(5000))
        return false;
    m_server->write(data);
    m_server->closeWriteChannel();
    QByteArray said;
    while (!said.contains("Waiting for selection requests")) {
        if (!m_server->waitForReadyRead(10000))
            return false;
        said += m_server->readAll();
    }
    // It says so just before its request reaches the server; another reader tells when it has.
    QElapsedTimer timer;
    timer.start();
    while (!targetsOffered().contains(mimeType.toUtf8())) {
        if (timer.elapsed() > 10000)
            return false;
        QThread::msleep(10);
    }
    return true;
}

} // namespace testing_support
