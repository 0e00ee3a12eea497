#include "desktop_platform.h"
#include "wayland_frames.h"

#include <QtGlobal>

#include <fontconfig/fontconfig.h>
#include <pthread.h>
#include <sched.h>

#include <csignal>
#include <cstdio>
#include <utility>

namespace {

pthread_t fontReader;
bool fontReaderStarted = false;

void *ReadFontConfiguration(void *)
{
    FcInit();
    return nullptr;
}

} // namespace

void PrepareDesktopPlatform()
{
    // A display server that goes away while we write to it must end the
    // program through Qt's "connection broke" exit, not kill it with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    LeaveFramesToCompositorThatDrawsThem();
}

void StartReadingFontConfiguration()
{
    // Qt reads no font while it makes the application object (its font
    // database is filled at the first font), and fontconfig's first reading
    // is safe from any thread, so the two overlap. Linux would keep a new
    // thread on its parent's core for milliseconds, overlapping nothing: it
    // starts on the other cores the process may use. With one core there are
    // none, and Qt reads at the first font as it would without this.
    cpu_set_t cores;
    const int parentCore = sched_getcpu();
    if (parentCore < 0 || sched_getaffinity(0, sizeof cores, &cores) != 0)
        return;
    CPU_CLR(parentCore, &cores);
    pthread_attr_t attributes;
    if (CPU_COUNT(&cores) == 0 || pthread_attr_init(&attributes) != 0)
        return;
    if (pthread_attr_setaffinity_np(&attributes, sizeof cores, &cores) == 0)
        fontReaderStarted = pthread_create(&fontReader, &attributes, ReadFontConfiguration, nullptr) == 0;
    pthread_attr_destroy(&attributes);
}

void WaitForFontConfiguration()
{
    if (std::exchange(fontReaderStarted, false))
        pthread_join(fontReader, nullptr);
}

QStringList QtDefaultPlatforms()
{
    // Qt 6.4 and 6.8 alike (QGuiApplicationPrivate::createPlatformIntegration,
    // with X11 as Debian builds it by default): Wayland first where
    // WAYLAND_DISPLAY is set at all or the session type says Wayland, X11 always.
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")
        return {QStringLiteral("wayland"), QStringLiteral("xcb")};
    return {QStringLiteral("xcb")};
}

QStringList CommandLineArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

QString MoreHelp()
{
    return QStringLiteral("More in the manual page: man velkaris");
}

void ShowStartText(StartText kind, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), kind == StartText::Answer ? stdout : stderr);
}

void AnnounceNote(QWidget *, const QString &)
{
    // Orca speaks a tool tip as it shows, which the note tells it of itself.
}
