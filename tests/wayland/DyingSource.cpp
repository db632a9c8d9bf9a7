// A program that copies a picture on a Wayland desktop and dies while it hands the picture over:
// it offers image/png through data control, writes the first half of the file named on the command
// line to the first reader, and ends without closing anything itself.
#include "wayland/protocols/wlr-data-control-unstable-v1-client.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

// Filled by onGlobal() during the first roundtrip; a member that is still null afterwards was not
// announced.
struct Globals {
    zwlr_data_control_manager_v1* manager = nullptr;
    wl_seat* seat = nullptr;
};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto& globals = *static_cast<Globals*>(data);
    // The first global of each kind is kept, and both are bound at version 1, whatever version the
    // compositor announces.
    if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0 && !globals.manager)
        globals.manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals.seat)
        globals.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}
// Does nothing, but libwayland calls through the listener's entry, which must therefore not be
// null.
void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

std::string picture;

void onSend(void*, zwlr_data_control_source_v1*, const char*, std::int32_t fd) {
    // Rounds down: of 1001 bytes, 500 are written.
    const std::size_t half = picture.size() / 2;
    if (::write(fd, picture.data(), half) != static_cast<ssize_t>(half))
        std::perror("write");
    // Flushed by hand, because _Exit() does not flush stdio.
    std::puts("died");
    std::fflush(stdout);
    // Leaves the descriptor and the Wayland connection for the kernel to close, so the reader
    // meets the end of the data after half a picture.
    std::_Exit(EXIT_SUCCESS);
}
void onCancelled(void*, zwlr_data_control_source_v1*) {
    std::puts("cancelled before anyone read");
    std::fflush(stdout);
    std::_Exit(EXIT_FAILURE);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PICTURE\n", argv[0]);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    // A file that cannot be opened yields an empty picture, which is turned down below.
    picture.assign(std::istreambuf_iterator<char>(file), {});
    wl_display* display = wl_display_connect(nullptr);
    if (!display || picture.empty())
        return EXIT_FAILURE;
    Globals globals;
    // libwayland keeps the pointer to a listener, not a copy, so both listeners are static.
    static constexpr wl_registry_listener registryListener{.global = &onGlobal,
                                                           .global_remove = &onGlobalRemove};
    wl_registry_add_listener(wl_display_get_registry(display), &registryListener, &globals);
    // Waits until the compositor has announced its globals; before that the check below would find
    // nulls.
    wl_display_roundtrip(display);
    if (!globals.manager || !globals.seat)
        return EXIT_FAILURE;
    zwlr_data_control_device_v1* device =
        zwlr_data_control_manager_v1_get_data_device(globals.manager, globals.seat);
    zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(globals.manager);
    static constexpr zwlr_data_control_source_v1_listener sourceListener{.send = &onSend,
                                                                         .cancelled = &onCancelled};
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, nullptr);
    // The type must be offered before set_selection; the protocol treats a later offer as an
    // error.
    zwlr_data_control_source_v1_offer(source, "image/png");
    zwlr_data_control_device_v1_set_selection(device, source);
    // A reader can already be served in here, in which case onSend() ends the process and "copied"
    // is never printed.
    wl_display_roundtrip(display);
    std::puts("copied");
    std::fflush(stdout);
    // Success leaves through onSend(), so falling out of this loop means that the connection
    // failed.
    while (wl_display_dispatch(display) >= 0) {
    }
    return EXIT_FAILURE;
}
