#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>

namespace testing_support {

// Waits, processing events, until the condition holds or the time is up.
template <typename Condition> bool waitFor(Condition condition, int timeoutMs = 5000);

bool processEventsFor(int milliseconds);

// Runs everything this thread has queued for the receiver so far; false when that did not happen in
// time.
bool deliverQueued(QObject& receiver);

} // namespace testing_support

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
