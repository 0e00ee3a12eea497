#include "../desktop_platform.h"

#include <cstdio>

void PrepareDesktopPlatform()
{
    // Nothing to settle: the page is the display, and the browser owns it.
}

QStringList QtDefaultPlatforms()
{
    return {QStringLiteral("wasm")};
}

void ShowStartText(StartText kind, const QString &text)
{
    // The browser's console; the page itself says when the program cannot start.
    std::fputs(text.toUtf8().constData(), kind == StartText::Answer ? stdout : stderr);
}
