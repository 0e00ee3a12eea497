#include "../desktop_platform.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QWidget>

#include <emscripten/val.h>

#include <cstdio>

namespace {

// A browser gives Qt no fonts of its own: the page carries the design's
// narrow sans-serif, which Qt's own fallback (wider) would clip, cut from
// Liberation Sans and so under a name of its own, which stands in for it.
void AddPageFonts()
{
    for (const char *face : {":/fonts/VelkarisSans-Regular.ttf", ":/fonts/VelkarisSans-Bold.ttf",
                             ":/fonts/VelkarisSans-Italic.ttf"}) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(face)) < 0)
            std::fprintf(stderr, "velkaris: the page's font %s could not be read\n", face);
    }
    QFont::insertSubstitution(QStringLiteral("Liberation Sans"), QStringLiteral("Velkaris Sans"));
}

emscripten::val PageElement(const char *selector)
{
    return emscripten::val::global("document").call<emscripten::val>("querySelector", std::string(selector));
}

// Qt 6.8 gives the command field's page element no value: the page keeps it
// there, in an element Qt makes later as well.
void ShowCommandToScreenReaders(const QString &command)
{
    const emscripten::val show = emscripten::val::global("showCommandToScreenReaders");
    if (!show.isUndefined())
        show(command.toStdString());
}

// Qt 6.8 focuses its hidden text input, the page's only one outside Qt's
// screen, for every control that takes the focus, and a phone opens its
// keyboard for that input. Asked for no keyboard, it opens none for a box;
// it stays editable, as Firefox and WebKit send a paste only to an editable
// element, which the page then hands to the window.
void OfferKeyboardFor(QObject *focus)
{
    QInputMethodQueryEvent typed(Qt::ImEnabled);
    if (focus)
        QCoreApplication::sendEvent(focus, &typed);
    emscripten::val input = PageElement("body > input");
    if (!input.isNull())
        input.set("inputMode", typed.value(Qt::ImEnabled).toBool() ? "text" : "none");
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
        if (auto *field = watched->findChild<QLineEdit *>(QStringLiteral("Text1"))) {
            connect(field, &QLineEdit::textChanged, field, &ShowCommandToScreenReaders);
            ShowCommandToScreenReaders(field->text());
        }
        return false;
    }
};

void TiePage()
{
    qApp->installEventFilter(new PageTies(qApp));
}

void SayInLiveRegion(const QString &text)
{
    emscripten::val region = PageElement("#note");
    if (!region.isNull())
        region.set("textContent", text.toStdString());
}

// Empties the polite live region as the note hides: a reader finds no stale note there.
class NoteEnd : public QObject
{
public:
    explicit NoteEnd(QObject *note) : QObject(note) { setObjectName(QStringLiteral("NoteEnd")); }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            SayInLiveRegion(QString());
        return false;
    }
};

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

void AnnounceNote(QWidget *note, const QString &text)
{
    // Qt's page tells the browser of no note drawn on its canvas: the page's
    // polite live region holds its words while it shows.
    if (!note->findChild<QObject *>(QStringLiteral("NoteEnd"), Qt::FindDirectChildrenOnly))
        note->installEventFilter(new NoteEnd(note));
    SayInLiveRegion(text);
}
