#pragma once

#include "wayland/protocols/wlr-data-control-unstable-v1-client.h"

#include <wayland-client.h>

#include <string>

// What a test program copies with on a Wayland desktop: the data-control manager and the device of
// the first seat, on the compositor named by WAYLAND_DISPLAY. The process ends without tearing them
// down, as a program that copies may.
struct DataControlCopier {
    wl_display* display = nullptr;
    zwlr_data_control_manager_v1* manager = nullptr;
    wl_seat* seat = nullptr;
    zwlr_data_control_device_v1* device = nullptr;
};

// Connects and binds; false where there is no compositor or it offers no data control.
bool ConnectDataControl(DataControlCopier& copier);

// Makes a source that offers the one type the selection; the listener's calls get the bytes, which
// must live as long as the source, as their data.
zwlr_data_control_source_v1* CopyOffer(DataControlCopier& copier, const char* mime, std::string& bytes,
                                       const zwlr_data_control_source_v1_listener& listener);
