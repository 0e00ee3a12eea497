#include "desktop_platform.h"
#include "wayland_frames.h"

#include <QtGlobal>

#include <csignal>
#include <cstdio>

void PrepareDesktopPlatform()
{
    // A display server that goes away while we write to it must end the
    // program through Qt's "connection broke" exit, not kill it with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    LeaveFramesToCompositorThatDrawsThem();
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
