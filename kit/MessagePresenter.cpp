#include "kit/MessagePresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <atomic>

namespace kit {
namespace {

QMessageBox::Icon iconFor(unsigned type) {
    switch (type & mb::IconMask) {
    case mb::IconError:
        return QMessageBox::Critical;
    case mb::IconQuestion:
        return QMessageBox::Question;
    case mb::IconWarning:
        return QMessageBox::Warning;
    case mb::IconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

QMessageBox::StandardButtons buttonsFor(unsigned type) {
    switch (type & mb::ButtonMask) {
    case mb::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case mb::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    default:
        return QMessageBox::Ok;
    }
}

int resultFor(int button) {
    switch (button) {
    case QMessageBox::Cancel:
        return mb::IdCancel;
    case QMessageBox::Yes:
        return mb::IdYes;
    case QMessageBox::No:
        return mb::IdNo;
    default:
        return mb::IdOk;
    }
}

class BoxPresenter final : public MessagePresenter {
public:
    int present(const Message& message) override {
        QMessageBox box(iconFor(message.type), message.caption, message.text, buttonsFor(message.type),
                        message.owner.data());
        box.setWindowModality(message.owner ? Qt::WindowModal : Qt::ApplicationModal);
        box.setWindowFlag(Qt::WindowStaysOnTopHint, (message.type & mb::TopMost) != 0);
        return resultFor(box.exec());
    }
};

BoxPresenter defaultPresenter;
std::atomic<MessagePresenter*> currentPresenter{&defaultPresenter};

bool onUserInterfaceThread() {
    auto* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

} // namespace

int showMessage(QWidget* owner, const QString& text, const QString& caption, unsigned type) {
    const Message message{owner, text, caption, type};
    if (onUserInterfaceThread())
        return currentPresenter.load()->present(message);
    int result = 0;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { result = currentPresenter.load()->present(message); },
        Qt::BlockingQueuedConnection);
    return result;
}

MessagePresenter* setMessagePresenter(MessagePresenter* presenter) {
    return currentPresenter.exchange(presenter ? presenter : &defaultPresenter);
}

} // namespace kit
