#include "../desktop_platform.h"

#include <QCoreApplication>
#include <QFontDatabase>

#include <cstdio>

namespace {

// A browser gives Qt no fonts of its own: the page carries the design's
// narrow sans-serif, which Qt's own fallback (wider) would clip.
void AddPageFonts()
{
    for (const char *face : {":/fonts/LiberationSans-Regular.ttf", ":/fonts/LiberationSans-Bold.ttf",
                             ":/fonts/LiberationSans-Italic.ttf"}) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(face)) < 0)
            std::fprintf(stderr, "velkaris: the page's font %s could not be read\n", face);
    }
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(AddPageFonts)

void PrepareDesktopPlatform()
{
    // Nothing to settle: the page is the display, and the browser owns it.
}

QStringList QtDefaultPlatforms()
{
    return {QStringLiteral("wasm")};
}

QStringList CommandLineArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromUtf8(argv[i]);
    return arguments;
}

QString MoreHelp()
{
    return QStringLiteral("More in the README beside the page.");
}

void ShowStartText(StartText kind, const QString &text)
{
    // The browser's console; the page itself says when the program cannot start.
    std::fputs(text.toUtf8().constData(), kind == StartText::Answer ? stdout : stderr);
}

void AnnounceNote(QWidget *, const QString &)
{
    // Nothing yet: Qt's page tells the browser of no note drawn on its canvas.
}
