// The web page's window, as velkaris_page_export writes it, against the
// desktop's window built from the same design: the same places, stacking,
// tab order, captions, fonts and colours, control by control.
#include "main_window.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <map>

namespace {

// The two exported files as text. Both are empty if the exporter fails, which initTestCase turns
// into a failure.
struct Page
{
    QString html;
    QString css;
};

// Runs the exporter on the HTML template and the style sheet, with dir as its output directory,
// and reads back the two files the tests need.
Page Exported(const QTemporaryDir &dir)
{
    QProcess exporter;
    exporter.start(QStringLiteral(PAGE_EXPORT_BINARY),
                   {QStringLiteral(WEB_DIR "/index.html.in"), QStringLiteral(WEB_DIR "/page.css"), dir.path()});
    // waitForFinished is also false when the program cannot be started or outlasts the default
    // timeout.
    if (!exporter.waitForFinished() || exporter.exitCode() != 0)
        return {};
    const auto read = [&dir](const char *name) {
        QFile file(QDir(dir.path()).filePath(QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    return {read("index.html"), read("velkaris.css")};
}

// Undoes HTML escaping on its own copy of the text. The ampersand has to come last: "&amp;lt;"
// stands for the text "&lt;", and replacing "&amp;" first would turn it into "<".
QString Decoded(QString text)
{
    return text.replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

// The declarations of the rule that places a control: its label's for a box.
QHash<QString, QString> Rule(const QString &css, const QString &name)
{
    // A box's input sits inside its label, and the label is what the style sheet places. Boxes are
    // recognised by name alone, so a box whose name does not start with "Check" would be looked up
    // under the wrong selector.
    const QString selector = name.startsWith(QLatin1String("Check"))
                                     ? QStringLiteral("#Form1 > label[for=\"%1\"]").arg(name)
                                     : QStringLiteral("#Form1 > #%1").arg(name);
    // At a line's start: page.css's own rules name some controls inside longer selectors.
    const QRegularExpression rule(QStringLiteral("^") + QRegularExpression::escape(selector) +
                                          QStringLiteral(" \\{([^}]*)\\}"),
                                  QRegularExpression::MultilineOption);
    // Stays empty when no rule matches, which callers can test for.
    QHash<QString, QString> declarations;
    for (const QString &declaration : rule.match(css).captured(1).split(u';', Qt::SkipEmptyParts)) {
        // Only the first colon separates: "left: calc(8 * var(--px))" gives "left" and "calc(8 *
        // var(--px))".
        const qsizetype colon = declaration.indexOf(u':');
        declarations.insert(declaration.left(colon).trimmed(), declaration.mid(colon + 1).trimmed());
    }
    return declarations;
}

// A length as the page writes the window's: "calc(N * var(--px))", N pixels of its design.
int PixelsOf(const QString &length)
{
    static const QRegularExpression unit(QStringLiteral("^calc\\((\\d+) \\* var\\(--px\\)\\)$"));
    const QRegularExpressionMatch match = unit.match(length);
    // "calc(24 * var(--px))" gives 24 and a bare "0" gives 0. Anything else gives -1, including
    // the empty string of a missing declaration, a fraction or a negative number.
    return length == QLatin1String("0") ? 0 : match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The ids of the page's controls in document order (the input's for a box).
QStringList IdsInOrder(const QString &html)
{
    // Matches at most one id in each input or div tag. Labels and paragraphs are passed over,
    // while a div that is no control, such as Form1 itself, is listed too.
    static const QRegularExpression element(QStringLiteral("<(?:input|div)[^>]* id=\"(\\w+)\""));
    QStringList ids;
    for (const QRegularExpressionMatch &match : element.globalMatch(html))
        ids << match.captured(1);
    return ids;
}

// A control's caption or text as the page holds it, and the attributes of its element.
struct Element
{
    // "checkbox" for an input wrapped in its label, otherwise "input" or "div", and empty when the
    // page has no such element.
    QString tag;
    QString attributes;
    QString text;
};

// Tries the three shapes a control can take on the page, from the most specific on. An element
// with other elements inside its text matches none of them, as the text may not contain "<".
Element ElementOf(const QString &html, const QString &name)
{
    const QString id = QRegularExpression::escape(name);
    // The label's "for" and the input's id both have to carry this name.
    const QRegularExpression box(
            QStringLiteral("<label for=\"%1\"><input ([^>]*id=\"%1\"[^>]*)>([^<]*)</label>").arg(id));
    if (const QRegularExpressionMatch match = box.match(html); match.hasMatch())
        return {QStringLiteral("checkbox"), match.captured(1), Decoded(match.captured(2))};
    // Has to follow the box pattern, since a box's input would match here as well and its caption
    // would be lost. A field's text is its value attribute, empty if there is none.
    const QRegularExpression field(QStringLiteral("<input ([^>]*id=\"%1\"[^>]*)>").arg(id));
    if (const QRegularExpressionMatch match = field.match(html); match.hasMatch()) {
        static const QRegularExpression value(QStringLiteral(" value=\"([^\"]*)\""));
        return {QStringLiteral("input"), match.captured(1), Decoded(value.match(match.captured(1)).captured(1))};
    }
    const QRegularExpression div(QStringLiteral("<div ([^>]*id=\"%1\"[^>]*)>([^<]*)</div>").arg(id));
    if (const QRegularExpressionMatch match = div.match(html); match.hasMatch())
        return {QStringLiteral("div"), match.captured(1), Decoded(match.captured(2))};
    return {};
}

// Gives lower-case "#rrggbb". Colours are compared as strings, so the page has to write them in
// this form, not as "#fff" or by name.
QString Css(const QColor &colour)
{
    return colour.name(QColor::HexRgb);
}

} // namespace

// Exports the page once, then compares its text with a Form1 that each test and each data function
// builds anew, so no test sees changes another made to a window. Controls are matched by object
// name, which is also their id on the page.
class TestPageExport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void placesMatchTheDesktop_data();
    void placesMatchTheDesktop();
    void stackingMatchesTheDesktop();
    void tabOrderMatchesTheDesktop();
    void textsMatchTheDesktop_data();
    void textsMatchTheDesktop();
    void windowDescribedAsOnTheDesktop();
    void hiddenPiecesAreNeverRead();

private:
    QTemporaryDir dir;
    Page page;
};

void TestPageExport::initTestCase()
{
    QVERIFY(dir.isValid());
    // Read into memory once; the later tests work on these strings and not on the files.
    page = Exported(dir);
    QVERIFY2(!page.html.isEmpty() && !page.css.isEmpty(), "velkaris_page_export wrote no page");
    // A placeholder left over from the template would mean that the exporter did not fill it in.
    QVERIFY(!page.html.contains(QLatin1String("@VELKARIS_")));
}

void TestPageExport::placesMatchTheDesktop_data()
{
    QTest::addColumn<QString>("name");
    Form1 window;
    // Direct children only, so the inner parts of a composite widget get no row. Hidden controls
    // are included.
    for (const QWidget *control : window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        QTest::newRow(qPrintable(control->objectName())) << control->objectName();
}

void TestPageExport::placesMatchTheDesktop()
{
    QFETCH(QString, name);
    Form1 window;
    // Relative to the window, as the page's left and top are relative to Form1.
    const QRect desktop = window.findChild<QWidget *>(name)->geometry();
    const QHash<QString, QString> rule = Rule(page.css, name);
    // Tells a control without a rule from a misplaced one, which would otherwise both show up as
    // wrong numbers.
    QVERIFY2(!rule.isEmpty(), "no rule places it");
    QCOMPARE(QRect(PixelsOf(rule.value(QStringLiteral("left"))), PixelsOf(rule.value(QStringLiteral("top"))),
                   PixelsOf(rule.value(QStringLiteral("width"))), PixelsOf(rule.value(QStringLiteral("height")))),
             desktop);
}

void TestPageExport::stackingMatchesTheDesktop()
{
    // A widget's later siblings lie above it, as a higher z-index does.
    Form1 window;
    QStringList desktop;
    // children() lists siblings from bottom to top. Child windows such as dialogs are left out, as
    // they do not stack among the controls.
    for (const QObject *child : window.children()) {
        if (child->isWidgetType() && !static_cast<const QWidget *>(child)->isWindow())
            desktop << child->objectName();
    }
    // The map sorts by layer, so walking it gives the page's order from bottom to top. It keeps
    // one name for each layer: if two controls share a z-index, the second is dropped and the
    // lists differ. A missing z-index counts as -1.
    std::map<int, QString> byLayer;
    for (const QString &name : desktop)
        byLayer.emplace(Rule(page.css, name).value(QStringLiteral("z-index"), QStringLiteral("-1")).toInt(), name);
    QStringList onPage;
    for (const auto &[layer, name] : byLayer)
        onPage << name;
    QCOMPARE(onPage, desktop);
}

void TestPageExport::tabOrderMatchesTheDesktop()
{
    Form1 window;
    QStringList desktop;
    for (const QWidget *control : window.controlsInTabOrder())
        desktop << control->objectName();
    QStringList ids = IdsInOrder(page.html);
    // Drops ids that are not tab stops on the desktop. A stop missing from the page is still
    // caught, since only extras are removed.
    ids.removeIf([&desktop](const QString &id) { return !desktop.contains(id); });
    QCOMPARE(ids, desktop);
    // The desktop's focus starts on the first box.
    QVERIFY(ElementOf(page.html, desktop.first()).attributes.contains(QLatin1String("autofocus")));
}

void TestPageExport::textsMatchTheDesktop_data()
{
    QTest::addColumn<QString>("name");
    Form1 window;
    for (const QWidget *control : window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Only widgets with a text property have a caption or content to compare.
        if (control->property("text").isValid())
            QTest::newRow(qPrintable(control->objectName())) << control->objectName();
    }
}

void TestPageExport::textsMatchTheDesktop()
{
    QFETCH(QString, name);
    Form1 window;
    const QWidget *control = window.findChild<QWidget *>(name);
    const Element element = ElementOf(page.html, name);
    QCOMPARE(element.text, control->property("text").toString());
    // Check boxes are buttons too, so the tag is chosen by the narrower type.
    if (const auto *button = qobject_cast<const QAbstractButton *>(control)) {
        QCOMPARE(element.tag, qobject_cast<const QCheckBox *>(control) ? QStringLiteral("checkbox")
                                                                       : QStringLiteral("div"));
        // "ALL" and "Reset" announce the desktop's Alt keys, which the page's script reads.
        const QString keys = button->shortcut().toString(QKeySequence::PortableText);
        // With a shortcut, the attribute has to be there with the same keys, in Qt's portable
        // spelling that does not vary with the language. Without one, keys is empty and an empty
        // attribute must not be there.
        QCOMPARE(element.attributes.contains(QStringLiteral("aria-keyshortcuts=\"%1\"").arg(keys)),
                 !keys.isEmpty());
    }
    if (qobject_cast<const QLineEdit *>(control))
        QCOMPARE(element.tag, QStringLiteral("input"));
    // A field's or a button's accessible name is the desktop's, where it has one of its own.
    if (!control->accessibleName().isEmpty())
        QVERIFY2(element.attributes.contains(QStringLiteral("aria-label=\"%1\"").arg(control->accessibleName())),
                 qPrintable(element.attributes));
    // isHidden() is true for a control that was hidden itself. isVisible() would not do, as it is
    // also false for any child of a window that is not shown.
    if (control->isHidden())
        return; // the hidden pieces: hiddenPiecesAreNeverRead
    const QHash<QString, QString> rule = Rule(page.css, name);
    const QFont font = control->font();
    // The desktop's fonts have to be set in pixels, as pixelSize() is -1 for a font sized in
    // points.
    QCOMPARE(PixelsOf(rule.value(QStringLiteral("font-size"))), font.pixelSize());
    // Only the keyword counts: a missing weight or "700" both read as not bold.
    QCOMPARE(rule.value(QStringLiteral("font-weight")) == QLatin1String("bold"), font.bold());
    QCOMPARE(rule.value(QStringLiteral("font-style")) == QLatin1String("italic"), font.italic());
    const QPalette palette = control->palette();
    const bool field = qobject_cast<const QLineEdit *>(control);
    const bool box = qobject_cast<const QCheckBox *>(control);
    // Each kind of control paints its text with its own palette role: Text for a field, WindowText
    // for a box, ButtonText for the rest. The background is Base for a field and Button otherwise.
    QCOMPARE(rule.value(QStringLiteral("color")),
             Css(palette.color(field ? QPalette::Text : box ? QPalette::WindowText : QPalette::ButtonText)));
    QCOMPARE(rule.value(QStringLiteral("background")),
             Css(palette.color(field ? QPalette::Base : QPalette::Button)));
}

void TestPageExport::windowDescribedAsOnTheDesktop()
{
    Form1 window;
    // Follows the reference from the window's div to the paragraph that describes it. The id has
    // to be the first attribute in both tags for the patterns to match.
    const QRegularExpression help(QStringLiteral("<div id=\"Form1\" [^>]*aria-describedby=\"(\\w+)\""));
    const QString id = help.match(page.html).captured(1);
    QVERIFY(!id.isEmpty());
    const QRegularExpression text(QStringLiteral("<p id=\"%1\"[^>]*>([^<]*)</p>").arg(id));
    QCOMPARE(Decoded(text.match(page.html).captured(1)), window.accessibleDescription());
}

// Checks that each hidden control is kept from screen readers by aria-hidden and from sight by its
// position.
void TestPageExport::hiddenPiecesAreNeverRead()
{
    Form1 window;
    int hidden = 0;
    for (const QWidget *control : window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!control->isHidden())
            continue;
        ++hidden;
        const QString name = control->objectName();
        QVERIFY2(ElementOf(page.html, name).attributes.contains(QLatin1String("aria-hidden=\"true\"")),
                 qPrintable(name));
        // Below the window's client area, which the page clips.
        QVERIFY(PixelsOf(Rule(page.css, name).value(QStringLiteral("top"))) >= window.height());
    }
    // Without this count the test would pass when the loop met no hidden control at all. Hiding or
    // showing one more in the design means changing the number.
    QCOMPARE(hidden, 4);
}

// Widgets need a full QApplication, so unlike a test without a GUI this one needs a Qt platform to
// run on, be it a display or the offscreen one.
QTEST_MAIN(TestPageExport)
#include "tst_page_export.moc"
