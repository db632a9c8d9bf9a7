#include "wayland/DataControl.h"

#include "wayland/protocols/ext-data-control-v1-client.h"
#include "wayland/protocols/wlr-data-control-unstable-v1-client.h"

#include <wayland-client.h>

#include <algorithm>
#include <map>

namespace {

// Each protocol's names for the same things: the scanner names every type and function after the
// interface.
#define GLINTPOST_DATA_CONTROL_PROTOCOL(Name, prefix, newestVersion)                                         \
    struct Name {                                                                                            \
        using Manager = prefix##_manager_v1;                                                                 \
        using Device = prefix##_device_v1;                                                                   \
        using Offer = prefix##_offer_v1;                                                                     \
        using DeviceListener = prefix##_device_v1_listener;                                                  \
        using OfferListener = prefix##_offer_v1_listener;                                                    \
        static constexpr std::uint32_t NewestVersion = newestVersion;                                        \
        static const wl_interface* managerInterface() { return &prefix##_manager_v1_interface; }             \
        static constexpr auto getDataDevice = &prefix##_manager_v1_get_data_device;                          \
        static constexpr auto destroyManager = &prefix##_manager_v1_destroy;                                 \
        static constexpr auto addDeviceListener = &prefix##_device_v1_add_listener;                          \
        static constexpr auto destroyDevice = &prefix##_device_v1_destroy;                                   \
        static constexpr auto addOfferListener = &prefix##_offer_v1_add_listener;                            \
        static constexpr auto receive = &prefix##_offer_v1_receive;                                          \
        static constexpr auto destroyOffer = &prefix##_offer_v1_destroy;                                     \
    }

GLINTPOST_DATA_CONTROL_PROTOCOL(ExtProtocol, ext_data_control, 1);
// Version 2 adds the primary selection, which then arrives in offers of its own.
GLINTPOST_DATA_CONTROL_PROTOCOL(WlrProtocol, zwlr_data_control, 2);
#undef GLINTPOST_DATA_CONTROL_PROTOCOL

template <typename P> class Offer final : public CSelectionOffer {
public:
    explicit Offer(typename P::Offer* proxy) : m_proxy(proxy) {
        P::addOfferListener(m_proxy, &Listener, this);
    }
    ~Offer() override { P::destroyOffer(m_proxy); }
    Offer(const Offer&) = delete;
    Offer& operator=(const Offer&) = delete;

    void Receive(const QString& mime, int fd) override { P::receive(m_proxy, mime.toUtf8().constData(), fd); }

private:
    static void onType(void* data, typename P::Offer*, const char* mime) {
        static_cast<Offer*>(data)->types.append(QString::fromUtf8(mime));
    }
    static constexpr typename P::OfferListener Listener{.offer = &onType};

    typename P::Offer* m_proxy;
};

template <typename P> class Device final : public CDataControlDevice {
public:
    Device(typename P::Manager* manager, wl_seat* seat, CSelectionEvents& events)
        : m_manager(manager), m_device(P::getDataDevice(manager, seat)), m_events(events) {
        P::addDeviceListener(m_device, &Listener, this);
    }
    ~Device() override {
        m_selection.reset();
        m_announced.clear();
        if (m_device)
            P::destroyDevice(m_device);
        P::destroyManager(m_manager);
    }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

private:
    static Device& self(void* data) { return *static_cast<Device*>(data); }

    // An offer is announced first; a selection or primary_selection event then says what it is.
    static void onDataOffer(void* data, typename P::Device*, typename P::Offer* offer) {
        self(data).m_announced.emplace(offer, std::make_unique<Offer<P>>(offer));
    }
    static void onSelection(void* data, typename P::Device*, typename P::Offer* offer) {
        Device& device = self(data);
        device.m_selection = device.take(offer);
        device.m_events.OnSelection(device.m_selection.get());
    }
    static void onPrimarySelection(void* data, typename P::Device*, typename P::Offer* offer) {
        self(data).take(offer); // the primary selection is not watched; its offer goes at once
    }
    static void onFinished(void* data, typename P::Device*) {
        Device& device = self(data);
        device.m_selection.reset();
        device.m_announced.clear();
        P::destroyDevice(device.m_device);
        device.m_device = nullptr;
        device.m_events.OnFinished();
    }
    static constexpr typename P::DeviceListener Listener{.data_offer = &onDataOffer,
                                                         .selection = &onSelection,
                                                         .finished = &onFinished,
                                                         .primary_selection = &onPrimarySelection};

    std::unique_ptr<Offer<P>> take(typename P::Offer* offer) {
        const auto found = m_announced.find(offer);
        if (found == m_announced.end())
            return nullptr;
        std::unique_ptr<Offer<P>> taken = std::move(found->second);
        m_announced.erase(found);
        return taken;
    }

    typename P::Manager* m_manager;
    typename P::Device* m_device;
    CSelectionEvents& m_events;
    std::map<typename P::Offer*, std::unique_ptr<Offer<P>>> m_announced;
    std::unique_ptr<Offer<P>> m_selection;
};

template <typename P>
std::unique_ptr<CDataControlDevice> bind(wl_registry* registry, std::uint32_t registryName,
                                         std::uint32_t version, wl_seat* seat, CSelectionEvents& events) {
    auto* manager = static_cast<typename P::Manager*>(
        wl_registry_bind(registry, registryName, P::managerInterface(), std::min(version, P::NewestVersion)));
    return std::make_unique<Device<P>>(manager, seat, events);
}

} // namespace

const char* ManagerInterfaceName(DataControlProtocol protocol) {
    return protocol == DataControlProtocol::Ext ? ExtProtocol::managerInterface()->name
                                                : WlrProtocol::managerInterface()->name;
}

std::unique_ptr<CDataControlDevice> BindDataControl(DataControlProtocol protocol, wl_registry* registry,
                                                    std::uint32_t registryName, std::uint32_t version,
                                                    wl_seat* seat, CSelectionEvents& events) {
    if (protocol == DataControlProtocol::Ext)
        return bind<ExtProtocol>(registry, registryName, version, seat, events);
    return bind<WlrProtocol>(registry, registryName, version, seat, events);
}
