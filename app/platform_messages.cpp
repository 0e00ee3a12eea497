#include "platform_messages.h"

#include "desktop_platform.h"
#include "platform_choice.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdlib>

namespace {

struct HeldMessage
{
    QtMsgType type;
    // Copied, since the context's pointer need not outlive the handler call.
    QByteArray category;
    QString text;
};

QtMessageHandler qtHandler = nullptr;
QList<HeldMessage> heldMessages;

struct DisplayChoice
{
    QStringList readVariables;   // the variables the platforms tried read their display from
    QStringList namingVariables; // those of them that name a display
};

// What the platforms Qt tries read: X11 and Wayland each their own variable.
DisplayChoice DisplaysTried()
{
    DisplayChoice choice;
    for (const QString &platform : PlatformsQtTries()) {
        const QLatin1String variable = platform == QLatin1String("xcb") ? QLatin1String("DISPLAY")
                                       : IsWaylandPlatform(platform)    ? QLatin1String("WAYLAND_DISPLAY")
                                                                        : QLatin1String();
        // A platform that reads neither variable adds nothing, and "wayland;wayland-egl" adds
        // WAYLAND_DISPLAY once.
        if (variable.isEmpty() || choice.readVariables.contains(variable))
            continue;
        choice.readVariables << variable;
        // A variable set to nothing counts as naming no display.
        if (!qEnvironmentVariableIsEmpty(variable.data()))
            choice.namingVariables << variable;
    }
    return choice;
}

// Needs at least one variable. WAYLAND_DISPLAY=wayland-0 with DISPLAY=:0 ends in: that
// WAYLAND_DISPLAY and DISPLAY name, "wayland-0" and ":0".
QString NamedDisplaysFailed(const QStringList &variables)
{
    QStringList names;
    for (const QString &variable : variables)
        names << u'"' + qEnvironmentVariable(variable.toLatin1().constData()) + u'"';
    if (variables.size() == 1)
        return QStringLiteral("velkaris: could not open the display that %1 names, %2.\n")
                .arg(variables.first(), names.first());
    return QStringLiteral("velkaris: could not open the displays that %1 name, %2.\n")
            .arg(variables.join(QLatin1String(" and ")), names.join(QLatin1String(" and ")));
}

void Pass(const HeldMessage &message)
{
    qtHandler(message.type, QMessageLogContext(nullptr, 0, nullptr, message.category.constData()),
              message.text);
}

[[noreturn]] void StartFailed(const QString &reason)
{
    const DisplayChoice tried = DisplaysTried();
    if (!tried.readVariables.isEmpty() && tried.namingVariables.isEmpty()) {
        const QString sentence = QStringLiteral("velkaris: no display to open the window on; "
                                                "start it from a desktop session or set %1.\n")
                                         .arg(tried.readVariables.join(QLatin1String(" or ")));
        ShowStartText(StartText::Problem, sentence);
    } else {
        // Critical rather than fatal: the same lines, without the core dump.
        // (Qt for Windows has shown them in a message box already, where no
        // console shows them.)
        heldMessages.append({QtCriticalMsg, QByteArrayLiteral("default"), reason});
        for (const HeldMessage &message : std::as_const(heldMessages))
            Pass(message);
        if (!tried.namingVariables.isEmpty())
            ShowStartText(StartText::Problem, NamedDisplaysFailed(tried.namingVariables));
    }
    // Not out from under fontconfig's first reading, which may be writing its cache.
    WaitForFontConfiguration();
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
