/*
 * Binds the data-control manager and a seat as the registry announces them, then puts sources on
 * that seat's clipboard. CopyOffer uses the manager and device unchecked, so ConnectDataControl
 * must have returned true first.
 */
#include "tests/wayland/DataControlCopier.h"

#include <cstring>

namespace {

// With two seats announced, the null check keeps the first.
void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto& copier = *static_cast<DataControlCopier*>(data);
    if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0 && !copier.manager)
        copier.manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !copier.seat)
        copier.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}
// libwayland aborts on an event whose handler is null, so this one exists though it does nothing.
void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

} // namespace

bool ConnectDataControl(DataControlCopier& copier) {
    copier.display = wl_display_connect(nullptr);
    if (!copier.display)
        return false;
    // Static because libwayland keeps the pointer, not a copy.
    static constexpr wl_registry_listener registryListener{.global = &onGlobal,
                                                           .global_remove = &onGlobalRemove};
    wl_registry_add_listener(wl_display_get_registry(copier.display), &registryListener, &copier);
    // Globals arrive as events, so both pointers stay null until this roundtrip dispatches them.
    if (wl_display_roundtrip(copier.display) < 0 || !copier.manager || !copier.seat)
        return false;
    copier.device = zwlr_data_control_manager_v1_get_data_device(copier.manager, copier.seat);
    return true;
}

zwlr_data_control_source_v1* CopyOffer(DataControlCopier& copier, const char* mime, std::string& bytes,
                                       const zwlr_data_control_source_v1_listener& listener) {
    zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(copier.manager);
    zwlr_data_control_source_v1_add_listener(source, &listener, &bytes);
    // Types must be offered before set_selection; offering later is a protocol error.
    zwlr_data_control_source_v1_offer(source, mime);
    // This only queues the request; the caller must flush or dispatch the display to send it.
    zwlr_data_control_device_v1_set_selection(copier.device, source);
    return source;
}
