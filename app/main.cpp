#include "main_window.h"
#include "platform_messages.h"

#include <QApplication>

int main()
{
    // Velkaris takes no arguments, so none of Qt's options can restyle,
    // retitle, resize or mirror the window; the environment still picks the platform.
    int argc = 1;
    char program[] = "velkaris";
    char *argv[] = {program, nullptr};

    QGuiApplication::setDesktopFileName(QStringLiteral(VELKARIS_APP_ID));
    HoldPlatformMessages();
    QApplication app(argc, argv);
    ReleasePlatformMessages();

    Form1 window;
    window.show();
    return app.exec();
}
