#include "desktop_platform.h"
#include "wayland_frames.h"

#include <csignal>

void PrepareDesktopPlatform()
{
    // A display server that goes away while we write to it must end the
    // program through Qt's "connection broke" exit, not kill it with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    LeaveFramesToCompositorThatDrawsThem();
}
