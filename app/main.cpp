#include "main_window.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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

bool IsOption(const char *argument, const char *option)
{
    // Qt takes "-option", "--option" and "-option=value" alike.
    if (argument[0] == '-' && argument[1] == '-')
        ++argument;
    const size_t length = std::strlen(option);
    return std::strncmp(argument, option, length) == 0
           && (argument[length] == '\0' || argument[length] == '=');
}

bool PlatformChosen(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (IsOption(argv[i], "-platform"))
            return true;
    }
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// Qt's own options that would restyle, retitle, resize or mirror the window
// are dropped; everything else (-platform, -display, ...) stays the toolkit's.
std::vector<char *> ToolkitArguments(int argc, char *argv[])
{
    static const char *const withValue[] = {"-stylesheet", "-qwindowtitle", "-title",
                                            "-qwindowgeometry", "-geometry", "-qwindowicon",
                                            "-icon"};
    std::vector<char *> kept{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (IsOption(argv[i], "-reverse"))
            continue;
        bool dropped = false;
        for (const char *option : withValue) {
            if (IsOption(argv[i], option)) {
                dropped = true;
                if (!std::strchr(argv[i], '=') && i + 1 < argc)
                    ++i; // its value
                break;
            }
        }
        if (!dropped)
            kept.push_back(argv[i]);
    }
    kept.push_back(nullptr);
    return kept;
}

QtMessageHandler qtHandler = nullptr;
struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};
QList<HeldMessage> heldMessages;

// While the platform starts, Qt's messages wait: if it cannot reach the
// display they are replaced by one sentence, otherwise they go out as usual.
void HoldUntilDisplayOpens(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg)
        NoDisplay();
    heldMessages.append({type, QByteArray(context.category), message});
}

void ReleaseHeldMessages()
{
    qInstallMessageHandler(qtHandler);
    for (const HeldMessage &message : std::as_const(heldMessages))
        qtHandler(message.type, QMessageLogContext(nullptr, 0, nullptr, message.category.constData()),
                  message.text);
    heldMessages.clear();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && !PlatformChosen(argc, argv))
        NoDisplay();

    std::vector<char *> arguments = ToolkitArguments(argc, argv);
    int count = int(arguments.size()) - 1;

    // A DISPLAY that cannot be reached ends in a fatal platform error.
    qtHandler = qInstallMessageHandler(HoldUntilDisplayOpens);
    QApplication app(count, arguments.data());
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velkaris.velkaris"));
    ReleaseHeldMessages();

    Form1 window;
    window.show();
    return app.exec();
}
