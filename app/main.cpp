#include "main_window.h"
#include "platform_messages.h"

#include <QApplication>

#include <csignal>
#include <cstdlib>

int main()
{
    // Velkaris takes no arguments, so none of Qt's options can restyle,
    // retitle, resize or mirror the window; the environment still picks the platform.
    int argc = 1;
    char program[] = "velkaris";
    char *argv[] = {program, nullptr};

    // A display server that goes away while we write to it must end the
    // program through Qt's "connection broke" exit, not kill it with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    QGuiApplication::setDesktopFileName(QStringLiteral(VELKARIS_APP_ID));
    HoldPlatformMessages();
    QApplication app(argc, argv);
    ReleasePlatformMessages();

    Form1 window;
    window.show();
    const int status = app.exec();
    // Qt's Wayland platform (6.4 and 6.8 alike) can deadlock tearing itself down,
    // leaving a process with no window that never ends: there, skip the teardown.
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        std::_Exit(status);
    return status;
}
