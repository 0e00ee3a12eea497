/*
 * Checks a fixed-size form with 18 check boxes against its design: window frame, icon, geometry,
 * captions, fonts, tab order, clicks and the running total. The expected totals give box n the
 * weight 2 to the power n-1, so each set of ticks has its own sum. A test builds its own
 * ShownWindow and shares no state with the others; those that need visibility, focus or real input
 * call open() first. Tests with a table get it from the slot of the same name ending in _data. The
 * font choice test alone starts the built program as a separate process and reads its log.
 */
#include "caption_fonts.h"
#include "shown_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fontconfig/fontconfig.h>

namespace {

// Gives the object name used to look up a box and to name it in expected lists, so 7 becomes
// "Check7". The tests use numbers 1 to 18.
QString boxName(int number)
{
    return QStringLiteral("Check%1").arg(number);
}

// The folder of the face this system's fontconfig gives for `family`.
QString FontFolder(const char *family)
{
    // Follows fontconfig's usual order: parse the name, apply the configuration's substitutions,
    // fill in the defaults, then match. A null configuration means the current one of this
    // process. An empty string comes back when there is no match or the match has no file.
    FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>(family));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcChar8 *file = nullptr;
    QString folder;
    // The file string belongs to the match pattern, so the folder is copied out of it before the
    // pattern is destroyed below.
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        folder = QFileInfo(QString::fromUtf8(reinterpret_cast<const char *>(file))).absolutePath();
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return folder;
}

// A fontconfig configuration with only `folder`'s fonts, each family in
// `renames` (pairs: as installed, as scanned) under another name.
QByteArray FontConfiguration(const QString &folder, const QString &cache, const QStringList &renames)
{
    // The two-argument form of arg() fills both places in one pass, so a "%2" inside the folder's
    // path would not be taken for a placeholder.
    QString text = QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>%1</dir>\n  <cachedir>%2</cachedir>\n")
                           .arg(folder, cache);
    // Takes two entries at a time; the i + 1 bound skips a last name without a partner, and an
    // empty list adds no rules.
    for (qsizetype i = 0; i + 1 < renames.size(); i += 2) {
        // A rule with target "scan" changes the family while the font file is being read, so later
        // lookups find the face under the new name and no longer under the old one.
        text += QStringLiteral("  <match target=\"scan\"><test name=\"family\"><string>%1</string></test>"
                               "<edit name=\"family\" mode=\"assign\" binding=\"same\"><string>%2</string></edit>"
                               "</match>\n")
                        .arg(renames.at(i), renames.at(i + 1));
    }
    return (text + QStringLiteral("</fontconfig>\n")).toUtf8();
}

} // namespace

// Qt Test runs the private slots in declaration order. A slot ending in _data is not a test of its
// own: it fills the table, and its partner then runs once for each row, reading the columns with
// QFETCH. Column names and types must therefore agree between the two.
class TestForm1 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void window();
    void icon();
    void controls_data();
    void controls();
    void hiddenLabelsNeverShow();
    void captionsFit_data();
    void captionsFit();
    void captionsTakeFirstInstalledFamily_data();
    void captionsTakeFirstInstalledFamily();
    void tabOrder_data();
    void tabOrder();
    void clicksLandWhereDrawn_data();
    void clicksLandWhereDrawn();
    void totals_data();
    void totals();
    void tickThenUntickRestoresText();
    void settingSameStateChangesNothing();
    void spaceTogglesOnce();
    void randomTogglesKeepSum_data();
    void randomTogglesKeepSum();
};

void TestForm1::window()
{
    ShownWindow window;
    QVERIFY(window.open());
    QCOMPARE(window.form.windowTitle(), QStringLiteral("Velkaris"));
    // Equal size, minimum and maximum together mean that the window cannot be resized.
    QCOMPARE(window.form.size(), QSize(470, 216));
    QCOMPARE(window.form.minimumSize(), QSize(470, 216));
    QCOMPARE(window.form.maximumSize(), QSize(470, 216));
    const Qt::WindowFlags flags = window.form.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Qt::Dialog contains the bit of Qt::Window, so testFlag(Qt::Window) would accept a dialog
    // too. Masking out the type and comparing it whole tells them apart.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window); // a dialog would be left off task bars
    QCOMPARE(window.form.palette().color(QPalette::Window), QColor(0, 0, 0));
    // The keyboard tests rely on this: their key presses start from box 1.
    QCOMPARE(QApplication::focusWidget(), window.box(1));
}

void TestForm1::icon()
{
    ShownWindow window;
    const QIcon icon = window.form.windowIcon();
    // Asks for a genuine 32 by 32 image first, since pixmap() may scale a larger one down to the
    // requested size.
    QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
    // A device pixel ratio of 1.0 keeps the result at 32 by 32 pixels on high-density screens,
    // which the fixed coordinates below need.
    const QImage image = icon.pixmap(QSize(32, 32), 1.0).toImage();
    QCOMPARE(image.size(), QSize(32, 32));
    int white = 0, black = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QColor c = image.pixelColor(x, y);
            QCOMPARE(c.alpha(), 255);
            QVERIFY2(c.red() == c.green() && c.green() == c.blue(), "greys only");
            // Each comparison adds 0 or 1. For a grey pixel value() is the grey level itself, so
            // 255 is pure white and 0 pure black; shades between count for neither.
            white += c.value() == 255;
            black += c.value() == 0;
        }
    }
    QCOMPARE(image.pixelColor(0, 0), QColor(128, 128, 128)); // grey border
    QVERIFY(black > 300);                                     // a black square ...
    QVERIFY(white > 60);                                      // ... crossed by a white bolt
    // Image rows count downwards, so y = 23 is in the lower part and y = 6 in the upper. The limit
    // of 200 leaves room for softened edges.
    QVERIFY(image.pixelColor(9, 23).value() > 200);          // from the lower left
    QVERIFY(image.pixelColor(22, 6).value() > 200);           // to the upper right
}

// Lists every widget of the form, one per row. "kind" is a class name for inherits(), so a
// subclass passes as well, and "rect" is relative to the form. An empty caption also matches a
// control without a "text" property, because an invalid QVariant converts to an empty string.
void TestForm1::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("caption");

    // Pixels at 96 dpi, typed in from the window's design.
    QTest::newRow("Pull") << "Check5" << "QCheckBox" << QRect(8, 144, 73, 17) << "Pull";
    QTest::newRow("banner") << "Text3" << "QLineEdit" << QRect(56, 0, 369, 37) << "Velkaris";
    QTest::newRow("instruction line") << "Text2" << "QLineEdit" << QRect(104, 48, 257, 17)
                                      << "Select the force powers you want to disable.";
    QTest::newRow("Saber Throw") << "Check18" << "QCheckBox" << QRect(328, 112, 81, 17) << "Saber Throw";
    QTest::newRow("Saber Defense") << "Check17" << "QCheckBox" << QRect(328, 96, 105, 17) << "Saber Defense";
    QTest::newRow("command field, empty before the first tick")
            << "Text1" << "QLineEdit" << QRect(8, 192, 457, 19) << "";
    QTest::newRow("Saber Offense") << "Check16" << "QCheckBox" << QRect(328, 80, 97, 17) << "Saber Offense";
    QTest::newRow("Sense") << "Check15" << "QCheckBox" << QRect(224, 144, 89, 17) << "Sense";
    QTest::newRow("Drain") << "Check14" << "QCheckBox" << QRect(224, 128, 73, 17) << "Drain";
    QTest::newRow("Team Force") << "Check13" << "QCheckBox" << QRect(224, 112, 89, 17) << "Team Force";
    QTest::newRow("Team heal") << "Check12" << "QCheckBox" << QRect(224, 96, 73, 17) << "Team heal";
    QTest::newRow("Absorb") << "Check11" << "QCheckBox" << QRect(224, 80, 57, 17) << "Absorb";
    QTest::newRow("Protect") << "Check10" << "QCheckBox" << QRect(120, 144, 73, 17) << "Protect";
    QTest::newRow("Rage") << "Check9" << "QCheckBox" << QRect(120, 128, 73, 17) << "Rage";
    QTest::newRow("Lightning") << "Check8" << "QCheckBox" << QRect(120, 112, 81, 17) << "Lightning";
    QTest::newRow("Grip") << "Check7" << "QCheckBox" << QRect(120, 96, 73, 17) << "Grip";
    QTest::newRow("Mind Trick") << "Check6" << "QCheckBox" << QRect(120, 80, 73, 17) << "Mind Trick";
    QTest::newRow("Push") << "Check4" << "QCheckBox" << QRect(8, 128, 73, 17) << "Push";
    QTest::newRow("Speed") << "Check3" << "QCheckBox" << QRect(8, 112, 73, 17) << "Speed";
    QTest::newRow("Jump") << "Check2" << "QCheckBox" << QRect(8, 96, 73, 17) << "Jump";
    QTest::newRow("Heal") << "Check1" << "QCheckBox" << QRect(8, 80, 73, 17) << "Heal";
    QTest::newRow("frame of ALL") << "Shape2" << "FrameShape" << QRect(392, 160, 57, 17) << "";
    QTest::newRow("ALL") << "Label6" << "QAbstractButton" << QRect(392, 160, 57, 17) << "ALL";
    // This label and the three others placed at y = 256 lie below the form's height of 216, and
    // hiddenLabelsNeverShow() relies on that.
    QTest::newRow("separator piece") << "Label5" << "QLabel" << QRect(160, 256, 17, 25) << " ";
    QTest::newRow("quote piece") << "Label4" << "QLabel" << QRect(184, 256, 17, 17) << "\"";
    QTest::newRow("running total") << "Label3" << "QLabel" << QRect(208, 256, 97, 17) << "0";
    QTest::newRow("command prefix") << "Label2" << "QLabel" << QRect(8, 256, 145, 17)
                                    << "set g_forcePowerDisable";
    QTest::newRow("frame of Reset") << "Shape1" << "FrameShape" << QRect(328, 160, 57, 17) << "";
    QTest::newRow("Reset") << "Label1" << "QAbstractButton" << QRect(328, 160, 57, 17) << "Reset";
    // Starts at x = 0 and is 472 wide in a form of 470, so its last two columns fall outside.
    QTest::newRow("separator line, cut at the edge")
            << "Line1" << "LineShape" << QRect(0, 183, 472, 3) << "";
}

void TestForm1::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QRect, rect);
    QFETCH(QString, caption);

    ShownWindow window;
    // Fetches all matches instead of the first, so that a second widget with the same name fails
    // the test. The search is recursive, which is why the parent is checked as well: geometry()
    // only compares with the design when the form is the direct parent.
    const QList<QWidget *> named = window.form.findChildren<QWidget *>(name);
    QCOMPARE(named.size(), 1);
    QWidget *control = named.first();
    QCOMPARE(control->parentWidget(), &window.form);
    QVERIFY2(control->inherits(qPrintable(kind)), control->metaObject()->className());
    QCOMPARE(control->geometry(), rect);
    QCOMPARE(control->property("text").toString(), caption);
    QVERIFY(control->isEnabled());
    if (auto *box = qobject_cast<QCheckBox *>(control)) {
        QVERIFY(!box->isChecked());
        QVERIFY(!box->isTristate());
    }
    if (kind == QLatin1String("QAbstractButton")) // labels in the design: never a tab stop
        QCOMPARE(control->focusPolicy(), Qt::NoFocus);
    if (auto *field = qobject_cast<QLineEdit *>(control)) {
        QVERIFY(!field->isReadOnly());
        QCOMPARE(field->echoMode(), QLineEdit::Normal);
        // Only the command field has a frame; the banner and the instruction line are line edits
        // drawn without one.
        QCOMPARE(field->hasFrame(), name == QLatin1String("Text1"));
    }
}

// Needs an opened window, because isVisible() is false for every child as long as the form itself
// is not shown.
void TestForm1::hiddenLabelsNeverShow()
{
    ShownWindow window;
    QVERIFY(window.open());
    // 18 boxes, 3 line edits, 6 labels, 2 frames and 1 line make 30. A control added to the form
    // needs this number changed and a row in controls_data().
    QCOMPARE(window.form.findChildren<QWidget *>().size(), 30); // and Timer1
    QCOMPARE(window.form.findChildren<QTimer *>(QStringLiteral("Timer1")).size(), 1);
    for (const char *name : {"Label2", "Label3", "Label4", "Label5"}) {
        QWidget *label = window.child(QLatin1String(name));
        QVERIFY(!label->isVisible());
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        QVERIFY(label->geometry().top() >= window.form.height()); // below the client area, too
    }
    // The reverse check: the 26 other widgets must all be visible, so a control hidden by mistake
    // is caught and named.
    for (QWidget *control : window.form.findChildren<QWidget *>()) {
        if (!QStringList{"Label2", "Label3", "Label4", "Label5"}.contains(control->objectName()))
            QVERIFY2(control->isVisible(), qPrintable(control->objectName()));
    }
}

// Covers the 22 controls with a visible caption. The command field is left out because it starts
// empty.
void TestForm1::captionsFit_data()
{
    QTest::addColumn<QString>("name");
    for (int number = 1; number <= 18; ++number)
        QTest::addRow("%s", qPrintable(boxName(number))) << boxName(number);
    QTest::newRow("Reset") << "Label1";
    QTest::newRow("ALL") << "Label6";
    QTest::newRow("banner") << "Text3";
    QTest::newRow("instruction line") << "Text2";
}

void TestForm1::captionsFit()
{
    QFETCH(QString, name);

    ShownWindow window;
    QVERIFY(window.open());
    QWidget *control = window.child(name);
    const QString text = control->property("text").toString();
    const QFontMetrics metrics(control->font());
    // The width available is worked out by CaptionRoom() for the control; the text is measured in
    // the control's own font, so the result depends on the face chosen on this system.
    const int room = CaptionRoom(*control);
    QVERIFY2(metrics.horizontalAdvance(text) <= room,
             qPrintable(QStringLiteral("\"%1\" needs %2 px of %3 in %4")
                                .arg(text).arg(metrics.horizontalAdvance(text)).arg(room)
                                .arg(QFontInfo(control->font()).family())));
    // Allows the font one pixel more than the control's height, so 18 for a box 17 high. The
    // banner is exempt from the height limit, though not from the width check above.
    QVERIFY2(metrics.height() <= control->height() + 1 || name == QLatin1String("Text3"),
             qPrintable(QString::number(metrics.height())));
}

void TestForm1::captionsTakeFirstInstalledFamily_data()
{
    // Liberation's folder alone, some of its families scanned under the
    // design's names: Liberation Serif's glyphs as "Nimbus Sans" make a wrong
    // choice of family show in every caption.
    QTest::addColumn<QStringList>("renames");
    // The rows together fix the order of preference: Microsoft Sans Serif, then Liberation Sans,
    // then Nimbus Sans. Renaming Liberation Sans also removes it under its own name, which is how
    // the third row leaves only the last choice.
    QTest::addColumn<QString>("family");
    QTest::newRow("first missing: the second") << QStringList{} << "Liberation Sans";
    QTest::newRow("first missing, second and last there: the second")
            << QStringList{"Liberation Serif", "Nimbus Sans"} << "Liberation Sans";
    QTest::newRow("only the last there") << QStringList{"Liberation Sans", "Nimbus Sans"} << "Nimbus Sans";
    QTest::newRow("first and last there: the first")
            << QStringList{"Liberation Sans", "Microsoft Sans Serif", "Liberation Serif", "Nimbus Sans"}
            << "Microsoft Sans Serif";
}

void TestForm1::captionsTakeFirstInstalledFamily()
{
    QFETCH(QStringList, renames);
    QFETCH(QString, family);

    // The program itself, reading its fonts from a configuration of its own
    // (fontconfig reads one per process), says each caption's face in its log.
    const QString folder = FontFolder("Liberation Sans");
    QVERIFY2(!folder.isEmpty(), "no Liberation Sans on this system");
    // Holds the configuration and the font cache, and is deleted with everything in it when the
    // test returns, so it must outlive the child process. A cache of its own keeps scan results
    // made under one row's renames away from other rows.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile configuration(dir.filePath(QStringLiteral("fonts.conf")));
    QVERIFY(configuration.open(QIODevice::WriteOnly));
    configuration.write(FontConfiguration(folder, dir.filePath(QStringLiteral("cache")), renames));
    // Closing writes out what QFile still buffers; the child would otherwise risk reading an
    // incomplete file.
    configuration.close();

    QProcess velkaris;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the child run without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("FONTCONFIG_FILE"), configuration.fileName());
    // Switches on the info messages of this logging category, which the loop below collects.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("velkaris.fonts.info=true"));
    velkaris.setProcessEnvironment(environment);
    // canReadLine() and readLine() work on the current read channel, which is standard output
    // unless changed here.
    velkaris.setReadChannel(QProcess::StandardError); // where Qt logs
    velkaris.start(QStringLiteral(VELKARIS_BINARY), QStringList());
    QVERIFY(velkaris.waitForStarted());
    const int captions = 22; // the visible ones: 18 boxes, "Reset", "ALL", banner, instruction
    QStringList lines;
    // One limit of ten seconds for the whole loop: each wait gets only the time left, so a slow
    // trickle of output cannot extend it. The wait also ends the loop if the child exits early,
    // and the count check then fails.
    QDeadlineTimer deadline(10000);
    while (lines.size() < captions && !deadline.hasExpired() && velkaris.waitForReadyRead(int(deadline.remainingTime()))) {
        // One wait may bring several lines or only part of one. Complete lines are taken now, and
        // an unfinished one stays buffered for the next round.
        while (velkaris.canReadLine()) {
            const QString line = QString::fromUtf8(velkaris.readLine()).trimmed();
            if (line.startsWith(QLatin1String("velkaris.fonts: ")))
                lines << line;
        }
    }
    // The child is stopped before any check on the lines, because a failing check returns from the
    // test at once. Waiting afterwards lets the process end before its QProcess is destroyed.
    velkaris.kill();
    velkaris.waitForFinished();
    QCOMPARE(lines.size(), captions);
    // Captures the text between the quoted caption and the next comma. For a line starting with
    // velkaris.fonts: Check1 "Heal": Liberation Sans, the capture is Liberation Sans. A line of
    // another form gives an empty capture and fails the comparison.
    static const QRegularExpression face(QStringLiteral("^velkaris\\.fonts: \\w+ \".*\": ([^,]*), "));
    for (const QString &line : lines)
        QVERIFY2(face.match(line).captured(1) == family, qPrintable(line));
}

void TestForm1::tabOrder_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QStringList>("visits");

    // The 21 stops are the 18 boxes and 3 line edits. The starting box, Check1, comes last, so the
    // walk is one full round and also proves that the order closes on itself.
    const QStringList forward{"Check2",  "Check3",  "Check4",  "Check6",  "Check7",
                              "Check8",  "Check9",  "Check10", "Check11", "Check12",
                              "Check13", "Check14", "Check15", "Check16", "Text1",
                              "Check17", "Check18", "Text2",   "Text3",   "Check5",
                              "Check1"};
    QStringList backward;
    // Starting at rbegin() + 1 skips Check1, which is where the walk begins, and appending it
    // afterwards closes the round. The result runs Check5, Text3, Text2, Check18 and so on down to
    // Check2, Check1.
    for (auto it = forward.rbegin() + 1; it != forward.rend(); ++it)
        backward << *it;
    backward << "Check1";
    QTest::newRow("Tab from Heal: Pull comes last") << Qt::KeyboardModifiers() << forward;
    QTest::newRow("Shift+Tab from Heal: Pull comes first")
            << Qt::KeyboardModifiers(Qt::ShiftModifier) << backward;
}

void TestForm1::tabOrder()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QStringList, visits);

    ShownWindow window;
    QVERIFY(window.open());
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Check1"));
    QStringList visited;
    for (qsizetype i = 0; i < visits.size(); ++i) {
        // The key goes to the native window, not to a chosen widget, so Qt routes it to whichever
        // widget has the focus. QWidget treats Tab with Shift as a step backwards.
        QTest::keyClick(window.form.windowHandle(), Qt::Key_Tab, modifiers);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, visits);
}

// Positions are in the form's pixels and probe the edges of the rectangles in controls_data(). A
// box at y = 80 with height 17 covers rows 80 to 96, and the next box starts at 96, so neighbours
// overlap by one row and the stacking order decides. An empty name means that no box may react.
void TestForm1::clicksLandWhereDrawn_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QString>("toggled");

    QTest::newRow("Heal's indicator") << QPoint(14, 88) << "Check1";
    QTest::newRow("Heal's caption") << QPoint(30, 88) << "Check1";
    QTest::newRow("blank right part of Heal") << QPoint(78, 88) << "Check1";
    QTest::newRow("Heal's top row") << QPoint(40, 80) << "Check1";
    QTest::newRow("row shared by Heal and Jump goes to Jump") << QPoint(40, 96) << "Check2";
    QTest::newRow("row shared by Push and Pull goes to Pull") << QPoint(40, 144) << "Check5";
    QTest::newRow("Pull's bottom row") << QPoint(40, 160) << "Check5";
    // Saber Defense starts at x = 328 and is 105 wide, so 432 is its last column.
    QTest::newRow("Saber Defense's far right") << QPoint(432, 104) << "Check17";
    QTest::newRow("Saber Throw's caption end") << QPoint(405, 120) << "Check18";
    QTest::newRow("black background between columns") << QPoint(100, 88) << "";
    QTest::newRow("below Saber Throw") << QPoint(340, 140) << "";
}

void TestForm1::clicksLandWhereDrawn()
{
    QFETCH(QPoint, pos);
    QFETCH(QString, toggled);

    ShownWindow window;
    QVERIFY(window.open());
    window.clickAt(pos);
    QStringList ticked;
    // Looks at all 18 boxes, so a click that ticks a neighbour as well as the intended box fails
    // too.
    for (int number = 1; number <= 18; ++number) {
        if (window.box(number)->isChecked())
            ticked << boxName(number);
    }
    QCOMPARE(ticked, toggled.isEmpty() ? QStringList() : QStringList{toggled});
    QCOMPARE(window.total(), sumOfTicked(window));
}

// Totals are sums of box weights: box 12 gives 2048, and all 18 give 262143, whatever the order.
// Clicking a box twice cancels it, so the detour row keeps only boxes 7 and 14, 64 + 8192 = 8256.
// Unticking Pull, box 5, takes 16 from 262143 and leaves 262127.
void TestForm1::totals_data()
{
    QTest::addColumn<QList<int>>("clicks"); // box numbers, clicked in this order
    QTest::addColumn<QString>("total");

    QTest::newRow("nothing") << QList<int>{} << "0";
    QTest::newRow("Heal alone") << QList<int>{1} << "1";
    QTest::newRow("Team heal alone") << QList<int>{12} << "2048";
    QTest::newRow("Saber Throw alone") << QList<int>{18} << "131072";
    QTest::newRow("Heal, Jump and Speed") << QList<int>{1, 2, 3} << "7";
    QTest::newRow("Heal ticked and unticked") << QList<int>{1, 1} << "0";
    QTest::newRow("all 18 in order")
            << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18} << "262143";
    QTest::newRow("all 18 in reverse order")
            << QList<int>{18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1} << "262143";
    QTest::newRow("all 18 shuffled")
            << QList<int>{7, 18, 1, 12, 5, 9, 16, 3, 14, 2, 11, 8, 17, 4, 13, 6, 15, 10} << "262143";
    QTest::newRow("all but Pull, by unticking it last")
            << QList<int>{5, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 5} << "262127";
    QTest::newRow("Grip and Drain reached by a detour") << QList<int>{7, 18, 14, 18, 2, 2} << "8256";
}

void TestForm1::totals()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QString, total);

    ShownWindow window;
    QVERIFY(window.open());
    // Clicks go straight to the box, at its centre, so overlap plays no part here;
    // clicksLandWhereDrawn() covers that.
    for (const int number : clicks)
        QTest::mouseClick(window.box(number), Qt::LeftButton);
    QCOMPARE(window.total(), total);
}

void TestForm1::tickThenUntickRestoresText()
{
    ShownWindow window;
    QVERIFY(window.open());
    // Boxes 3, 9 and 16 weigh 4, 256 and 32768, together 33028. Starting from a mixed state makes
    // the loop below untick and retick these three, while the other fifteen are ticked first.
    for (const int number : {3, 9, 16})
        window.box(number)->setChecked(true);
    const QString before = window.total();
    QCOMPARE(before, QStringLiteral("33028"));
    for (int number = 1; number <= 18; ++number) {
        window.box(number)->toggle();
        // Checks the step in between, since a total that never changed would pass the comparison
        // after the second toggle.
        QVERIFY(window.total() != before);
        window.box(number)->toggle();
        QCOMPARE(window.total(), before);
    }
}

void TestForm1::settingSameStateChangesNothing()
{
    ShownWindow window;
    window.box(4)->setChecked(true);
    QCOMPARE(window.total(), QStringLiteral("8"));
    // Each box is set to the state it already has. QCheckBox emits no toggled signal for that, and
    // the total must stay at 8, the weight of box 4, without counting it twice.
    for (int number = 1; number <= 18; ++number)
        window.box(number)->setChecked(number == 4);
    QCOMPARE(window.total(), QStringLiteral("8"));
}

void TestForm1::spaceTogglesOnce()
{
    ShownWindow window;
    QVERIFY(window.open());
    // Goes through the native window to the focused box 1. A box reacting to both press and
    // release would end up unticked, with a total of 0.
    QTest::keyClick(window.form.windowHandle(), Qt::Key_Space);
    QVERIFY(window.box(1)->isChecked());
    QCOMPARE(window.total(), QStringLiteral("1"));
    // Moves the focus to box 2, so Space adds 2 to make 3, and the next Space takes it away again.
    QTest::keyClick(window.form.windowHandle(), Qt::Key_Tab);
    QTest::keyClick(window.form.windowHandle(), Qt::Key_Space);
    QCOMPARE(window.total(), QStringLiteral("3"));
    QTest::keyClick(window.form.windowHandle(), Qt::Key_Space);
    QCOMPARE(window.total(), QStringLiteral("1"));
}

// Fixed seeds make each row replay the same sequence, so a failure can be repeated.
void TestForm1::randomTogglesKeepSum_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("seed 1") << 1u;
    QTest::newRow("seed 2026") << 2026u;
    QTest::newRow("seed 262143") << 262143u;
}

void TestForm1::randomTogglesKeepSum()
{
    QFETCH(quint32, seed);

    ShownWindow window;
    QVERIFY(window.open());
    QRandomGenerator random(seed);
    for (int step = 0; step < 2000; ++step) {
        // The upper bound is exclusive, so this draws 1 to 18. The order of the draws is part of
        // the sequence: adding or moving one changes all later steps for a given seed.
        QCheckBox *box = window.box(random.bounded(1, 19));
        switch (random.bounded(3)) {
        case 0:
            QTest::mouseClick(box, Qt::LeftButton);
            break;
        case 1:
            box->toggle();
            break;
        default:
            box->setChecked(random.bounded(2) == 1); // often no change at all
        }
        // Compared after every step, as errors that cancel out later would escape a single check
        // at the end.
        QCOMPARE(window.total(), sumOfTicked(window));
    }
}

// Provides main(), which creates the application object that widgets need before any test runs.
// The moc include has to follow because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
