#pragma once

#include <QStringList>

// What the desktop platform needs settled before the application object
// exists. One source file per operating system defines it.
void PrepareDesktopPlatform();

// The platform plugins Qt picks by itself when QT_QPA_PLATFORM names none,
// in the order it tries them.
QStringList QtDefaultPlatforms();
