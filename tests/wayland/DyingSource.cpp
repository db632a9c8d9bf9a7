// A program that copies a picture on a Wayland desktop and dies while it hands the picture over:
// it offers image/png through data control, writes the first half of the file named on the command
// line to the first reader, and ends without closing anything itself.
#include "tests/wayland/DataControlCopier.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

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
    picture.assign(std::istreambuf_iterator<char>(file), {});
    DataControlCopier copier;
    if (picture.empty() || !ConnectDataControl(copier))
        return EXIT_FAILURE;
    static constexpr zwlr_data_control_source_v1_listener sourceListener{.send = &onSend,
                                                                         .cancelled = &onCancelled};
    CopyOffer(copier, "image/png", picture, sourceListener);
    wl_display_roundtrip(copier.display);
    std::puts("copied");
    std::fflush(stdout);
    while (wl_display_dispatch(copier.display) >= 0) {
    }
    return EXIT_FAILURE;
}
