#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class QDialog;

namespace testing_support {

// Watches for modal dialogs while it lives; each one found is recorded (by class name) and handed
// to the handler, which by default rejects it. Lets a test run code that opens a modal dialog.
class ModalCloser : public QObject {
public:
    using Handler = std::function<void(QDialog&)>;
    explicit ModalCloser(Handler handler = {});

    QStringList seen() const { return m_seen; }

private:
    void poll();

    Handler m_handler;
    QTimer m_timer;
    QStringList m_seen;
    QPointer<QDialog> m_last;
};

} // namespace testing_support
