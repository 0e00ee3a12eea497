#include "caption_fonts.h"
#include "desktop_platform.h"
#include "main_window.h"
#include "options.h"
#include "platform_messages.h"
#include "session_restart.h"

#include <QApplication>

#include <cstdlib>
#include <optional>

int main(int argc, char *argv[])
{
    const StartOptions options = ReadOptions(argc, argv);
    if (options.exitStatus)
        return *options.exitStatus;
    // Qt sees only the program's name, so none of its options can restyle,
    // retitle, resize or mirror the window; the environment still picks the platform.
    int qtArgumentCount = 1;
    char program[] = "velkaris";
    char *qtArguments[] = {program, nullptr};

    // After the options: --help and --version never wait for it.
    StartReadingFontConfiguration();
    QGuiApplication::setDesktopFileName(QStringLiteral(VELKARIS_APP_ID));
    PrepareDesktopPlatform();
    HoldPlatformMessages();
    QApplication app(qtArgumentCount, qtArguments);
    ReleasePlatformMessages();
    DeclineSessionRestart(app);

    WaitForFontConfiguration();

    Form1 window;
    QObject::connect(&window, &Form1::noteShown, &window, &AnnounceNote);
    window.show();
    LogCaptionFonts(window);
    if (!options.fileToRead.isEmpty())
        window.readFileOnceShown(options.fileToRead);
    const int status = app.exec();
    // Qt's Wayland platform (6.4 and 6.8 alike) can deadlock tearing itself down,
    // leaving a process with no window that never ends: there, skip the teardown
    // (bench/wayland_teardown tells whether the Qt installed still needs this).
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        std::_Exit(status);
    return status;
}
