#include "session_restart.h"

#include <QGuiApplication>
#include <QSessionManager>

void DeclineSessionRestart(const QGuiApplication &app)
{
    // Qt reads the hint once both requests of a save are answered; a save of
    // global data only asks the first, of local data only the second.
    const auto decline = [](QSessionManager &manager) { manager.setRestartHint(QSessionManager::RestartNever); };
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, decline);
    QObject::connect(&app, &QGuiApplication::saveStateRequest, &app, decline);
}
