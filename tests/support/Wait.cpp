#include "tests/support/Wait.h"

namespace testing_support {

bool processEventsFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return true;
}

bool deliverQueued(QObject& receiver) {
    bool delivered = false;
    QMetaObject::invokeMethod(
        &receiver, [&] { delivered = true; }, Qt::QueuedConnection);
    return waitFor([&] { return delivered; });
}

} // namespace testing_support
