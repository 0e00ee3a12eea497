/*
 * Checks the command field and what feeds it: ticked boxes change the total in Label3 at once, and
 * a 1 ms timer writes the command holding that total into Text1. The tests drive a fresh
 * ShownWindow by clicks and keys, then compare the total directly but the field with QTRY_COMPARE,
 * as it follows a tick later. Bulk commands, copying, pasting and typing are covered, with
 * waitTicks() used to show that nothing changes afterwards. The clipboard is shared by the whole
 * process, so tests that read it set or clear it first.
 */
#include "shown_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Qt Test runs a slot once for each row of the slot with the same name plus _data, so such a pair
// must be renamed together, and QFETCH must use the column names and types declared there.
class TestCommandLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emptyUntilFirstTick();
    void commandText_data();
    void commandText();
    void followsChangeWithinTicks();
    void copyWhileTimerRuns_data();
    void copyWhileTimerRuns();
    void copyKeysAnywhere_data();
    void copyKeysAnywhere();
    void typingIntoCommandIsUndone();
    void typingIntoBannerAndInstructionStays_data();
    void typingIntoBannerAndInstructionStays();
    void bulkCommands_data();
    void bulkCommands();
    void keysTypedAheadRunInOrder_data();
    void keysTypedAheadRunInOrder();
    void resetEndsWithZero_data();
    void resetEndsWithZero();
    void clicksThroughWindow_data();
    void clicksThroughWindow();
    void pressAndReleaseMustBothBeInside_data();
    void pressAndReleaseMustBothBeInside();
};

void TestCommandLine::emptyUntilFirstTick()
{
    ShownWindow window;
    // Nothing up to the first text check may run the event loop: a single tick would already fill
    // the field. The window is not even shown, so the timer has to start with the form.
    QVERIFY(window.timer()->isActive());
    QCOMPARE(window.timer()->interval(), 1);
    QCOMPARE(window.timer()->timerType(), Qt::PreciseTimer);
    QCOMPARE(window.field(1)->text(), QString());
    // The retry runs the event loop, which lets the first tick write the command with total 0.
    QTRY_COMPARE(window.field(1)->text(), command(QStringLiteral("0")));
    QCOMPARE(window.field(1)->alignment(), Qt::AlignCenter);
}

void TestCommandLine::commandText_data()
{
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QString>("text");

    QTest::newRow("nothing ticked: 27 characters") << QList<int>{} << "set g_forcePowerDisable \"0\"";
    QTest::newRow("Heal") << QList<int>{1} << "set g_forcePowerDisable \"1\"";
    // Box 7 weighs 64 and box 14 weighs 8192, together 8256.
    QTest::newRow("Grip and Drain") << QList<int>{7, 14} << "set g_forcePowerDisable \"8256\"";
    QTest::newRow("Saber Throw") << QList<int>{18} << "set g_forcePowerDisable \"131072\"";
    QTest::newRow("all 18: 32 characters")
            << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}
            << "set g_forcePowerDisable \"262143\"";
}

void TestCommandLine::commandText()
{
    QFETCH(QList<int>, ticked);
    QFETCH(QString, text);

    ShownWindow window;
    // The window stays unshown here; the timer fills the field all the same.
    window.tick(ticked);
    QTRY_COMPARE(window.field(1)->text(), text);
    const QString shown = window.field(1)->text();
    // The fixed part has 26 characters: "set", a space, the 19 of the variable's name, a space and
    // two quotes. Total 0 therefore gives 27, and 262143 gives 32.
    QCOMPARE(shown.size(), 26 + window.total().size());
    QVERIFY(shown.startsWith(QLatin1String("set g_forcePowerDisable \"")));
    QVERIFY(shown.endsWith(QLatin1Char('"')));
    QCOMPARE(shown.count(QLatin1Char(' ')), 2);
}

void TestCommandLine::followsChangeWithinTicks()
{
    ShownWindow window;
    QVERIFY(window.open());
    QTRY_COMPARE(window.field(1)->text(), command(QStringLiteral("0")));
    QTest::mouseClick(window.box(1), Qt::LeftButton);
    QTRY_COMPARE(window.field(1)->text(), command(QStringLiteral("1")));
    // The second click unticks the box, so the field must follow the total down as well as up.
    QTest::mouseClick(window.box(1), Qt::LeftButton);
    QTRY_COMPARE(window.field(1)->text(), command(QStringLiteral("0")));
}

void TestCommandLine::copyWhileTimerRuns_data()
{
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("copied");
    QTest::addColumn<int>("cursor");

    // Ctrl+A leaves the cursor at the end: 26 fixed characters and the four of 2048 make 30.
    QTest::newRow("whole command with Ctrl+A") << true << "set g_forcePowerDisable \"2048\"" << 30;
    // Home, then Shift+Right four times: "set ".
    QTest::newRow("the first word and its space") << false << "set " << 4;
}

void TestCommandLine::copyWhileTimerRuns()
{
    QFETCH(bool, selectAll);
    QFETCH(QString, copied);
    QFETCH(int, cursor);

    ShownWindow window;
    QVERIFY(window.open());
    window.tick({12});
    QLineEdit *field = window.field(1);
    QTRY_COMPARE(field->text(), command(QStringLiteral("2048")));
    QTest::mouseClick(field, Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), field);
    if (selectAll) {
        QTest::keyClick(window.form.windowHandle(), Qt::Key_A, Qt::ControlModifier);
    } else {
        QTest::keyClick(window.form.windowHandle(), Qt::Key_Home);
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(window.form.windowHandle(), Qt::Key_Right, Qt::ShiftModifier);
    }
    // Emptied so that the final comparison cannot pass on text an earlier test left behind.
    QApplication::clipboard()->clear();
    // QLineEdit::setText drops the selection and moves the cursor to the end. A timer that rewrote
    // the unchanged command on its ticks would ruin the selection before the user could copy it.
    QVERIFY(window.waitTicks(100));
    QCOMPARE(field->selectedText(), copied);
    QCOMPARE(field->cursorPosition(), cursor);
    QTest::keyClick(window.form.windowHandle(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), copied);
}

void TestCommandLine::copyKeysAnywhere_data()
{
    QTest::addColumn<QString>("focus");       // a box or a text field, by name
    QTest::addColumn<QKeySequence>("keys"); // as the keyboard sends it: one event
    QTest::addColumn<QString>("copied");

    // The command for box 7 alone, which the test clicks before it moves the focus to the row's
    // control.
    const QString grip = command(QStringLiteral("64"));
    QTest::newRow("Ctrl+C on the box just clicked") << "Check7" << QKeySequence(Qt::CTRL | Qt::Key_C) << grip;
    // The platform's own list: on X11 it holds F16 and the Copy key too.
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Copy))
        QTest::addRow("%s on another box", qPrintable(key.toString())) << "Check18" << key << grip;
    // Text fields copy their own selection: all of it, after Ctrl+A.
    QTest::newRow("Ctrl+C in the instruction line copies the instruction")
            << "Text2" << QKeySequence(Qt::CTRL | Qt::Key_C) << "Select the force powers you want to disable.";
    QTest::newRow("Ctrl+C in the banner copies the banner") << "Text3" << QKeySequence(Qt::CTRL | Qt::Key_C) << "Velkaris";
}

void TestCommandLine::copyKeysAnywhere()
{
    QFETCH(QString, focus);
    QFETCH(QKeySequence, keys);
    // Just the first key combination of the sequence is sent, so a row with a multi-step shortcut
    // would not be tested in full.
    const QKeyCombination key = keys[0];
    QFETCH(QString, copied);

    ShownWindow window;
    QVERIFY(window.open());
    QTest::mouseClick(window.box(7), Qt::LeftButton);
    QTRY_COMPARE(window.field(1)->text(), command(QStringLiteral("64")));
    auto *target = window.child<QWidget>(focus);
    target->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), target);
    // For a box the cast gives null and nothing is selected, so the copy must yield the whole
    // command; a text field has its own selection to copy.
    if (auto *field = qobject_cast<QLineEdit *>(target))
        field->selectAll();
    // A known wrong text: if the key copies nothing, this stays and the comparison fails.
    QApplication::clipboard()->setText(QStringLiteral("a stale command"));
    // One event, without the separate modifier presses that QTest::keyClick adds.
    for (const bool press : {true, false})
        QTest::simulateEvent(window.form.windowHandle(), press, key.key(), key.keyboardModifiers(), QString(), false);
    QCOMPARE(QApplication::clipboard()->text(), copied);
}

void TestCommandLine::typingIntoCommandIsUndone()
{
    ShownWindow window;
    QVERIFY(window.open());
    window.tick({2, 5});
    QLineEdit *field = window.field(1);
    QTRY_COMPARE(field->text(), command(QStringLiteral("18")));
    // textEdited reports the user's edits and not setText, so the timer restoring the command adds
    // nothing to the count.
    QSignalSpy edits(field, &QLineEdit::textEdited);
    field->setFocus();
    QTest::keyClick(window.form.windowHandle(), Qt::Key_End);
    // Removes the closing quote. With the two digits typed next, that makes the three edits
    // expected below.
    QTest::keyClick(window.form.windowHandle(), Qt::Key_Backspace);
    QTest::keyClicks(field, QStringLiteral("99"));
    QCOMPARE(edits.size(), 3); // the user's keys did reach the field
    // The next tick restores the command from the total. The edit must not travel the other way,
    // so the total stays 18 (2 + 16) and boxes 2 and 5 stay ticked.
    QTRY_COMPARE(field->text(), command(QStringLiteral("18")));
    QCOMPARE(window.total(), QStringLiteral("18"));
    QVERIFY(window.box(2)->isChecked() && window.box(5)->isChecked());
}

void TestCommandLine::typingIntoBannerAndInstructionStays_data()
{
    QTest::addColumn<int>("fieldNumber");
    QTest::newRow("banner") << 3;
    QTest::newRow("instruction line") << 2;
}

void TestCommandLine::typingIntoBannerAndInstructionStays()
{
    QFETCH(int, fieldNumber);

    ShownWindow window;
    QVERIFY(window.open());
    QLineEdit *field = window.field(fieldNumber);
    field->setFocus();
    QTest::keyClick(window.form.windowHandle(), Qt::Key_End);
    QTest::keyClicks(field, QStringLiteral(" 123"));
    const QString typed = field->text();
    QVERIFY(typed.endsWith(QLatin1String(" 123")));
    // Fifty ticks give the timer ample chance to overwrite the text, which it may do to the
    // command field but not to these two.
    QVERIFY(window.waitTicks(50));
    QCOMPARE(field->text(), typed);
    QCOMPARE(window.total(), QStringLiteral("0"));
    // Digits typed here must not leak into the total or the command.
    QCOMPARE(window.field(1)->text(), command(QStringLiteral("0")));
}

void TestCommandLine::bulkCommands_data()
{
    QTest::addColumn<QList<int>>("ticked");
    // "ALL", "Reset", "Alt+A", "Alt+R", or a control to click
    QTest::addColumn<QStringList>("actions");
    // The total after each single box change, in order. It pins both the order of the boxes, from
    // Check1 up, and that a box already in the wanted state is not toggled again.
    QTest::addColumn<QStringList>("recorded");
    QTest::addColumn<QString>("total");

    const QList<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    QTest::newRow("ALL from nothing")
            << QList<int>{} << QStringList{"ALL"}
            << QStringList{"1", "3", "7", "15", "31", "63", "127", "255", "511", "1023",
                           "2047", "4095", "8191", "16383", "32767", "65535", "131071", "262143"}
            << "262143";
    // Starts at 2 + 256 = 258. Box 1 makes 259, box 2 is skipped, box 3 makes 263, and so on; box
    // 9 is skipped after 511, which leaves 16 entries rather than 18.
    QTest::newRow("ALL with Jump and Rage ticked adds only the rest")
            << QList<int>{2, 9} << QStringList{"ALL"}
            << QStringList{"259", "263", "271", "287", "319", "383", "511", "1023", "2047",
                           "4095", "8191", "16383", "32767", "65535", "131071", "262143"}
            << "262143";
    QTest::newRow("ALL again records nothing") << all << QStringList{"ALL"} << QStringList{} << "262143";
    QTest::newRow("Reset after ALL")
            << all << QStringList{"Reset"}
            << QStringList{"262142", "262140", "262136", "262128", "262112", "262080",
                           "262016", "261888", "261632", "261120", "260096", "258048",
                           "253952", "245760", "229376", "196608", "131072", "0"}
            << "0";
    // Starts at 18: unticking box 2 leaves 16, then box 5 leaves 0.
    QTest::newRow("Reset with Jump and Pull") << QList<int>{2, 5} << QStringList{"Reset"}
                                              << QStringList{"16", "0"} << "0";
    QTest::newRow("Reset with nothing ticked records nothing")
            << QList<int>{} << QStringList{"Reset"} << QStringList{} << "0";
    // The click on Check5 takes its 16 off again: 262143 - 16 = 262127.
    QTest::newRow("ALL, then untick Pull") << QList<int>{} << QStringList{"ALL", "Check5"}
            << QStringList{"1", "3", "7", "15", "31", "63", "127", "255", "511", "1023",
                           "2047", "4095", "8191", "16383", "32767", "65535", "131071",
                           "262143", "262127"}
            << "262127";
    QTest::newRow("Reset, then ALL") << QList<int>{4} << QStringList{"Reset", "ALL"}
            << QStringList{"0", "1", "3", "7", "15", "31", "63", "127", "255", "511", "1023",
                           "2047", "4095", "8191", "16383", "32767", "65535", "131071", "262143"}
            << "262143";
    QTest::newRow("Alt+A from nothing")
            << QList<int>{} << QStringList{"Alt+A"}
            << QStringList{"1", "3", "7", "15", "31", "63", "127", "255", "511", "1023",
                           "2047", "4095", "8191", "16383", "32767", "65535", "131071", "262143"}
            << "262143";
    QTest::newRow("Alt+R with Jump and Pull") << QList<int>{2, 5} << QStringList{"Alt+R"}
                                              << QStringList{"16", "0"} << "0";
    QTest::newRow("Alt+A, then Alt+R")
            << QList<int>{} << QStringList{"Alt+A", "Alt+R"}
            << QStringList{"1", "3", "7", "15", "31", "63", "127", "255", "511", "1023",
                           "2047", "4095", "8191", "16383", "32767", "65535", "131071", "262143",
                           "262142", "262140", "262136", "262128", "262112", "262080",
                           "262016", "261888", "261632", "261120", "260096", "258048",
                           "253952", "245760", "229376", "196608", "131072", "0"}
            << "0";
    // The click on Text3 merely moves the focus and records nothing, so the single entry comes
    // from Alt+R taking box 4's 8 away.
    QTest::newRow("Alt+R with the focus in the banner")
            << QList<int>{4} << QStringList{"Text3", "Alt+R"} << QStringList{"0"} << "0";
    // Boxes 1 to 16 add up to 65535; box 17 makes 131071 and box 18 makes 262143.
    QTest::newRow("Alt+A with the focus in the command field")
            << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}
            << QStringList{"Text1", "Alt+A"} << QStringList{"131071", "262143"} << "262143";
}

void TestCommandLine::bulkCommands()
{
    QFETCH(QList<int>, ticked);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, recorded);
    QFETCH(QString, total);

    ShownWindow window;
    QVERIFY(window.open());
    window.tick(ticked);
    // Lets the field catch up with the starting total before it is watched. Otherwise a late first
    // write of, say, total 0 would count as a change during the actions and match no settled
    // command.
    QVERIFY(window.waitTicks(1));
    // Connected after the starting ticks, so those are not recorded. Its connections point to this
    // object, so no box may be toggled once it is gone.
    TotalRecorder recorder(window);
    QSignalSpy shown(window.field(1), &QLineEdit::textChanged);
    QStringList settled; // the total after each whole action
    for (const QString &action : actions) {
        if (action == QLatin1String("ALL")) {
            window.clickAt(AllCentre);
        } else if (action == QLatin1String("Reset")) {
            window.clickAt(ResetCentre);
        } else if (action.startsWith(QLatin1String("Alt+"))) {
            // Clicked before the key returns, not after Qt's animated 100 ms.
            auto *command = window.child<QAbstractButton>(action == QLatin1String("Alt+A") ? "Label6" : "Label1");
            // The local pointer hides the command() helper within this branch; the call after the
            // branches reaches the function again.
            QSignalSpy clicked(command, &QAbstractButton::clicked);
            QTest::keyClick(window.form.windowHandle(), action.back().toLatin1(), Qt::AltModifier);
            QCOMPARE(clicked.size(), 1);
        } else {
            QTest::mouseClick(window.child(action), Qt::LeftButton);
        }
        // Read directly after the action, before the next one starts, so these are the commands
        // the field is allowed to show.
        settled << command(window.total());
    }
    QCOMPARE(recorder.totals, recorded);
    QCOMPARE(window.total(), total);
    QTRY_COMPARE(window.field(1)->text(), command(total));
    // A tick may fall between two actions, never inside one: the field shows
    // no total from the middle of a command.
    for (const QList<QVariant> &change : std::as_const(shown))
        QVERIFY2(settled.contains(change.first().toString()), qPrintable(change.first().toString()));
}

void TestCommandLine::keysTypedAheadRunInOrder_data()
{
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QStringList>("input"); // keys, or a box to click, all in one go
    QTest::addColumn<QString>("total");

    // Late work would show in the result: a reset that ran after the paste would leave 0, not
    // 8256.
    QTest::newRow("Alt+R, then Ctrl+V pastes after the reset")
            << QList<int>{2, 5} << QStringList{"Alt+R", "Ctrl+V"} << "8256";
    // If ALL ran after the click, the click would tick box 5 first and the total would end at
    // 262143, not 262127.
    QTest::newRow("Alt+A, then a click unticks Pull")
            << QList<int>{} << QStringList{"Alt+A", "Check5"} << "262127";
    QTest::newRow("Ctrl+V, then Alt+R") << QList<int>{2} << QStringList{"Ctrl+V", "Alt+R"} << "0";
    QTest::newRow("Alt+A, then Alt+R, then Ctrl+V")
            << QList<int>{} << QStringList{"Alt+A", "Alt+R", "Ctrl+V"} << "8256";
    QTest::newRow("a click on Heal, then Alt+R") << QList<int>{} << QStringList{"Check1", "Alt+R"} << "0";
}

void TestCommandLine::keysTypedAheadRunInOrder()
{
    QFETCH(QList<int>, ticked);
    QFETCH(QStringList, input);
    QFETCH(QString, total);

    ShownWindow window;
    QVERIFY(window.open());
    window.tick(ticked);
    // 8256 stands for boxes 7 and 14 (64 + 8192), which no row ticks at the start, so it can only
    // come from the paste.
    QApplication::clipboard()->setText(QStringLiteral("8256"));
    for (const QString &step : input) {
        if (step == QLatin1String("Ctrl+V"))
            QTest::keyClick(window.form.windowHandle(), Qt::Key_V, Qt::ControlModifier);
        else if (step.startsWith(QLatin1String("Alt+")))
            QTest::keyClick(window.form.windowHandle(), step.back().toLatin1(), Qt::AltModifier);
        else
            QTest::mouseClick(window.child(step), Qt::LeftButton);
    }
    // Compared before any wait, so the input must already have taken full effect when the last key
    // or click returns.
    QCOMPARE(window.total(), total);
    // Long past Qt's 100 ms of an animated click: nothing runs late.
    QVERIFY(window.waitTicks(200));
    QCOMPARE(window.total(), total);
    // The total and the boxes are kept separately, so both are checked: a paste that changed just
    // the label would fail here.
    QCOMPARE(sumOfTicked(window), total);
    QCOMPARE(window.field(1)->text(), command(total));
}

void TestCommandLine::resetEndsWithZero_data()
{
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QString>("held"); // put into Label3 behind the boxes' back
    QTest::addColumn<bool>("unreadable");

    // With no box ticked, Reset toggles nothing, so no box update can correct the label; Reset has
    // to set the total itself.
    QTest::newRow("a stale total, nothing ticked") << QList<int>{} << "4096" << false;
    QTest::newRow("empty, nothing ticked") << QList<int>{} << "" << false;
    // Box 5 accounts for 16 of the 48, so taking its weight off would still leave 32.
    QTest::newRow("a total too high by 32, Pull ticked") << QList<int>{5} << "48" << false;
    QTest::newRow("letters, Jump ticked") << QList<int>{2} << "abc" << true;
}

void TestCommandLine::resetEndsWithZero()
{
    QFETCH(QList<int>, ticked);
    QFETCH(QString, held);
    QFETCH(bool, unreadable);

    ShownWindow window;
    QVERIFY(window.open());
    window.tick(ticked);
    // Set after the ticks, as a tick would change the label again.
    window.child<QLabel>(QStringLiteral("Label3"))->setText(held);
    // Qt Test fails the test if the announced warning does not arrive, so this also demands that
    // the unreadable total is reported.
    if (unreadable)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a whole number")));
    window.clickAt(ResetCentre);
    QCOMPARE(window.total(), QStringLiteral("0"));
    QTRY_COMPARE(window.field(1)->text(), command(QStringLiteral("0")));
}

void TestCommandLine::clicksThroughWindow_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QString>("total"); // from Jump and Pull ticked, total 18

    // Positions are window pixels at 96 dpi. The points on the white frames mark how far the
    // clickable areas reach, and those on the background must leave the total at 18.
    QTest::newRow("ALL") << AllCentre << "262143";
    QTest::newRow("white frame of ALL") << QPoint(447, 161) << "262143";
    QTest::newRow("Reset") << ResetCentre << "0";
    QTest::newRow("white frame of Reset, top left") << QPoint(328, 160) << "0";
    QTest::newRow("white frame of Reset, bottom right") << QPoint(384, 176) << "0";
    // Four pixels right of the Reset frame's corner point at x = 384, so it catches an area that
    // has grown too wide.
    QTest::newRow("black background between the commands") << QPoint(388, 168) << "18";
    QTest::newRow("black background left of Reset") << QPoint(300, 168) << "18";
    QTest::newRow("separator line") << QPoint(200, 184) << "18";
    QTest::newRow("banner") << QPoint(100, 20) << "18";
    QTest::newRow("instruction line") << QPoint(200, 56) << "18";
    QTest::newRow("command field") << QPoint(200, 200) << "18";
}

void TestCommandLine::clicksThroughWindow()
{
    QFETCH(QPoint, pos);
    QFETCH(QString, total);

    ShownWindow window;
    QVERIFY(window.open());
    window.tick({2, 5});
    // Sent to the window rather than to a widget, so whatever lies on top at that point receives
    // the click.
    window.clickAt(pos);
    QCOMPARE(window.total(), total);
    QTRY_COMPARE(window.field(1)->text(), command(total));
}

void TestCommandLine::pressAndReleaseMustBothBeInside_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");

    QTest::newRow("press outside, release on ALL") << QPoint(300, 168) << AllCentre;
    QTest::newRow("press on ALL, release outside") << AllCentre << QPoint(300, 168);
    // Both points lie on a command, yet neither may run: Reset would leave 0 and ALL 262143.
    QTest::newRow("press on Reset, release on ALL") << ResetCentre << AllCentre;
}

void TestCommandLine::pressAndReleaseMustBothBeInside()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);

    ShownWindow window;
    QVERIFY(window.open());
    window.tick({2, 5});
    QTest::mousePress(window.form.windowHandle(), Qt::LeftButton, {}, press);
    // The move comes between press and release, as with a real mouse, so the pressed button learns
    // that the pointer has left it.
    QTest::mouseMove(window.form.windowHandle(), release);
    QTest::mouseRelease(window.form.windowHandle(), Qt::LeftButton, {}, release);
    QCOMPARE(window.total(), QStringLiteral("18"));
    // The boxes are checked as well as the total; box 1 was never ticked and would be on if ALL
    // had run.
    QVERIFY(window.box(2)->isChecked() && window.box(5)->isChecked() && !window.box(1)->isChecked());
}

QTEST_MAIN(TestCommandLine)
#include "tst_command_line.moc"
