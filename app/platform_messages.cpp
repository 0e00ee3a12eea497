#include "platform_messages.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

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

struct DisplayChoice
{
    bool displayPlatform = false; // the platform tried opens an X or Wayland display
    QStringList namingVariables;  // the variables that name the displays it tried
};

// What Qt tries: the platforms QT_QPA_PLATFORM lists, or else its own choice
// between Wayland and X11.
DisplayChoice DisplaysTried()
{
    QStringList platforms = qEnvironmentVariable("QT_QPA_PLATFORM").split(u';', Qt::SkipEmptyParts);
    if (platforms.isEmpty())
        platforms = {QStringLiteral("wayland"), QStringLiteral("xcb")};
    DisplayChoice choice;
    for (const QString &platform : std::as_const(platforms)) {
        const QString name = platform.section(u':', 0, 0).trimmed(); // without its options
        const char *variable = name == QLatin1String("xcb") ? "DISPLAY"
                               : name.startsWith(QLatin1String("wayland")) ? "WAYLAND_DISPLAY"
                                                                            : nullptr;
        if (!variable)
            continue;
        choice.displayPlatform = true;
        if (!qEnvironmentVariableIsEmpty(variable) && !choice.namingVariables.contains(QLatin1String(variable)))
            choice.namingVariables << QLatin1String(variable);
    }
    return choice;
}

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
    if (tried.displayPlatform && tried.namingVariables.isEmpty()) {
        std::fputs("velkaris: no display to open the window on; "
                   "start it from a desktop session or set DISPLAY.\n",
                   stderr);
    } else {
        // Critical rather than fatal: the same lines, without the core dump.
        heldMessages.append({QtCriticalMsg, QByteArrayLiteral("default"), reason});
        for (const HeldMessage &message : std::as_const(heldMessages))
            Pass(message);
        if (!tried.namingVariables.isEmpty())
            std::fputs(NamedDisplaysFailed(tried.namingVariables).toLocal8Bit().constData(), stderr);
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
