#pragma once

#include "tests/support/Wait.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <memory>

namespace testing_support {

// The X clipboard as one test sees it. Made in set-up, it takes the clipboard from whatever owns
// it and leaves it empty; set() hands it to an xclip process of its own, as another program would
// copy; the destructor ends that process, so no picture outlives the test that copied it.
class TestClipboard {
public:
    TestClipboard();
    ~TestClipboard();
    TestClipboard(const TestClipboard&) = delete;
    TestClipboard& operator=(const TestClipboard&) = delete;

    // Returns once xclip owns the clipboard and this process has handled every notification of the
    // change; false when xclip could not take it.
    bool set(const QString& mimeType, const QByteArray& data);
    // The same without running this process's event loop: returns once xclip owns the clipboard,
    // before this process has seen the change.
    bool serve(const QString& mimeType, const QByteArray& data);
    // Takes the clipboard away from its owner, leaving nothing on it, and waits until this process
    // has seen that.
    bool clear();

private:
    void endServer();

    std::unique_ptr<QProcess> m_server;
};

// The clipboard's content in one target ("TARGETS" lists them) as another program reads it with
// xclip, while this process's event loop runs, so that this process may be the owner that answers.
// Empty when xclip reads nothing in time.
QByteArray readClipboard(const QString& target);

// Delivers every window-system event that the X server has sent so far: a round trip, then the
// queue. Whatever happened on the display before the call has been handled after it.
void settleDisplay();

} // namespace testing_support
