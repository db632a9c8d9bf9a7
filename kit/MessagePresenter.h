#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace kit {

// Message-box type flags and results, numbered as on the desktop the program came from, so that
// stored type values keep their meaning.
namespace mb {
inline constexpr unsigned Ok = 0x0;
inline constexpr unsigned OkCancel = 0x1;
inline constexpr unsigned YesNo = 0x4;
inline constexpr unsigned IconError = 0x10;
inline constexpr unsigned IconQuestion = 0x20;
inline constexpr unsigned IconWarning = 0x30;
inline constexpr unsigned IconInformation = 0x40;
inline constexpr unsigned IconMask = 0xF0;
inline constexpr unsigned ButtonMask = 0xF;
inline constexpr unsigned TopMost = 0x40000;

inline constexpr int IdOk = 1;
inline constexpr int IdCancel = 2;
inline constexpr int IdYes = 6;
inline constexpr int IdNo = 7;
} // namespace mb

struct Message {
    QPointer<QWidget> owner;
    QString text;
    QString caption;
    unsigned type = 0;
};

// Shows message boxes. Every box of the program goes through the current presenter, so that tests
// can record the text and answer without blocking.
class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    virtual int present(const Message& message) = 0;
};

// Shows a modal message box through the current presenter and returns the button pressed. Called
// from a worker thread, the box is shown by the user-interface thread while the caller waits.
int showMessage(QWidget* owner, const QString& text, const QString& caption, unsigned type);

// Installs a presenter and returns the previous one; null restores the default QMessageBox one.
MessagePresenter* setMessagePresenter(MessagePresenter* presenter);

} // namespace kit
