// A program that floods a Wayland desktop's clipboard with pictures that cannot be read: it copies
// COUNT offers of image/png through data control, one every INTERVAL milliseconds, each with bytes of
// its own that no decoder takes, and hands each one over whole to every reader. It prints "offered
// COUNT" after the last copy and serves that one until it is killed.
#include "tests/wayland/DataControlCopier.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

// The bytes of every offer made, where each source finds its own: a PNG signature, so that the offer
// is taken for a picture, and then no chunk.
std::list<std::string> offers;
std::string& offerBytes(int n) {
    return offers.emplace_back("\x89PNG\r\n\x1a\n damaged copy " + std::to_string(n));
}

void onSend(void* data, zwlr_data_control_source_v1*, const char*, std::int32_t fd) {
    const auto& bytes = *static_cast<const std::string*>(data);
    // A reader that has moved on to a newer copy may have closed its end already.
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) && errno != EPIPE)
        std::perror("write");
    ::close(fd);
}
void onCancelled(void*, zwlr_data_control_source_v1* source) {
    zwlr_data_control_source_v1_destroy(source);
}

// Dispatches the display's events until the time comes, so that readers are served meanwhile.
bool dispatchUntil(wl_display* display, std::chrono::steady_clock::time_point until) {
    for (;;) {
        if (wl_display_flush(display) < 0)
            return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        pollfd events{.fd = wl_display_get_fd(display), .events = POLLIN, .revents = 0};
        const int ready = ::poll(&events, 1, static_cast<int>(left.count()));
        if (ready < 0)
            return false;
        if (ready > 0 && wl_display_dispatch(display) < 0)
            return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s COUNT INTERVAL_MS\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const std::chrono::milliseconds interval{std::atoi(argv[2])};
    std::signal(SIGPIPE, SIG_IGN);
    DataControlCopier copier;
    if (!ConnectDataControl(copier))
        return EXIT_FAILURE;
    static constexpr zwlr_data_control_source_v1_listener sourceListener{.send = &onSend,
                                                                         .cancelled = &onCancelled};
    auto next = std::chrono::steady_clock::now();
    for (int n = 1; n <= count; ++n) {
        CopyOffer(copier, "image/png", offerBytes(n), sourceListener);
        next += interval;
        if (!dispatchUntil(copier.display, next))
            return EXIT_FAILURE;
    }
    std::printf("offered %d\n", count);
    std::fflush(stdout);
    while (wl_display_dispatch(copier.display) >= 0) {
    }
    return EXIT_FAILURE;
}
