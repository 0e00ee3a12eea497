#include "wayland_frames.h"

#include "platform_choice.h"

#include <wayland-client.h>

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// The protocol through which a compositor offers to draw frames itself.
constexpr char DecorationManager[] = "zxdg_decoration_manager_v1";

// A compositor that works answers in milliseconds; one that does not answer
// by then leaves the frames to Qt rather than hold the window back.
constexpr std::chrono::milliseconds AnswerBound{1000};

void NoteGlobal(void *data, wl_registry *, uint32_t, const char *interface, uint32_t)
{
    if (std::strcmp(interface, DecorationManager) == 0)
        *static_cast<bool *>(data) = true;
}

void IgnoreRemovedGlobal(void *, wl_registry *, uint32_t) {}

void NoteDone(void *data, wl_callback *, uint32_t)
{
    *static_cast<bool *>(data) = true;
}

// wl_display_roundtrip, but giving up once `bound` has passed: false then,
// or when the connection fails.
bool RoundtripWithin(wl_display *display, std::chrono::milliseconds bound)
{
    bool done = false;
    const wl_callback_listener listener{NoteDone};
    wl_callback *callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &listener, &done);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    bool failed = false;
    while (!done && !failed) {
        while (wl_display_prepare_read(display) != 0)
            wl_display_dispatch_pending(display);
        // What is not sent yet waits for the socket to take it.
        const bool unsent = wl_display_flush(display) < 0 && errno == EAGAIN;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd{wl_display_get_fd(display), short(POLLIN | (unsent ? POLLOUT : 0)), 0};
        const int ready = left.count() > 0 ? poll(&fd, 1, int(left.count())) : 0;
        if (ready > 0 && (fd.revents & (POLLIN | POLLERR | POLLHUP))) {
            failed = wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0;
        } else {
            wl_display_cancel_read(display);
            failed = ready == 0 || (ready < 0 && errno != EINTR);
        }
    }
    wl_callback_destroy(callback);
    return done;
}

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
    const bool answered = RoundtripWithin(display, AnswerBound);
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
    // Nor is it asked when Qt tries another platform first.
    if (const QStringList platforms = PlatformsQtTries(); platforms.isEmpty() || !IsWaylandPlatform(platforms.first()))
        return;
    if (CompositorDrawsFrames())
        setenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1", 0);
}
