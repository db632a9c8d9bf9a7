#pragma once

#include <QByteArray>
#include <QString>

#include <type_traits>

namespace detail {
// printf arguments: texts are held as UTF-8 bytes for the length of the call, numbers pass as they are.
inline QByteArray printfHold(const QString& text) {
    return text.toUtf8();
}
inline QByteArray printfHold(const char* text) {
    return QByteArray(text);
}
template <typename T>
requires std::is_arithmetic_v<T> T printfHold(T value) {
    return value;
}
inline const char* printfPass(const QByteArray& bytes) {
    return bytes.constData();
}
template <typename T>
requires std::is_arithmetic_v<T> T printfPass(T value) {
    return value;
}
template <typename... Held> QString formatHeld(const char* format, const Held&... held) {
    return QString::asprintf(format, printfPass(held)...);
}
} // namespace detail

// printf-style formatting in which %s takes a QString or a UTF-8 text.
template <typename... Args> QString FormatText(const char* format, const Args&... args) {
    return detail::formatHeld(format, detail::printfHold(args)...);
}

// The value by which operations report success or failure: a flag, and a message to which every
// caller that passes the failure on adds its own context line on top.
class CError {
public:
    CError() = default;
    CError(const CError&) = default;
    CError& operator=(const CError&) = default;
    virtual ~CError() = default;

    bool IsError() const { return !m_success; }
    void SetOk() { m_success = true; }
    void SetError() { m_success = false; }
    QString GetText() const { return m_message; }
    void ClearText() { m_message.clear(); }

    // Puts a context line in front of the message; earlier lines are indented by one more tab.
    void AddText(const QString& text);
    template <typename... Args> void AddFormat(const char* format, const Args&... args) {
        AddText(FormatText(format, args...));
    }
    // Adds the text of a system error code; 0 stands for the calling thread's last error (errno).
    void AddSystemError(unsigned code);
    // Adds the error text of a library call that stands in for a system call (libcurl, QSettings,
    // the keyring), cleaned the same way as a system text.
    void AddSystemText(const QString& text);

private:
    int m_success = 1;
    QString m_message;
};

// A failure with one line of text.
inline CError ErrorWithText(const QString& text) {
    CError error;
    error.SetError();
    error.AddText(text);
    return error;
}

// A failure of one input file, named as the user knows it: the name, a colon and the failure's text,
// "photo.png: is a folder". The window names a file by its path; the upload command by the argument,
// with the text on one line.
CError NamedFailure(const QString& name, const CError& error);

// Text of a system error code, or an empty text when the system has none for it.
QString SystemErrorText(int code);
