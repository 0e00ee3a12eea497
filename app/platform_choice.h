#pragma once

#include <QStringList>

// The platform plugins Qt will try, in its order, by their lower-case names
// without options: those QT_QPA_PLATFORM lists, or else Qt's own choice for
// this session. Read before the application object exists, so that nothing
// asks a display server that Qt will not use.
QStringList PlatformsQtTries();

// Whether the plugin is one of Qt's Wayland clients: "wayland", "wayland-egl"...
bool IsWaylandPlatform(const QString &platform);
