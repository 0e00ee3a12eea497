#include "platform_messages.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};

QtMessageHandler qtHandler = nullptr;
QList<HeldMessage> heldMessages;

// What Qt's X11 and Wayland platforms say when no server answers.
bool NoServerAnswered(const HeldMessage &message)
{
    return message.text.startsWith(QLatin1String("could not connect to display"))
           || message.text.startsWith(QLatin1String("Failed to create wl_display"));
}

// What Qt adds for each platform plugin that could not start.
bool PluginGaveUp(const HeldMessage &message)
{
    return message.text.endsWith(QLatin1String("even though it was found."));
}

void Pass(const HeldMessage &message)
{
    qtHandler(message.type, QMessageLogContext(nullptr, 0, nullptr, message.category.constData()),
              message.text);
}

[[noreturn]] void StartFailed(const QString &reason)
{
    const bool noDisplay = std::ranges::any_of(heldMessages, NoServerAnswered)
                           && std::ranges::all_of(heldMessages, [](const HeldMessage &message) {
                                  return NoServerAnswered(message) || PluginGaveUp(message);
                              });
    if (noDisplay) {
        std::fputs("velkaris: no display to open the window on; "
                   "start it from a desktop session or set DISPLAY.\n",
                   stderr);
    } else {
        // Critical rather than fatal: the same lines, without the core dump.
        heldMessages.append({QtCriticalMsg, QByteArray(), reason});
        for (const HeldMessage &message : std::as_const(heldMessages))
            Pass(message);
    }
    std::exit(1);
}

void Hold(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg)
        StartFailed(text);
    heldMessages.append({type, QByteArray(context.category), text});
}

} // namespace

void HoldPlatformMessages()
{
    qtHandler = qInstallMessageHandler(Hold);
}

void ReleasePlatformMessages()
{
    qInstallMessageHandler(qtHandler);
    for (const HeldMessage &message : std::as_const(heldMessages))
        Pass(message);
    heldMessages.clear();
}
