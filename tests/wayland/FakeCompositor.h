#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// A Wayland server on a thread of its own with one seat and ext_data_control_manager_v1, the
// protocol that none of the desktops the tests start offers yet. It sets clipboard selections on
// command and serves each offer's bytes to whoever asks for any of its types.
class FakeCompositor {
public:
    FakeCompositor();
    ~FakeCompositor();
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    // The absolute socket path, for WAYLAND_DISPLAY; empty when the server could not start.
    QByteArray socket() const;

    enum class Serving {
        Everything, // writes the bytes and closes its end
        Nothing,    // keeps its end open and writes nothing, like a source that hangs
    };
    // Offers the types as the new selection, or as the primary selection.
    void Select(const QStringList& types, const QByteArray& bytes, Serving serving = Serving::Everything);
    void SelectPrimary(const QStringList& types, const QByteArray& bytes);
    // Tells every data device that it is finished.
    void FinishDevices();
    // The types clients asked to receive, in order.
    QStringList requested() const;

    struct Server; // the server's state, shared with its thread

private:
    std::unique_ptr<Server> m_server;
};
