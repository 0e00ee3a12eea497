#include "../desktop_platform.h"

void PrepareDesktopPlatform()
{
    // Nothing to settle: Windows has no SIGPIPE, and its one platform plugin
    // draws through the system, with no display server to choose or lose.
}

QStringList QtDefaultPlatforms()
{
    return {QStringLiteral("windows")};
}
