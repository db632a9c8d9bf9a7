#include "tests/support/ModalCloser.h"

#include <QApplication>
#include <QDialog>

namespace testing_support {

ModalCloser::ModalCloser(Handler handler) : m_handler(std::move(handler)) {
    connect(&m_timer, &QTimer::timeout, this, &ModalCloser::poll);
    m_timer.start(20);
}

void ModalCloser::poll() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || dialog == m_last)
        return;
    m_last = dialog;
    m_seen.append(QString::fromUtf8(dialog->metaObject()->className()));
    if (m_handler)
        m_handler(*dialog);
    else
        dialog->reject();
}

} // namespace testing_support
