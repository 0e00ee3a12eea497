#include "wayland_frames.h"

#include "platform_choice.h"

// The protocol's types and constants only: the library itself is opened at
// run time, so that a start on X11 never loads it (nor libffi with it).
#include <wayland-client-protocol.h>

#include <dlfcn.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// libwayland-client's calls used here, looked up once the session is known
// to be Wayland's. The protocol header's inline requests are spelt out below
// with the library's own marshalling call, as they name its interfaces.
struct Client
{
    decltype(&wl_display_connect) connect;
    decltype(&wl_display_disconnect) disconnect;
    decltype(&wl_display_get_fd) getFd;
    decltype(&wl_display_prepare_read) prepareRead;
    decltype(&wl_display_read_events) readEvents;
    decltype(&wl_display_cancel_read) cancelRead;
    decltype(&wl_display_dispatch_pending) dispatchPending;
    decltype(&wl_display_flush) flush;
    decltype(&wl_proxy_marshal_flags) marshalFlags;
    decltype(&wl_proxy_get_version) getVersion;
    decltype(&wl_proxy_add_listener) addListener;
    decltype(&wl_proxy_destroy) destroy;
    const wl_interface *registryInterface;
    const wl_interface *callbackInterface;

    template <typename Pointer>
    static bool Find(void *library, const char *name, Pointer &pointer)
    {
        pointer = reinterpret_cast<Pointer>(dlsym(library, name));
        return pointer != nullptr;
    }

    // False when the library or one of its calls is missing; Qt's Wayland
    // platform, which needs the same library, then has its own say. It stays
    // loaded: that platform is about to load it anyway.
    bool open()
    {
        void *library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
        return library && Find(library, "wl_display_connect", connect)
               && Find(library, "wl_display_disconnect", disconnect) && Find(library, "wl_display_get_fd", getFd)
               && Find(library, "wl_display_prepare_read", prepareRead)
               && Find(library, "wl_display_read_events", readEvents)
               && Find(library, "wl_display_cancel_read", cancelRead)
               && Find(library, "wl_display_dispatch_pending", dispatchPending)
               && Find(library, "wl_display_flush", flush) && Find(library, "wl_proxy_marshal_flags", marshalFlags)
               && Find(library, "wl_proxy_get_version", getVersion)
               && Find(library, "wl_proxy_add_listener", addListener) && Find(library, "wl_proxy_destroy", destroy)
               && Find(library, "wl_registry_interface", registryInterface)
               && Find(library, "wl_callback_interface", callbackInterface);
    }

    wl_proxy *request(wl_display *display, uint32_t opcode, const wl_interface *made) const
    {
        auto *proxy = reinterpret_cast<wl_proxy *>(display);
        return marshalFlags(proxy, opcode, made, getVersion(proxy), 0, nullptr);
    }

    template <typename Listener>
    void listen(wl_proxy *proxy, const Listener &listener, void *data) const
    {
        addListener(proxy, reinterpret_cast<void (**)(void)>(const_cast<Listener *>(&listener)), data);
    }
};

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
bool RoundtripWithin(const Client &client, wl_display *display, std::chrono::milliseconds bound)
{
    bool done = false;
    const wl_callback_listener listener{NoteDone};
    wl_proxy *callback = client.request(display, WL_DISPLAY_SYNC, client.callbackInterface);
    client.listen(callback, listener, &done);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    bool failed = false;
    while (!done && !failed) {
        while (client.prepareRead(display) != 0)
            client.dispatchPending(display);
        // What is not sent yet waits for the socket to take it.
        const bool unsent = client.flush(display) < 0 && errno == EAGAIN;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd{client.getFd(display), short(POLLIN | (unsent ? POLLOUT : 0)), 0};
        const int ready = left.count() > 0 ? poll(&fd, 1, int(left.count())) : 0;
        if (ready > 0 && (fd.revents & (POLLIN | POLLERR | POLLHUP))) {
            failed = client.readEvents(display) < 0 || client.dispatchPending(display) < 0;
        } else {
            client.cancelRead(display);
            failed = ready == 0 || (ready < 0 && errno != EINTR);
        }
    }
    client.destroy(callback);
    return done;
}

bool CompositorDrawsFrames()
{
    Client client{};
    if (!client.open())
        return false;
    // The compositor Qt will reach, asked once on a connection of our own.
    wl_display *display = client.connect(nullptr);
    if (!display)
        return false;
    bool offered = false;
    const wl_registry_listener listener{NoteGlobal, IgnoreRemovedGlobal};
    wl_proxy *registry = client.request(display, WL_DISPLAY_GET_REGISTRY, client.registryInterface);
    client.listen(registry, listener, &offered);
    const bool answered = RoundtripWithin(client, display, AnswerBound);
    client.destroy(registry);
    client.disconnect(display);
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
