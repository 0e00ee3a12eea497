#include "main_window.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Without a display Qt aborts with several lines about platform plugins;
// a user deserves one sentence and a plain failure status instead.
[[noreturn]] void NoDisplay()
{
    std::fputs("velkaris: no display to open the window on; "
               "start it from a desktop session or set DISPLAY.\n",
               stderr);
    std::exit(1);
}

bool PlatformChosen(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

QtMessageHandler qtHandler = nullptr;

void FailWithoutDisplay(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg)
        NoDisplay();
    qtHandler(type, context, message);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && !PlatformChosen(argc, argv))
        NoDisplay();

    // A DISPLAY that cannot be reached ends in the same fatal platform error.
    qtHandler = qInstallMessageHandler(FailWithoutDisplay);
    QApplication app(argc, argv);
    qInstallMessageHandler(qtHandler);

    Form1 window;
    window.show();
    return app.exec();
}
