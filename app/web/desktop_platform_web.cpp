#include "../desktop_platform.h"

#include <QApplication>
#include <QFontDatabase>
#include <QInputMethodQueryEvent>
#include <QWidget>

#include <emscripten/val.h>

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

emscripten::val PageElement(const char *selector)
{
    return emscripten::val::global("document").call<emscripten::val>("querySelector", std::string(selector));
}

// Qt 6.8 focuses its hidden text input, the page's only one outside Qt's
// screen, for every control that takes the focus, and a phone opens its
// keyboard for that input: read-only, it opens none for a box.
void OfferKeyboardFor(QObject *focus)
{
    QInputMethodQueryEvent typed(Qt::ImEnabled);
    if (focus)
        QCoreApplication::sendEvent(focus, &typed);
    emscripten::val input = PageElement("body > input");
    if (!input.isNull())
        input.set("readOnly", !typed.value(Qt::ImEnabled).toBool());
}

// Ties the page to the window once it shows; the window's own code knows no page.
class PageTies : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto *window = qobject_cast<QWidget *>(watched);
        if (event->type() != QEvent::Show || !window || !window->isWindow())
            return false;
        qApp->removeEventFilter(this);
        connect(qApp, &QGuiApplication::focusObjectChanged, this, &OfferKeyboardFor);
        OfferKeyboardFor(QGuiApplication::focusObject());
        return false;
    }
};

void TiePage()
{
    qApp->installEventFilter(new PageTies(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(AddPageFonts)
Q_COREAPP_STARTUP_FUNCTION(TiePage)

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
