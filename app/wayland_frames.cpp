#include "wayland_frames.h"

#include <wayland-client.h>

#include <cstdlib>
#include <initializer_list>
#include <cstring>

namespace {

// The protocol through which a compositor offers to draw frames itself.
constexpr char DecorationManager[] = "zxdg_decoration_manager_v1";

void NoteGlobal(void *data, wl_registry *, uint32_t, const char *interface, uint32_t)
{
    if (std::strcmp(interface, DecorationManager) == 0)
        *static_cast<bool *>(data) = true;
}

void IgnoreRemovedGlobal(void *, wl_registry *, uint32_t) {}

bool CompositorDrawsFrames()
{
    // The compositor Qt will reach, asked once on a connection of our own.
    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return false;
    bool offered = false;
    const wl_registry_listener listener{NoteGlobal, IgnoreRemovedGlobal};
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &offered);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return answered && offered;
}

} // namespace

void LeaveFramesToCompositorThatDrawsThem()
{
    // The user's choice stands, whatever it is.
    for (const char *setting : {"QT_WAYLAND_DISABLE_WINDOWDECORATION", "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"}) {
        if (std::getenv(setting))
            return;
    }
    // Only a compositor named in WAYLAND_DISPLAY is asked: without it no socket
    // is tried, and a WAYLAND_SOCKET handed down is Qt's to take, not ours.
    if (!std::getenv("WAYLAND_DISPLAY") || std::getenv("WAYLAND_SOCKET"))
        return;
    if (CompositorDrawsFrames())
        setenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1", 0);
}
