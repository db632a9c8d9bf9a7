#include "wayland/ClipboardListener.h"

#include "wayland/DataControl.h"
#include "wayland/PipeTransfer.h"

#include <QSocketNotifier>

#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// Turns the device's events into calls on the listener.
class CClipboardListener::Events final : public CSelectionEvents {
public:
    explicit Events(CClipboardListener& listener) : m_listener(listener) {}
    void OnSelection(CSelectionOffer* offer) override {
        m_listener.endTransfer();
        if (!m_listener.m_reporting)
            return;
        const QString mime = offer ? m_listener.m_choose_type(offer->types) : QString();
        if (mime.isEmpty())
            emit m_listener.selectionWithoutPicture();
        else
            m_listener.startTransfer(*offer, mime);
    }
    void OnFinished() override {
        // This runs inside the dispatch of the connection that stopping closes.
        QMetaObject::invokeMethod(&m_listener, &CClipboardListener::stop, Qt::QueuedConnection);
    }

private:
    CClipboardListener& m_listener;
};

namespace {

CError pipeFailed() {
    CError error;
    error.SetError();
    error.AddSystemError(0);
    error.AddText(QStringLiteral("The picture could not be read from the clipboard."));
    return error;
}

} // namespace

CClipboardListener::CClipboardListener(TypeChooser chooseType, qsizetype maxBytes, QObject* parent)
    : QObject(parent), m_choose_type(std::move(chooseType)), m_max_bytes(maxBytes) {}

CClipboardListener::~CClipboardListener() {
    disconnectDisplay();
}

// Records the first global of each kind the listener may bind; the registry announces each once.
void CClipboardListener::onGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface,
                                  std::uint32_t version) {
    auto& listener = *static_cast<CClipboardListener*>(data);
    Global* global = nullptr;
    if (std::strcmp(interface, ManagerInterfaceName(DataControlProtocol::Ext)) == 0)
        global = &listener.m_ext;
    else if (std::strcmp(interface, ManagerInterfaceName(DataControlProtocol::Wlr)) == 0)
        global = &listener.m_wlr;
    else if (std::strcmp(interface, wl_seat_interface.name) == 0)
        global = &listener.m_first_seat;
    if (global && !global->found())
        *global = {name, version};
}

void CClipboardListener::onGlobalRemove(void*, wl_registry*, std::uint32_t) {
    // A seat that goes away makes its device send finished, which stops the listener.
}

bool CClipboardListener::Start() {
    static constexpr wl_registry_listener registryListener{.global = &onGlobal,
                                                           .global_remove = &onGlobalRemove};
    if (m_display || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    m_display = wl_display_connect(nullptr);
    if (!m_display)
        return false;
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &registryListener, this);
    if (wl_display_roundtrip(m_display) < 0 || !m_first_seat.found() || (!m_ext.found() && !m_wlr.found())) {
        disconnectDisplay();
        return false;
    }
    const DataControlProtocol protocol = m_ext.found() ? DataControlProtocol::Ext : DataControlProtocol::Wlr;
    const Global manager = m_ext.found() ? m_ext : m_wlr;
    m_seat = static_cast<wl_seat*>(wl_registry_bind(m_registry, m_first_seat.name, &wl_seat_interface, 1));
    m_events = std::make_unique<Events>(*this);
    m_device = BindDataControl(protocol, m_registry, manager.name, manager.version, m_seat, *m_events);
    // The compositor answers a new device with the selection there is, which is no change.
    if (wl_display_roundtrip(m_display) < 0) {
        disconnectDisplay();
        return false;
    }
    m_protocol_name = QString::fromLatin1(ManagerInterfaceName(protocol));
    m_reporting = true;
    m_notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(m_display), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &CClipboardListener::dispatch);
    return true;
}

void CClipboardListener::dispatch() {
    // The notifier says the socket has bytes, so this read does not wait.
    if (wl_display_dispatch(m_display) < 0) {
        stop();
        return;
    }
    flush();
}

void CClipboardListener::flush() {
    // Requests are a few small messages; a full socket would only delay them to the next flush.
    if (m_display && wl_display_flush(m_display) < 0 && errno != EAGAIN)
        stop();
}

void CClipboardListener::startTransfer(CSelectionOffer& offer, const QString& mime) {
    // Only our end is non-blocking: the source's end stays as plain as a pipe is, since a source
    // that meets EAGAIN in the middle of writing may give up.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        emit transferFailed(pipeFailed());
        return;
    }
    if (::fcntl(fds[0], F_SETFL, O_NONBLOCK) != 0) {
        const CError error = pipeFailed();
        ::close(fds[0]);
        ::close(fds[1]);
        emit transferFailed(error);
        return;
    }
    offer.Receive(mime, fds[1]);
    // The request carries a copy of the write end; ours goes, so that the end of the file comes
    // when the source closes its copy.
    flush();
    ::close(fds[1]);
    m_transfer = new CPipeTransfer(fds[0], m_max_bytes, m_deadline, this);
    connect(m_transfer, &CPipeTransfer::finished, this, [this, mime](const QByteArray& bytes) {
        endTransfer();
        emit pictureOffered(mime, bytes);
    });
    connect(m_transfer, &CPipeTransfer::failed, this, [this](const CError& error) {
        endTransfer();
        emit transferFailed(error);
    });
}

void CClipboardListener::endTransfer() {
    if (!m_transfer)
        return;
    m_transfer->disconnect(this);
    m_transfer->deleteLater();
    m_transfer = nullptr;
}

void CClipboardListener::stop() {
    if (!m_display)
        return;
    disconnectDisplay();
    emit stopped();
}

void CClipboardListener::disconnectDisplay() {
    endTransfer();
    m_notifier.reset();
    m_reporting = false;
    m_protocol_name.clear();
    m_device.reset();
    m_events.reset();
    if (m_seat)
        wl_seat_destroy(m_seat);
    m_seat = nullptr;
    if (m_registry)
        wl_registry_destroy(m_registry);
    m_registry = nullptr;
    if (m_display)
        wl_display_disconnect(m_display);
    m_display = nullptr;
    m_ext = m_wlr = m_first_seat = {};
}
