/*
 * Plays the compositor's side of the clipboard protocol against real clients, over a socket in a
 * temporary directory. Public calls do not touch Wayland objects themselves: they post closures to
 * a queue and wake the server thread through an eventfd, and runCommands() executes them there.
 * Commands then send offers to the data devices that clients have created, and receive() answers
 * requests for the content. The mutex guards the command queue and the list of requested types;
 * devices, offers and held descriptors belong to the thread, and the destructor touches them after
 * the join.
 */
#include "tests/wayland/FakeCompositor.h"

#include "wayland/protocols/ext-data-control-v1-server.h"

#include <QFile>
#include <QTemporaryDir>

#include <wayland-server.h>

#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include <cstring>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The content behind one offer resource, which holds a pointer to it as user data. It must stay at
// the same address until that resource is destroyed.
struct OfferData {
    FakeCompositor::Server* server;
    QByteArray bytes;
    FakeCompositor::Serving serving;
};

} // namespace

struct FakeCompositor::Server {
    QTemporaryDir runtime;
    wl_display* display = wl_display_create();
    // Non-blocking, so the read in runCommands() cannot hang the server thread.
    int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Destroying the display frees no source of its loop: this one is removed before it.
    wl_event_source* wakeSource = nullptr;
    // Atomic, because the destructor clears it while the server thread reads it.
    std::atomic<bool> running{true};
    std::thread thread;

    // Touched by the server thread only.
    std::vector<wl_resource*> devices;
    // A list, because adding or removing other entries does not move an element, and resources
    // point at them.
    std::list<OfferData> offers; // each goes with its resource
    std::vector<int> heldFds;

    mutable std::mutex mutex; // guards what follows
    std::vector<std::function<void()>> commands;
    QStringList requested;

    // Runs a command on the server's thread.
    void post(std::function<void()> command) {
        {
            const std::lock_guard lock(mutex);
            commands.push_back(std::move(command));
        }
        // Written after the command is queued, so the woken thread finds it. Several posts before
        // a wake-up add up in the counter and are handled together.
        const std::uint64_t one = 1;
        (void)!::write(wakeFd, &one, sizeof one);
    }
};

namespace {

using Server = FakeCompositor::Server;

void destroyResource(wl_client*, wl_resource* resource) {
    wl_resource_destroy(resource);
}

// The type is noted before any byte is written, so a client that has its data already appears in
// requested(). For Serving::Nothing the descriptor stays open until the destructor, and the reader
// sees neither data nor an end; otherwise the close marks the end of the data.
void receive(wl_client*, wl_resource* resource, const char* mime, std::int32_t fd) {
    auto* offer = static_cast<OfferData*>(wl_resource_get_user_data(resource));
    {
        const std::lock_guard lock(offer->server->mutex);
        offer->server->requested.append(QString::fromUtf8(mime));
    }
    if (offer->serving == FakeCompositor::Serving::Nothing) {
        offer->server->heldFds.push_back(fd);
        return;
    }
    (void)!::write(fd, offer->bytes.constData(), static_cast<std::size_t>(offer->bytes.size()));
    ::close(fd);
}

const struct ext_data_control_offer_v1_interface OfferImplementation {
    .receive = &receive, .destroy = &destroyResource
};

// Serves both the clipboard and the primary request: a client's own selection is ignored, and
// selections come from Select() and SelectPrimary().
void setSelection(wl_client*, wl_resource*, wl_resource*) {}

const struct ext_data_control_device_v1_interface DeviceImplementation {
    .set_selection = &setSelection, .destroy = &destroyResource, .set_primary_selection = &setSelection
};

void getDataDevice(wl_client* client, wl_resource* manager, std::uint32_t id, wl_resource*) {
    auto* server = static_cast<Server*>(wl_resource_get_user_data(manager));
    wl_resource* device = wl_resource_create(client, &ext_data_control_device_v1_interface, 1, id);
    wl_resource_set_implementation(device, &DeviceImplementation, server, [](wl_resource* resource) {
        auto& devices = static_cast<Server*>(wl_resource_get_user_data(resource))->devices;
        // Also runs when the client disconnects, since that destroys its resources. Without it
        // select() would send events to a freed device.
        std::erase(devices, resource);
    });
    // select() reaches the devices listed at that moment. One created after a Select() hears of no
    // selection until the next.
    server->devices.push_back(device);
    // As a compositor does: the selection there is, here none.
    ext_data_control_device_v1_send_selection(device, nullptr);
}

void createDataSource(wl_client*, wl_resource*, std::uint32_t) {}

const struct ext_data_control_manager_v1_interface ManagerImplementation {
    .create_data_source = &createDataSource, .get_data_device = &getDataDevice, .destroy = &destroyResource
};

void bindManager(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    wl_resource* manager =
        wl_resource_create(client, &ext_data_control_manager_v1_interface, int(version), id);
    // Passes the Server on as user data, which is where getDataDevice() finds it.
    wl_resource_set_implementation(manager, &ManagerImplementation, data, nullptr);
}

void bindSeat(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
    // The listener asks the seat for nothing.
    wl_resource_set_implementation(wl_resource_create(client, &wl_seat_interface, int(version), id), nullptr,
                                   nullptr, nullptr);
}

// Introduces an offer of the types to every device, then names it the selection or the primary one.
void select(Server& server, const QStringList& types, const QByteArray& bytes,
            FakeCompositor::Serving serving, bool primary) {
    for (wl_resource* device : server.devices) {
        // A resource belongs to one client, so each device gets an offer of its own. Id 0 makes
        // libwayland allocate an id from the server's range.
        wl_resource* offer =
            wl_resource_create(wl_resource_get_client(device), &ext_data_control_offer_v1_interface, 1, 0);
        OfferData& data = server.offers.emplace_back(OfferData{&server, bytes, serving});
        wl_resource_set_implementation(offer, &OfferImplementation, &data, [](wl_resource* resource) {
            auto* gone = static_cast<OfferData*>(wl_resource_get_user_data(resource));
            // Matches by address, since two offers may hold equal content.
            gone->server->offers.remove_if([gone](const OfferData& offer) { return &offer == gone; });
        });
        // The order is the protocol's: the offer is introduced, then its types are listed, and
        // then an event names it as the selection.
        ext_data_control_device_v1_send_data_offer(device, offer);
        for (const QString& type : types)
            ext_data_control_offer_v1_send_offer(offer, type.toUtf8().constData());
        if (primary)
            ext_data_control_device_v1_send_primary_selection(device, offer);
        else
            ext_data_control_device_v1_send_selection(device, offer);
    }
}

int runCommands(int fd, std::uint32_t, void* data) {
    // Reading resets the counter, or the loop would find the descriptor readable again and again.
    // It comes before the swap, so a command posted after the swap leaves a fresh wake-up behind.
    std::uint64_t count = 0;
    (void)!::read(fd, &count, sizeof count);
    auto& server = *static_cast<Server*>(data);
    std::vector<std::function<void()>> commands;
    {
        const std::lock_guard lock(server.mutex);
        commands.swap(server.commands);
    }
    // Run without the lock, so other threads can post meanwhile.
    for (const auto& command : commands)
        command();
    return 0;
}

// A listening socket at the path, handed to the server, which closes it.
bool listenOn(wl_display* display, const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Leaves room for the terminating zero: of the 108 bytes Linux has here, a path may use 107.
    if (std::size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Once wl_display_add_socket_fd() succeeds the display owns the descriptor; on any failure
    // before that it is closed here.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 16) != 0 || wl_display_add_socket_fd(display, fd) != 0) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace

FakeCompositor::FakeCompositor() : m_server(std::make_unique<Server>()) {
    Server& server = *m_server;
    const QByteArray path = QFile::encodeName(server.runtime.filePath(QStringLiteral("wayland-fake")));
    // On failure no thread is started, which is how socket() knows to return an empty path.
    if (!server.display || server.wakeFd < 0 || !listenOn(server.display, path))
        return;
    wl_global_create(server.display, &wl_seat_interface, 1, &server, &bindSeat);
    wl_global_create(server.display, &ext_data_control_manager_v1_interface, 1, &server, &bindManager);
    wl_event_loop* loop = wl_display_get_event_loop(server.display);
    server.wakeSource = wl_event_loop_add_fd(loop, server.wakeFd, WL_EVENT_READABLE, &runCommands, &server);
    // Started after the globals and the wake source exist, so the display is not used by two
    // threads at once. The 50 ms limit bounds how long a cleared running flag goes unnoticed, and
    // the flush sends events queued during the round.
    server.thread = std::thread([&server, loop] {
        while (server.running) {
            wl_event_loop_dispatch(loop, 50);
            wl_display_flush_clients(server.display);
        }
    });
}

// The join comes first, because what follows touches state of the server thread. Destroying the
// clients runs the resource callbacks, which still use the device and offer lists, so the Server
// has to outlive this body. Commands still queued by then are dropped.
FakeCompositor::~FakeCompositor() {
    Server& server = *m_server;
    server.running = false;
    if (server.thread.joinable())
        server.thread.join();
    for (const int fd : server.heldFds)
        ::close(fd);
    if (server.wakeSource)
        wl_event_source_remove(server.wakeSource);
    if (server.display) {
        wl_display_destroy_clients(server.display);
        wl_display_destroy(server.display);
    }
    if (server.wakeFd >= 0)
        ::close(server.wakeFd);
}

QByteArray FakeCompositor::socket() const {
    return m_server->thread.joinable()
               ? QFile::encodeName(m_server->runtime.filePath(QStringLiteral("wayland-fake")))
               : QByteArray();
}

void FakeCompositor::Select(const QStringList& types, const QByteArray& bytes, Serving serving) {
    // Captures copies, because the caller's arguments may be gone when the server thread runs
    // this. The call returns without waiting for the offer to be sent.
    m_server->post([this, types, bytes, serving] { select(*m_server, types, bytes, serving, false); });
}

void FakeCompositor::SelectPrimary(const QStringList& types, const QByteArray& bytes) {
    m_server->post([this, types, bytes] { select(*m_server, types, bytes, Serving::Everything, true); });
}

void FakeCompositor::FinishDevices() {
    m_server->post([this] {
        for (wl_resource* device : m_server->devices)
            ext_data_control_device_v1_send_finished(device);
    });
}

QStringList FakeCompositor::requested() const {
    // Copied under the lock, as receive() may be appending on the server thread.
    const std::lock_guard lock(m_server->mutex);
    return m_server->requested;
}
