#include "tests/support/Clipboard.h"

#include <QProcess>

namespace testing_support {

bool setClipboardFromProcess(const QString& mimeType, const QByteArray& data) {
    QProcess xclip;
    // xclip keeps serving the selection from a child of its own after the parent exits.
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-t"), mimeType, QStringLiteral("-i")});
    if (!xclip.waitForStarted(5000))
        return false;
    xclip.write(data);
    xclip.closeWriteChannel();
    return xclip.waitForFinished(10000) && xclip.exitCode() == 0;
}

bool processEventsFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return true;
}

} // namespace testing_support
