// A mask pasted or dropped onto the window ticks its powers; text fields keep
// their own paste and drop.
#include "shown_window.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace {

const QPoint HealCentre(40, 88);

const char *const ServerConfig = "// Duel server\r\n"
                                 "seta sv_hostname \"Velkaris duel\"\r\n"
                                 "set g_forcePowerDisable \"163837\"\r\n"
                                 "seta g_forcePowerDisable 8256 // Grip and Drain only\r\n"
                                 "seta g_gametype 3\r\n";

void putOnClipboard(const QString &text)
{
    if (text.isNull())
        QApplication::clipboard()->clear();
    else
        QApplication::clipboard()->setText(text);
}

// Puts `text` on the clipboard and presses the paste keys that `way` starts
// with: Shift+Insert, or else Ctrl+V.
void pasteWithKeys(ShownWindow &window, const QString &way, const QString &text)
{
    putOnClipboard(text);
    if (way.startsWith(QLatin1String("Shift+Insert")))
        QTest::keyClick(window.form.windowHandle(), Qt::Key_Insert, Qt::ShiftModifier);
    else
        QTest::keyClick(window.form.windowHandle(), Qt::Key_V, Qt::ControlModifier);
}

// Drags text in from outside and drops it at `pos`, through the window as the
// platform delivers it, so that it lands on whatever control lies there.
// Returns whether the drop was taken.
bool dropText(ShownWindow &window, QPoint pos, const QString &text)
{
    QMimeData data;
    data.setText(text);
    QWindow *handle = window.form.windowHandle();
    QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &drop);
    return drop.isAccepted();
}

} // namespace

class TestPaste : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pasteSetsBoxes_data();
    void pasteSetsBoxes();
    void waysIn_data();
    void waysIn();
    void textFieldsKeepTheirOwn_data();
    void textFieldsKeepTheirOwn();
    void refusalIsShown_data();
    void refusalIsShown();
    void acceptedPasteShowsNothing();
};

void TestPaste::pasteSetsBoxes_data()
{
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("recorded"); // the total after each box's own update
    QTest::addColumn<QString>("total");

    const auto text = [](const char *utf8) { return QString::fromUtf8(utf8); };

    QTest::newRow("decimal mask from nothing") << QList<int>{} << text("5") << QStringList{"1", "5"} << "5";
    QTest::newRow("the program's own command, pasted back")
            << QList<int>{} << text("set g_forcePowerDisable \"8256\"") << QStringList{"64", "8256"} << "8256";
    QTest::newRow("slash, rcon, seta, unquoted, with a comment")
            << QList<int>{} << text("  /rcon seta g_forcePowerDisable 131072 // Saber Throw only\n")
            << QStringList{"131072"} << "131072";
    QTest::newRow("upper case, semicolon") << QList<int>{} << text("SETU G_FORCEPOWERDISABLE \"2\";")
                                          << QStringList{"2"} << "2";
    QTest::newRow("whole config: the last setting wins")
            << QList<int>{} << text(ServerConfig) << QStringList{"64", "8256"} << "8256";
    QTest::newRow("over Jump and Rage: only the boxes that differ, in bit order")
            << QList<int>{2, 9} << text("5") << QStringList{"259", "257", "261", "5"} << "5";
    QTest::newRow("the mask already ticked records nothing")
            << QList<int>{7, 14} << text("8256") << QStringList{} << "8256";
    QTest::newRow("0 unticks Heal and Saber Throw")
            << QList<int>{1, 18} << text("0") << QStringList{"131072", "0"} << "0";
    QTest::newRow("the full mask over Pull")
            << QList<int>{5} << text("262143")
            << QStringList{"17", "19", "23", "31", "63", "127", "255", "511", "1023", "2047",
                           "4095", "8191", "16383", "32767", "65535", "131071", "262143"}
            << "262143";

    // Refused: nothing changes.
    const QList<int> jumpAndPull{2, 5};
    QTest::newRow("empty clipboard") << jumpAndPull << QString() << QStringList{} << "18";
    QTest::newRow("only spaces") << jumpAndPull << text("  \n ") << QStringList{} << "18";
    QTest::newRow("no such line") << jumpAndPull << text("seta sv_hostname \"duel\"\nseta g_gametype 3")
                                  << QStringList{} << "18";
    QTest::newRow("over the full mask") << jumpAndPull << text("262144") << QStringList{} << "18";
    QTest::newRow("negative") << jumpAndPull << text("set g_forcePowerDisable -1") << QStringList{} << "18";
    QTest::newRow("hex is refused") << jumpAndPull << text("0x40") << QStringList{} << "18";
    QTest::newRow("decimal point") << jumpAndPull << text("64.0") << QStringList{} << "18";
    QTest::newRow("digits beyond the range")
            << jumpAndPull << text("99999999999999999999") << QStringList{} << "18";
    QTest::newRow("a bad last setting") << jumpAndPull
            << text("set g_forcePowerDisable 64\nset g_forcePowerDisable 0x40") << QStringList{} << "18";
    QTest::newRow("a megabyte of digits") << jumpAndPull << QString(1 << 20, u'9') << QStringList{} << "18";
}

void TestPaste::pasteSetsBoxes()
{
    QFETCH(QList<int>, ticked);
    QFETCH(QString, clipboard);
    QFETCH(QStringList, recorded);
    QFETCH(QString, total);

    ShownWindow window;
    QVERIFY(window.open());
    window.tick(ticked);
    const QString before = command(window.total());
    QTRY_COMPARE(window.field(1)->text(), before);
    putOnClipboard(clipboard);
    TotalRecorder recorder(window);
    QSignalSpy shown(window.field(1), &QLineEdit::textChanged);

    QTest::keyClick(window.form.windowHandle(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(recorder.totals, recorded);
    QCOMPARE(window.total(), total);
    QCOMPARE(sumOfTicked(window), total);
    QVERIFY(window.waitTicks(3));
    QCOMPARE(window.field(1)->text(), command(total));
    // The field goes straight from the old command to the new one.
    for (const QList<QVariant> &change : std::as_const(shown))
        QCOMPARE(change.first().toString(), command(total));
    QCOMPARE(QApplication::focusWidget(), window.box(1));
}

void TestPaste::waysIn_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("total"); // from Jump and Pull ticked, total 18

    const QString grip = QStringLiteral("set g_forcePowerDisable \"64\"");
    const QString hex = QStringLiteral("0x40");
    for (const char *way : {"Ctrl+V on Heal", "Shift+Insert on Heal", "Ctrl+V on Saber Throw",
                            "drop on Heal", "drop on ALL", "drop on the black background"}) {
        QTest::addRow("%s, a mask", way) << way << grip << "64";
        QTest::addRow("%s, hex", way) << way << hex << "18";
    }
}

void TestPaste::waysIn()
{
    QFETCH(QString, way);
    QFETCH(QString, text);
    QFETCH(QString, total);

    ShownWindow window;
    QVERIFY(window.open());
    window.tick({2, 5});
    if (way.startsWith(QLatin1String("drop"))) {
        const QPoint at = way.endsWith(QLatin1String("Heal")) ? HealCentre
                          : way.endsWith(QLatin1String("ALL")) ? AllCentre
                                                                : QPoint(100, 170);
        QVERIFY(dropText(window, at, text));
    } else {
        if (way.endsWith(QLatin1String("Saber Throw")))
            window.box(18)->setFocus();
        pasteWithKeys(window, way, text);
    }
    QCOMPARE(window.total(), total);
    QCOMPARE(sumOfTicked(window), total);
    QTRY_COMPARE(window.field(1)->text(), command(total));
}

void TestPaste::textFieldsKeepTheirOwn_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("way");

    const char *const names[] = {nullptr, "command field", "instruction line", "banner"};
    for (const int field : {1, 2, 3}) {
        QTest::addRow("Ctrl+V in the %s", names[field]) << field << "Ctrl+V";
        QTest::addRow("Shift+Insert in the %s", names[field]) << field << "Shift+Insert";
        QTest::addRow("drop on the %s", names[field]) << field << "drop";
    }
}

void TestPaste::textFieldsKeepTheirOwn()
{
    QFETCH(int, field);
    QFETCH(QString, way);

    ShownWindow window;
    QVERIFY(window.open());
    window.tick({2, 5});
    QLineEdit *edit = window.field(field);
    QTRY_COMPARE(window.field(1)->text(), command(QStringLiteral("18")));
    const QString pasted = QStringLiteral("set g_forcePowerDisable 64");
    const QString before = edit->text();
    QSignalSpy edits(edit, &QLineEdit::textEdited);
    if (way == QLatin1String("drop")) {
        QVERIFY(dropText(window, FieldCentre[field], pasted));
    } else {
        window.clickAt(FieldCentre[field]);
        QCOMPARE(QApplication::focusWidget(), edit);
        QTest::keyClick(window.form.windowHandle(), Qt::Key_End);
        pasteWithKeys(window, way, pasted);
    }
    QCOMPARE(edits.size(), 1); // the field took the text (the timer may have replaced it since)
    QVERIFY(edits.first().first().toString().contains(pasted));
    QCOMPARE(window.total(), QStringLiteral("18"));
    QCOMPARE(sumOfTicked(window), QStringLiteral("18"));
    QVERIFY(window.waitTicks(3));
    if (field == 1) // replaced at the next tick
        QCOMPARE(edit->text(), command(QStringLiteral("18")));
    else // kept
        QCOMPARE(edit->text().size(), before.size() + pasted.size());
}

namespace {

// The top-level windows on screen other than the main window: the note, if any.
QList<QWidget *> notes(const ShownWindow &window)
{
    QList<QWidget *> shown;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget != &window.form && widget->isVisible())
            shown << widget;
    }
    return shown;
}

} // namespace

void TestPaste::refusalIsShown_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("dismissal"); // "Escape", "a click", "a drop", or "time"

    QTest::newRow("Ctrl+V, gone at the next key") << "Ctrl+V" << "clipboard" << "Escape";
    QTest::newRow("Shift+Insert, gone at a click") << "Shift+Insert" << "clipboard" << "a click";
    QTest::newRow("dropped, gone by itself") << "drop" << "dropped text" << "time";
    QTest::newRow("Ctrl+V, gone when a good mask is dropped") << "Ctrl+V" << "clipboard" << "a drop";
}

void TestPaste::refusalIsShown()
{
    QFETCH(QString, way);
    QFETCH(QString, source);
    QFETCH(QString, dismissal);

    ShownWindow window;
    QVERIFY(window.open());
    window.tick({2, 5});
    const QString hex = QStringLiteral("0x40");
    if (way == QLatin1String("drop"))
        QVERIFY(dropText(window, HealCentre, hex));
    else
        pasteWithKeys(window, way, hex);
    QCOMPARE(window.total(), QStringLiteral("18"));

    const QList<QWidget *> shown = notes(window);
    QCOMPARE(shown.size(), 1);
    auto *note = qobject_cast<QLabel *>(shown.first());
    QVERIFY(note);
    const QString text = note->text();
    QVERIFY2(text.contains(QStringLiteral("The %1 holds no mask").arg(source)), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("from 0 to 262143")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("g_forcePowerDisable")), qPrintable(text));
    // Over the middle of the window, inside it, covering no more than its middle.
    const QRect frame(window.form.mapToGlobal(QPoint(0, 0)), window.form.size());
    QVERIFY(frame.contains(note->geometry()));
    QVERIFY(note->geometry().contains(frame.center()));
    QCOMPARE(note->windowType(), Qt::ToolTip);
    QCOMPARE(QApplication::activeWindow(), &window.form); // the keys still go to the window
    // What a screen reader reads.
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(note);
    QCOMPARE(spoken->role(), QAccessible::ToolTip);
    QCOMPARE(spoken->text(QAccessible::Name), text);

    if (dismissal == QLatin1String("Escape")) {
        QTest::keyClick(window.form.windowHandle(), Qt::Key_Escape);
        QVERIFY(note->isHidden());
    } else if (dismissal == QLatin1String("a click")) {
        window.clickAt(QPoint(100, 170)); // the black background
        QVERIFY(note->isHidden());
    } else if (dismissal == QLatin1String("a drop")) {
        QVERIFY(dropText(window, HealCentre, QStringLiteral("64")));
        QVERIFY(note->isHidden());
        QCOMPARE(window.total(), QStringLiteral("64"));
    } else {
        QVERIFY(window.waitTicks(1000)); // a second or more: still there to be read
        QVERIFY(note->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(note->isHidden(), 10000);
    }
    QVERIFY(notes(window).isEmpty());
    QCOMPARE(window.total(), dismissal == QLatin1String("a drop") ? QStringLiteral("64") : QStringLiteral("18"));
}

void TestPaste::acceptedPasteShowsNothing()
{
    ShownWindow window;
    QVERIFY(window.open());
    pasteWithKeys(window, QStringLiteral("Ctrl+V"), QStringLiteral("0x40"));
    QCOMPARE(notes(window).size(), 1);
    pasteWithKeys(window, QStringLiteral("Ctrl+V"), QStringLiteral("8256"));
    QVERIFY(notes(window).isEmpty());
    pasteWithKeys(window, QStringLiteral("Ctrl+V"), QStringLiteral("1"));
    QVERIFY(notes(window).isEmpty());
    QCOMPARE(window.total(), QStringLiteral("1"));
}

QTEST_MAIN(TestPaste)
#include "tst_paste.moc"
