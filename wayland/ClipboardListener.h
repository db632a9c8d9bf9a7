#pragma once

#include "base/Error.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class CPipeTransfer;
class QSocketNotifier;
struct wl_display;
struct wl_registry;
struct wl_seat;

// Watches the clipboard of a Wayland desktop on a connection of its own, through the data-control
// protocol the compositor offers (ext_data_control_manager_v1, else zwlr_data_control_manager_v1), so
// that a copy made in any program arrives whichever window has the focus. Runs on the thread that
// created it, from that thread's event loop; nothing blocks it but the start.
//
// For each new clipboard selection it asks chooseType which of the offered types to read, reads that
// one through a pipe, and emits pictureOffered with the bytes. A selection the chooser gives no type
// for (text, file lists) is not read, only announced. A transfer larger than maxBytes, or one that
// has not ended at the deadline, is abandoned with transferFailed; a new selection abandons the
// transfer before it without a word. The selection there is when the listener starts is not
// reported: the caller reads the clipboard it starts with itself.
class CClipboardListener : public QObject {
    Q_OBJECT
public:
    using TypeChooser = std::function<QString(const QStringList& offered)>;
    static constexpr std::chrono::milliseconds TransferDeadline{5000};

    CClipboardListener(TypeChooser chooseType, qsizetype maxBytes, QObject* parent = nullptr);
    ~CClipboardListener() override;
    CClipboardListener(const CClipboardListener&) = delete;
    CClipboardListener& operator=(const CClipboardListener&) = delete;

    // Connects to the compositor named by WAYLAND_DISPLAY and binds the data-control device of its
    // first seat. False, with nothing left open, where there is no such compositor or it offers
    // neither protocol: then the window system's own clipboard notifications are all there is.
    bool Start();
    bool active() const { return m_device != nullptr; }
    // The manager interface bound, empty when inactive.
    QString protocolName() const { return m_protocol_name; }

    void SetTransferDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }

signals:
    void pictureOffered(const QString& mime, const QByteArray& bytes);
    void transferFailed(const CError& error);
    // A new selection that the chooser gives no type for, or an emptied clipboard. Emitted while the
    // listener reads the compositor's events, which a slot must not wait in (no message box).
    void selectionWithoutPicture();
    // The connection or the seat's device was lost; no more selections come from this listener.
    void stopped();

private:
    class Events;
    struct Global {
        std::uint32_t name = 0;
        std::uint32_t version = 0;
        bool found() const { return version != 0; }
    };

    static void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                         std::uint32_t version);
    static void onGlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
    void dispatch();
    void flush();
    void startTransfer(class CSelectionOffer& offer, const QString& mime);
    void endTransfer();
    void stop();
    void disconnectDisplay();

    TypeChooser m_choose_type;
    qsizetype m_max_bytes;
    std::chrono::milliseconds m_deadline = TransferDeadline;
    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    Global m_ext, m_wlr, m_first_seat;
    QString m_protocol_name;
    std::unique_ptr<Events> m_events;
    std::unique_ptr<class CDataControlDevice> m_device;
    std::unique_ptr<QSocketNotifier> m_notifier;
    // A child that goes with deleteLater, as it ends from inside its own signals.
    CPipeTransfer* m_transfer = nullptr;
    // False while the start takes the selection the compositor sends first.
    bool m_reporting = false;
};
