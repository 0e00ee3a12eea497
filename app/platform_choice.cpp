#include "platform_choice.h"

#include "desktop_platform.h"

#include <QtGlobal>

QStringList PlatformsQtTries()
{
    // As Qt reads the list: ';' between plugins, ':' before a plugin's
    // options, empty parts skipped, names in any case.
    const QString chosen = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (chosen.isEmpty())
        return QtDefaultPlatforms();
    QStringList platforms;
    for (const QString &entry : chosen.split(u';', Qt::SkipEmptyParts)) {
        if (const QStringList parts = entry.split(u':', Qt::SkipEmptyParts); !parts.isEmpty())
            platforms << parts.first().toLower();
    }
    return platforms;
}

bool IsWaylandPlatform(const QString &platform)
{
    return platform.startsWith(QLatin1String("wayland"));
}
