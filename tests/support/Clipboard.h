#pragma once

#include <QByteArray>
#include <QString>

namespace testing_support {

// Puts data on the X clipboard from another process (xclip), as another program would. Returns
// false when xclip could not be run.
bool setClipboardFromProcess(const QString& mimeType, const QByteArray& data);

// Waits, processing events, until the condition holds or the time is up.
template <typename Condition> bool waitFor(Condition condition, int timeoutMs = 5000);

bool processEventsFor(int milliseconds);

} // namespace testing_support

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

template <typename Condition> bool testing_support::waitFor(Condition condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}
