// A mask pasted or dropped onto the window ticks its powers, from text or a
// file; a drop is only ever a copy; text fields keep their own paste; the
// note of a refusal stays with its window.
#include "shown_window.h"
#include "handed_text.h"
#include "pasted_mask.h"
#include "widget_text.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Positions are in the window's own coordinates. A drop here lands on box 1, so it tests a drop
// over a control, while QPoint(100, 170), used further down, is bare background.
const QPoint HealCentre(40, 88);

// Two settings of the same variable, so a reader that stopped at the first would give 163837 and
// not 8256. 8256 is 64 + 8192, boxes 7 and 14. The CRLF ends and the trailing // comment must both
// be coped with, and the same bytes are written to disk by the file tests.
const char *const ServerConfig = "// Duel server\r\n"
                                 "seta sv_hostname \"Velkaris duel\"\r\n"
                                 "set g_forcePowerDisable \"163837\"\r\n"
                                 "seta g_forcePowerDisable 8256 // Grip and Drain only\r\n"
                                 "seta g_gametype 3\r\n";

// Replaces whatever an earlier test left behind, since the clipboard belongs to the whole process
// and not to one window.
void putOnClipboard(const QString &text)
{
    // A null QString stands for a clipboard with nothing on it, which is not the same as one
    // holding an empty text. The "empty clipboard" row depends on this by passing QString().
    if (text.isNull())
        QApplication::clipboard()->clear();
    else
        QApplication::clipboard()->setText(text);
}

// Puts `text` on the clipboard and presses the paste keys that `way` starts
// with: Shift+Insert, or else Ctrl+V.
void pasteWithKeys(ShownWindow &window, const QString &way, const QString &text)
{
    // The text must be there before the key goes out, because the window handles the key press,
    // and so reads the clipboard, before keyClick returns.
    putOnClipboard(text);
    // Only the start is compared, so a row name such as "Shift+Insert on Heal" can be passed as it
    // is. Anything else falls through to Ctrl+V.
    if (way.startsWith(QLatin1String("Shift+Insert")))
        QTest::keyClick(window.form.windowHandle(), Qt::Key_Insert, Qt::ShiftModifier);
    else
        QTest::keyClick(window.form.windowHandle(), Qt::Key_V, Qt::ControlModifier);
}

// Sends one key as the keyboard's own key: a single event, without the
// separate modifier presses that QTest::keyClick adds. A dedicated Paste key
// has none, and a shortcut's key reaches the window as a shortcut alone.
void pressKey(ShownWindow &window, QKeyCombination key)
{
    // The press comes first and then the release, both carrying the same modifiers. The events go
    // to the QWindow, so they take the path real keys take, shortcuts included.
    for (const bool press : {true, false}) // QTest::keyClick would press each modifier first
        QTest::simulateEvent(window.form.windowHandle(), press, key.key(), key.keyboardModifiers(), QString(), false);
}

// How a drag ended, seen from the source. The defaults describe a refusal, so dropData() can
// return {} from any stage that was not accepted.
struct DropResult
{
    bool taken = false;                          // entered, moved over and dropped, all accepted
    // Matters as much as `taken`: a source told Move would delete its own text, so the tests
    // compare this with Copy.
    Qt::DropAction action = Qt::IgnoreAction;    // what the source is told to do
};

// A drag event whose source proposes `proposed`, as a text editor proposes
// Move for a selection dragged out of it. Qt gives no setter for it.
template <typename Event>
struct Proposing : Event
{
    // The base constructor settles on an action by itself, so the proposal has to be written over
    // it afterwards.
    Proposing(QPoint pos, Qt::DropActions offered, const QMimeData *data, Qt::DropAction proposed)
        : Event(pos, offered, data, Qt::LeftButton, Qt::NoModifier)
    {
        // Both fields are set so that the proposed action and the action in force start out equal,
        // as in a fresh event. They are protected members of QDropEvent, and `this->` is needed
        // because the base class depends on the template parameter.
        this->m_defaultAction = proposed;
        this->m_dropAction = proposed;
    }
};

// Drags data in from another program and drops it at `pos`. Through the
// window, as the platform delivers it, the drag lands on whatever control
// lies there, and the platform proposes its own action; sent to `target`
// itself, the drag proposes `proposed`.
DropResult dropData(QObject *target, QPoint pos, const QMimeData &data,
                    Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction,
                    Qt::DropAction proposed = Qt::MoveAction)
{
    // The three events follow the order of a real drag: enter, move, drop. Each is sent
    // synchronously and only borrows `data`, so the caller's object has to last just until this
    // function returns.
    Proposing<QDragEnterEvent> enter(pos, offered, &data, proposed);
    QCoreApplication::sendEvent(target, &enter);
    // A refused enter ends the drag, and the later events are not sent, just as a source would
    // never get to drop there.
    if (!enter.isAccepted())
        return {};
    Proposing<QDragMoveEvent> move(pos, offered, &data, proposed);
    QCoreApplication::sendEvent(target, &move);
    if (!move.isAccepted())
        return {};
    Proposing<QDropEvent> drop(pos, offered, &data, proposed);
    QCoreApplication::sendEvent(target, &drop);
    // An event that was not accepted still carries the action proposed for it, so that is replaced
    // by Ignore. Without this a refused drop would look like a Move to the callers.
    return {drop.isAccepted(), drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction};
}

// Goes through the window handle, so Qt's own widget dispatch picks the control under `pos`. The
// offer is the default, Copy or Move.
DropResult dropData(ShownWindow &window, QPoint pos, const QMimeData &data)
{
    return dropData(window.form.windowHandle(), pos, data);
}

// Offers plain text and no file list, so the window has to judge the text itself.
DropResult dropText(ShownWindow &window, QPoint pos, const QString &text)
{
    QMimeData data;
    data.setText(text);
    return dropData(window, pos, data);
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
    void dropIsOnlyACopy_data();
    void dropIsOnlyACopy();
    void files_data();
    void files();
    void textBesideNoFiles();
    void textOfferedAsUtf16Bytes_data();
    void textOfferedAsUtf16Bytes();
    void dragThatOnlyCrosses_data();
    void dragThatOnlyCrosses();
    void textSealedUntilTheDrop_data();
    void textSealedUntilTheDrop();
    void fileNamedAtStart_data();
    void fileNamedAtStart();
    void tooLongToRead_data();
    void tooLongToRead();
    void namesAreShownAsText_data();
    void namesAreShownAsText();
    void fileSwappedForAPipe();
    void everyPasteKey_data();
    void everyPasteKey();
    void textFieldsKeepTheirOwn_data();
    void textFieldsKeepTheirOwn();
    void refusalIsShown_data();
    void refusalIsShown();
    void acceptedPasteShowsNothing();
    void noteStaysWithItsWindow_data();
    void noteStaysWithItsWindow();
};

void TestPaste::pasteSetsBoxes_data()
{
    // Box numbers count from 1, and box n is worth 2 to the power n - 1. Boxes 2 and 5 therefore
    // give 2 + 16 = 18, the starting total in most tables here.
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("recorded"); // the total after each box's own update
    QTest::addColumn<QString>("total");

    const auto text = [](const char *utf8) { return QString::fromUtf8(utf8); };

    // 5 is 1 + 4, so two boxes change and the total is updated twice: 1 after the first box, 5
    // after the third.
    QTest::newRow("decimal mask from nothing") << QList<int>{} << text("5") << QStringList{"1", "5"} << "5";
    QTest::newRow("the program's own command, pasted back")
            << QList<int>{} << text("set g_forcePowerDisable \"8256\"") << QStringList{"64", "8256"} << "8256";
    QTest::newRow("slash, rcon, seta, unquoted, with a comment")
            << QList<int>{} << text("  /rcon seta g_forcePowerDisable 131072 // Saber Throw only\n")
            << QStringList{"131072"} << "131072";
    QTest::newRow("upper case, semicolon") << QList<int>{} << text("SETU G_FORCEPOWERDISABLE \"2\";")
                                          << QStringList{"2"} << "2";
    // The earlier setting, 163837, must not reach the boxes even for a moment. The recorded totals
    // show only 64 and then 64 + 8192.
    QTest::newRow("whole config: the last setting wins")
            << QList<int>{} << text(ServerConfig) << QStringList{"64", "8256"} << "8256";
    // Boxes 2 and 9 start at 2 + 256 = 258. Going to 5 ticks box 1 (259), unticks box 2 (257),
    // ticks box 3 (261) and unticks box 9 (5). Clearing everything first would have recorded a
    // total of 0 on the way.
    QTest::newRow("over Jump and Rage: only the boxes that differ, in bit order")
            << QList<int>{2, 9} << text("5") << QStringList{"259", "257", "261", "5"} << "5";
    // 64 + 8192 is already ticked, so no box changes state and no update is recorded.
    QTest::newRow("the mask already ticked records nothing")
            << QList<int>{7, 14} << text("8256") << QStringList{} << "8256";
    // 0 is a mask in its own right and not a failed read. From 1 + 131072, box 1 goes first and
    // leaves 131072, then box 18 leaves 0.
    QTest::newRow("0 unticks Heal and Saber Throw")
            << QList<int>{1, 18} << text("0") << QStringList{"131072", "0"} << "0";
    // Box 5 is already ticked and worth 16, so there are 17 updates for the 18 boxes. The step
    // from 31 goes to 63 because 16 is already counted.
    QTest::newRow("the full mask over Pull")
            << QList<int>{5} << text("262143")
            << QStringList{"17", "19", "23", "31", "63", "127", "255", "511", "1023", "2047",
                           "4095", "8191", "16383", "32767", "65535", "131071", "262143"}
            << "262143";

    // Refused: nothing changes.
    const QList<int> jumpAndPull{2, 5};
    // The null string makes putOnClipboard() clear the clipboard, so there is no text at all to
    // read.
    QTest::newRow("empty clipboard") << jumpAndPull << QString() << QStringList{} << "18";
    QTest::newRow("only spaces") << jumpAndPull << text("  \n ") << QStringList{} << "18";
    QTest::newRow("no such line") << jumpAndPull << text("seta sv_hostname \"duel\"\nseta g_gametype 3")
                                  << QStringList{} << "18";
    // The 18 boxes add up to 262143, and 262144 is the first number that needs a nineteenth.
    QTest::newRow("over the full mask") << jumpAndPull << text("262144") << QStringList{} << "18";
    QTest::newRow("negative") << jumpAndPull << text("set g_forcePowerDisable -1") << QStringList{} << "18";
    QTest::newRow("hex is refused") << jumpAndPull << text("0x40") << QStringList{} << "18";
    QTest::newRow("decimal point") << jumpAndPull << text("64.0") << QStringList{} << "18";
    // Twenty nines do not fit even an unsigned 64-bit integer, so the number has to be refused and
    // not wrapped round into some mask.
    QTest::newRow("digits beyond the range")
            << jumpAndPull << text("99999999999999999999") << QStringList{} << "18";
    // The last setting decides even when its value cannot be read. Falling back to the earlier 64
    // would tick something the configuration does not end up with.
    QTest::newRow("a bad last setting") << jumpAndPull
            << text("set g_forcePowerDisable 64\nset g_forcePowerDisable 0x40") << QStringList{} << "18";
    // 1 << 20 digits is less than the 4 MB named by the refusal for length, so here it is the
    // number itself that must be turned down.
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
    // The field follows the boxes on a timer. Unless the old command has arrived before the spy
    // below is set up, that late refresh would be counted as a change made by the paste.
    QTRY_COMPARE(window.field(1)->text(), before);
    putOnClipboard(clipboard);
    // Made after the boxes are ticked, so it holds the totals of the paste alone.
    TotalRecorder recorder(window);
    QSignalSpy shown(window.field(1), &QLineEdit::textChanged);

    QTest::keyClick(window.form.windowHandle(), Qt::Key_V, Qt::ControlModifier);
    // Compared with no waiting in between: the boxes are set while the key event is being handled.
    // Only the command field lags behind.
    QCOMPARE(recorder.totals, recorded);
    QCOMPARE(window.total(), total);
    QCOMPARE(sumOfTicked(window), total);
    // Gives the timer several chances, so that a field that flickered through another text would
    // leave it in `shown`.
    QVERIFY(window.waitTicks(3));
    QCOMPARE(window.field(1)->text(), command(total));
    // The field goes straight from the old command to the new one.
    for (const QList<QVariant> &change : std::as_const(shown))
        QCOMPARE(change.first().toString(), command(total));
    // Box 1 has the focus when the window opens, and ticking other boxes by paste must not carry
    // the focus along.
    QCOMPARE(QApplication::focusWidget(), window.box(1));
}

void TestPaste::waysIn_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("total"); // from Jump and Pull ticked, total 18

    const QString grip = QStringLiteral("set g_forcePowerDisable \"64\"");
    const QString hex = QStringLiteral("0x40");
    // Each string is both the row's label and its instruction. pasteWithKeys() reads the beginning
    // for the keys, and the test reads the end for the place.
    for (const char *way : {"Ctrl+V on Heal", "Shift+Insert on Heal", "Ctrl+V on Saber Throw",
                            "drop on Heal", "drop on ALL", "drop on the black background",
                            "drop on the command field", "drop on the instruction line", "drop on the banner"}) {
        QTest::addRow("%s, a mask", way) << way << grip << "64";
        // Refused text leaves Jump and Pull at 18. The test body takes a total of 18 as the sign
        // of a refusal, so an accepted mask in this table must never be 18.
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
    // Both texts are kept for the end, because a line edit left to itself would insert text
    // dropped on it.
    const QString banner = window.field(3)->text();
    const QString instruction = window.field(2)->text();
    if (way.startsWith(QLatin1String("drop"))) {
        // Matches the end of the way's name, and whatever matches nothing is the black background.
        const QPoint at = way.endsWith(QLatin1String("Heal"))              ? HealCentre
                          : way.endsWith(QLatin1String("ALL"))             ? AllCentre
                          : way.endsWith(QLatin1String("command field"))   ? FieldCentre[1]
                          : way.endsWith(QLatin1String("instruction line")) ? FieldCentre[2]
                          : way.endsWith(QLatin1String("banner"))          ? FieldCentre[3]
                                                                           : QPoint(100, 170);
        const DropResult dropped = dropText(window, at, text);
        // Taken as a copy, or not at all: the source keeps its text either way.
        const bool holdsMask = total != QLatin1String("18");
        QCOMPARE(dropped.taken, holdsMask);
        QCOMPARE(dropped.action, holdsMask ? Qt::CopyAction : Qt::IgnoreAction);
    } else {
        // The Heal rows need no such step, as box 1 already has the focus in a newly opened
        // window.
        if (way.endsWith(QLatin1String("Saber Throw")))
            window.box(18)->setFocus();
        pasteWithKeys(window, way, text);
    }
    QCOMPARE(window.total(), total);
    QCOMPARE(sumOfTicked(window), total);
    // Waits for the timer, unlike the total above. On a refusal it waits for the command of the 18
    // ticked at the start.
    QTRY_COMPARE(window.field(1)->text(), command(total));
    QCOMPARE(window.field(3)->text(), banner);
    QCOMPARE(window.field(2)->text(), instruction);
}

void TestPaste::dropIsOnlyACopy_data()
{
    // Qt's action flags travel through the table as plain ints and are cast back in the test.
    QTest::addColumn<int>("offered");
    QTest::addColumn<int>("proposed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");

    const int copyOrMove = Qt::CopyAction | Qt::MoveAction;
    const QString grip = QStringLiteral("64");
    QTest::newRow("an editor's drag: Copy or Move, Move proposed")
            << copyOrMove << int(Qt::MoveAction) << grip << true;
    QTest::newRow("Copy or Move, Copy proposed") << copyOrMove << int(Qt::CopyAction) << grip << true;
    // Link is what the source asks for and is offered too, yet the window has to answer Copy.
    QTest::newRow("Copy, Move or Link, Link proposed")
            << (copyOrMove | Qt::LinkAction) << int(Qt::LinkAction) << grip << true;
    // Accepting this could only be done as a Move, and the source would then remove its text. The
    // mask itself is good, so the offer alone is the reason for the refusal.
    QTest::newRow("Move only: never taken, as a copy is all the window makes")
            << int(Qt::MoveAction) << int(Qt::MoveAction) << grip << false;
    QTest::newRow("an editor's drag without a mask is not taken")
            << copyOrMove << int(Qt::MoveAction) << QStringLiteral("Grip and Drain") << false;
}

void TestPaste::dropIsOnlyACopy()
{
    QFETCH(int, offered);
    QFETCH(int, proposed);
    QFETCH(QString, text);
    QFETCH(bool, taken);

    ShownWindow window;
    QVERIFY(window.open());
    QMimeData data;
    data.setText(text);
    // Sent to the form itself so that the proposed action of the row reaches it unchanged. No box
    // is ticked beforehand, so an untouched window shows a total of 0.
    const DropResult dropped = dropData(&window.form, HealCentre, data, Qt::DropActions(offered),
                                        Qt::DropAction(proposed));
    QCOMPARE(dropped.taken, taken);
    QCOMPARE(dropped.action, taken ? Qt::CopyAction : Qt::IgnoreAction);
    QCOMPARE(window.total(), taken ? QStringLiteral("64") : QStringLiteral("0"));
}

void TestPaste::textFieldsKeepTheirOwn_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("way");

    // The null entry pads index 0, so a field's number is also its index here.
    const char *const names[] = {nullptr, "command field", "instruction line", "banner"};
    for (const int field : {1, 2, 3}) {
        QTest::addRow("Ctrl+V in the %s", names[field]) << field << "Ctrl+V";
        QTest::addRow("Shift+Insert in the %s", names[field]) << field << "Shift+Insert";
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
    // `before` is read next and its length is used at the end, so the field must have caught up
    // with the ticked boxes first.
    QTRY_COMPARE(window.field(1)->text(), command(QStringLiteral("18")));
    const QString pasted = QStringLiteral("set g_forcePowerDisable 64");
    const QString before = edit->text();
    // textEdited is sent for what a user types or pastes and not for setText(), so the timer's
    // refresh of the command field does not add to the count.
    QSignalSpy edits(edit, &QLineEdit::textEdited);
    window.clickAt(FieldCentre[field]);
    QCOMPARE(QApplication::focusWidget(), edit);
    // Moves the cursor to the end and drops any selection the click made. A paste over a selection
    // would replace text, and the lengths added up below would no longer match.
    QTest::keyClick(window.form.windowHandle(), Qt::Key_End);
    pasteWithKeys(window, way, pasted);
    // Exactly one edit shows that the field took the paste itself, and the totals after it show
    // that the window did not act on the same key as well.
    QCOMPARE(edits.size(), 1); // the field took the text (the timer may have replaced it since)
    QVERIFY(edits.first().first().toString().contains(pasted));
    QCOMPARE(window.total(), QStringLiteral("18"));
    QCOMPARE(sumOfTicked(window), QStringLiteral("18"));
    QVERIFY(window.waitTicks(3));
    // The command field is rewritten from the boxes, so pasted text lasts there only until the
    // next tick. The other two fields are left with the pasted text appended.
    if (field == 1) // replaced at the next tick
        QCOMPARE(edit->text(), command(QStringLiteral("18")));
    else // kept
        QCOMPARE(edit->text().size(), before.size() + pasted.size());
}

namespace {

// The top-level windows on screen other than the main window: the note, if any.
QList<QWidget *> notes(const ShownWindow &window)
{
    // Finds notes only by their being visible top-level widgets, so any second window a test shows
    // is listed too. The pointers are borrowed.
    QList<QWidget *> shown;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget != &window.form && widget->isVisible())
            shown << widget;
    }
    return shown;
}

// What the one note on screen says, as it shows it: its text if that shows as
// plain text, else what is wrong, for QCOMPARE to print.
QString noteText(const ShownWindow &window)
{
    const QList<QWidget *> shown = notes(window);
    if (shown.size() != 1)
        return QStringLiteral("(%1 notes on screen)").arg(shown.size());
    const auto *note = qobject_cast<const QLabel *>(shown.first());
    if (!note)
        return QStringLiteral("(a note that is no label)");
    if (note->textFormat() != Qt::PlainText)
        return QStringLiteral("(shown as markup, if it looks like any) ") + note->text();
    return note->text();
}

// The sentence that ends every "holds no mask" note.
const QString Readable = QStringLiteral("a number from 0 to 262143, a console line that sets g_forcePowerDisable,"
                                        " or a server configuration.");

} // namespace

void TestPaste::refusalIsShown_data()
{
    // The way is passed on to the paste helper, the source is the word the note must use for where
    // the text came from, and the dismissal picks a branch in the test.
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("dismissal"); // "Escape", "a click", "a drop", or "time"

    QTest::newRow("Ctrl+V, gone at the next key") << "Ctrl+V" << "clipboard" << "Escape";
    QTest::newRow("Shift+Insert, gone at a click") << "Shift+Insert" << "clipboard" << "a click";
    QTest::newRow("dropped, gone by itself") << "drop" << "dropped text" << "time";
    QTest::newRow("Ctrl+V, gone when a good mask is dropped") << "Ctrl+V" << "clipboard" << "a drop";
    QTest::newRow("Ctrl+V, gone at Alt+A, a shortcut's key alone") << "Ctrl+V" << "clipboard" << "a shortcut";
}

void TestPaste::refusalIsShown()
{
    QFETCH(QString, way);
    QFETCH(QString, source);
    QFETCH(QString, dismissal);

    ShownWindow window;
    QVERIFY(window.open());
    window.tick({2, 5});
    QSignalSpy announced(&window.form, &Form1::noteShown);
    const QString hex = QStringLiteral("0x40");
    if (way == QLatin1String("drop"))
        QVERIFY(!dropText(window, HealCentre, hex).taken); // the note tells why as it lands
    else
        pasteWithKeys(window, way, hex);
    QCOMPARE(window.total(), QStringLiteral("18"));

    const QList<QWidget *> shown = notes(window);
    QCOMPARE(shown.size(), 1);
    auto *note = qobject_cast<QLabel *>(shown.first());
    QVERIFY(note);
    const QString text = note->text();
    QCOMPARE(noteText(window), QStringLiteral("The %1 holds no mask. Paste or drop ").arg(source) + Readable);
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
    // Handed on once to the platform, for the readers that a tool tip does not reach.
    QCOMPARE(announced.size(), 1);
    QCOMPARE(announced.first().at(0).value<QWidget *>(), note);
    QCOMPARE(announced.first().at(1).toString(), text);

    if (dismissal == QLatin1String("Escape")) {
        QTest::keyClick(window.form.windowHandle(), Qt::Key_Escape);
        QVERIFY(note->isHidden());
    } else if (dismissal == QLatin1String("a click")) {
        window.clickAt(QPoint(100, 170)); // the black background
        QVERIFY(note->isHidden());
    } else if (dismissal == QLatin1String("a shortcut")) {
        pressKey(window, Qt::ALT | Qt::Key_A);
        QVERIFY(note->isHidden());
    } else if (dismissal == QLatin1String("a drop")) {
        QVERIFY(dropText(window, HealCentre, QStringLiteral("64")).taken);
        QVERIFY(note->isHidden());
        QCOMPARE(window.total(), QStringLiteral("64"));
    } else {
        QVERIFY(window.waitTicks(1000)); // a second or more: still there to be read
        QVERIFY(note->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(note->isHidden(), 10000);
    }
    QVERIFY(notes(window).isEmpty());
    const QString total = dismissal == QLatin1String("a drop")       ? QStringLiteral("64")
                          : dismissal == QLatin1String("a shortcut") ? QStringLiteral("262143")
                                                                      : QStringLiteral("18");
    QCOMPARE(window.total(), total);
}

void TestPaste::acceptedPasteShowsNothing()
{
    ShownWindow window;
    QVERIFY(window.open());
    // The test needs at least one binding, since it uses the first and the last. Where the
    // platform has a single one, both are the same key.
    const QList<QKeySequence> pasteKeys = QKeySequence::keyBindings(QKeySequence::Paste);
    putOnClipboard(QStringLiteral("0x40"));
    pressKey(window, pasteKeys.first()[0]);
    QCOMPARE(notes(window).size(), 1);
    // The note from the refused 0x40 is still up at this point, so an accepted paste has to take
    // it down as well as show none of its own.
    putOnClipboard(QStringLiteral("8256"));
    pressKey(window, pasteKeys.last()[0]);
    QVERIFY(notes(window).isEmpty());
    QCOMPARE(window.total(), QStringLiteral("8256"));
    // A second good paste with no note on screen: 1 replaces 8256 whole and is not added to it.
    putOnClipboard(QStringLiteral("1"));
    pressKey(window, pasteKeys.first()[0]);
    QVERIFY(notes(window).isEmpty());
    QCOMPARE(window.total(), QStringLiteral("1"));
}

void TestPaste::everyPasteKey_data()
{
    // One row per key sequence, named after the key, so a failure tells which binding is not
    // handled.
    QTest::addColumn<QKeySequence>("key");
    // The platform's own list: on X11 it holds F18 and the Paste key too.
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Paste))
        QTest::newRow(qPrintable(key.toString())) << key;
}

void TestPaste::everyPasteKey()
{
    QFETCH(QKeySequence, key);

    ShownWindow window;
    QVERIFY(window.open());
    window.tick({2, 5});
    putOnClipboard(QStringLiteral("0x40"));
    // key[0] is the first key combination of the sequence. pressKey() sends it without separate
    // modifier presses, so the dedicated Paste key can be sent the same way as Ctrl+V.
    pressKey(window, key[0]);
    QCOMPARE(notes(window).size(), 1);
    QCOMPARE(window.total(), QStringLiteral("18"));
    // The same key is tried again with a good mask, so that each binding is seen both to refuse
    // and to accept.
    putOnClipboard(QStringLiteral("set g_forcePowerDisable 8256"));
    pressKey(window, key[0]);
    QCOMPARE(window.total(), QStringLiteral("8256"));
    QVERIFY(notes(window).isEmpty());
    QTRY_COMPARE(window.field(1)->text(), command(QStringLiteral("8256")));
}

void TestPaste::noteStaysWithItsWindow_data()
{
    QTest::addColumn<QString>("then");
    for (const char *then : {"moved", "minimised", "deactivated", "closed"})
        QTest::newRow(then) << then;
}

void TestPaste::noteStaysWithItsWindow()
{
    QFETCH(QString, then);

    ShownWindow window;
    QVERIFY(window.open());
    pasteWithKeys(window, QStringLiteral("Ctrl+V"), QStringLiteral("0x40"));
    QCOMPARE(notes(window).size(), 1);
    QWidget *note = notes(window).first();

    // Shown only in the "deactivated" row. In the others it stays hidden and notes() does not list
    // it.
    QWidget other; // another program's window, say
    if (then == QLatin1String("moved")) {
        window.form.move(window.form.pos() + QPoint(40, 30));
    } else if (then == QLatin1String("minimised")) {
        window.form.showMinimized();
    } else if (then == QLatin1String("deactivated")) {
        // Later than the deactivation some compositors make as the note shows.
        QTest::qWait(500);
        other.show();
        other.activateWindow();
        // Waits until the other window really is active, so the form has lost the activation
        // before the note is looked at.
        QVERIFY(QTest::qWaitForWindowActive(&other));
    } else {
        window.form.close();
    }
    // Moves, minimising and activation come back from the window system as later events, so the
    // note is given time to go.
    QTRY_VERIFY(note->isHidden());
    // In the "deactivated" row `other` is itself a visible top-level window, so a list of just
    // that one also means there is no note.
    QVERIFY(notes(window).isEmpty() || notes(window) == QList<QWidget *>{&other});
}

namespace {

// Files as a file manager hands them over: as URLs, alone or several.
struct Files
{
    // The folder and what is in it are deleted along with this object, so it has to outlive every
    // window that is to read from it.
    QTemporaryDir dir;

    // Gives back the full path. The QFile is closed as it goes out of scope, so the bytes are on
    // disk by the time the caller has the name.
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile file(dir.filePath(name));
        // A fixture that cannot be written ends the whole run, because the rows after it would
        // fail for reasons that have nothing to do with the window.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("could not write %s", qPrintable(file.fileName()));
        return file.fileName();
    }
    // Only builds the name and does not ask whether the file exists, which is how the tests name a
    // file that is gone.
    QString path(const QString &name) const { return dir.filePath(name); }
};

QMimeData *urls(const QStringList &paths)
{
    // The caller owns the result: a drop puts it in a unique_ptr, and a paste hands it to the
    // clipboard, which takes it over.
    auto *data = new QMimeData;
    QList<QUrl> list;
    // Text with "://" in it is kept as a URL, and anything else is taken as a local path.
    for (const QString &path : paths)
        list << (path.contains(QLatin1String("://")) ? QUrl(path) : QUrl::fromLocalFile(path));
    data->setUrls(list);
    // File managers offer the paths as text too.
    data->setText(paths.join(u'\n'));
    return data;
}

} // namespace

void TestPaste::files_data()
{
    QTest::addColumn<QStringList>("names"); // in the fixture's folder, or a URL
    QTest::addColumn<QString>("total");     // from Jump and Pull ticked, total 18
    QTest::addColumn<QString>("note");      // the note's words; empty: no note

    QTest::newRow("a server configuration") << QStringList{"server.cfg"} << "8256" << "";
    QTest::newRow("a configuration saved with a byte-order mark") << QStringList{"bom.cfg"} << "64" << "";
    QTest::newRow("a 66 KB configuration, the setting on its last line")
            << QStringList{"long.cfg"} << "4" << "";
    QTest::newRow("a file without a mask") << QStringList{"motd.txt"} << "18"
                                           << "\"motd.txt\" holds no mask. A mask is read from " + Readable;
    QTest::newRow("UTF-16 with a byte-order mark, as Notepad saves \"Unicode\"")
            << QStringList{"notepad.cfg"} << "8256" << "";
    QTest::newRow("UTF-16 big-endian with a byte-order mark") << QStringList{"big-endian.cfg"} << "64" << "";
    QTest::newRow("UTF-16 without a byte-order mark") << QStringList{"no-mark.cfg"} << "64" << "";
    QTest::newRow("a file://localhost URL") << QStringList{"file://localhost/server.cfg"} << "8256" << "";
    QTest::newRow("a file://LocalHost URL, any case") << QStringList{"file://LocalHost/server.cfg"} << "8256" << "";
    QTest::newRow("a picture") << QStringList{"icon.png"} << "18" << "\"icon.png\" is not text, so it holds no mask.";
    QTest::newRow("two files") << QStringList{"server.cfg", "bom.cfg"} << "18"
                               << "A mask is read from one file at a time, not from 2 files.";
    QTest::newRow("a folder") << QStringList{"configs"} << "18" << "\"configs\" is a folder, not a server configuration.";
    QTest::newRow("a remote file") << QStringList{"https://example.org/server.cfg"} << "18"
                                   << "\"https://example.org/server.cfg\" is not a file on this computer;"
                                      " only local files are read.";
    QTest::newRow("a link with a password: shown without it")
            << QStringList{"https://admin:secret@example.org/duel%20server.cfg"} << "18"
            << "\"https://admin@example.org/duel server.cfg\" is not a file on this computer;"
               " only local files are read.";
    // The computer's name and the path as Qt joins them, //host/path, is a
    // network path on Windows, fetched from that computer. Here DIR is the
    // fixture's folder without its leading slash: on Linux //DIR is that
    // folder, so the file would be read, were the name not looked at.
    QTest::newRow("a file URL with another computer's name")
            << QStringList{"file://DIR/server.cfg"} << "18"
            << "\"file://DIR/server.cfg\" is a file on the computer \"HOST\", not on this one;"
               " only local files are read.";
    QTest::newRow("a file URL whose path is a network path")
            << QStringList{"file:////DIR/server.cfg"} << "18"
            << "\"file:////DIR/server.cfg\" is a file on another computer, not on this one;"
               " only local files are read.";
    QTest::newRow("a file that is gone") << QStringList{"gone.cfg"} << "18"
                                         << "\"gone.cfg\" could not be read: No such file or directory.";
    QTest::newRow("a named pipe") << QStringList{"pipe"} << "18" << "\"pipe\" is not a plain file, so it is not read.";
    QTest::newRow("a file over the limit") << QStringList{"huge.cfg"} << "18"
                                           << "\"huge.cfg\" holds more than 4 MB; a mask is read from 4 MB at most.";
    QTest::newRow("3 MB of UTF-16, over the limit in UTF-8") << QStringList{"cjk.cfg"} << "18"
                                           << "\"cjk.cfg\" holds more than 4 MB; a mask is read from 4 MB at most.";
}

void TestPaste::files()
{
    QFETCH(QStringList, names);
    QFETCH(QString, total);
    QFETCH(QString, note);

    Files files;
    const QString dir = files.dir.path().mid(1);
    names.replaceInStrings(QLatin1String("DIR"), dir);
    note.replace(QLatin1String("DIR"), dir).replace(QLatin1String("HOST"), dir.section(u'/', 0, 0));
    files.write(QStringLiteral("server.cfg"), ServerConfig);
    files.write(QStringLiteral("bom.cfg"), "\xEF\xBB\xBFset g_forcePowerDisable 64\n");
    files.write(QStringLiteral("long.cfg"), QByteArray(66 * 1024, '\n').replace(0, 9, "// bans\r\n")
                                            + "set g_forcePowerDisable 4\n");
    files.write(QStringLiteral("motd.txt"), "Welcome to the duel server\n");
    // As editors save them, byte by byte rather than through Qt's own encoder.
    // Notepad's "Unicode": UTF-16 LE behind its byte-order mark, each ASCII byte then a NUL.
    QByteArray notepad("\xFF\xFE");
    for (const char c : QByteArray(ServerConfig))
        notepad.append(c).append('\0');
    files.write(QStringLiteral("notepad.cfg"), notepad);
    files.write(QStringLiteral("big-endian.cfg"), QByteArray("\xFE\xFF\0" "6\0" "4", 6));
    files.write(QStringLiteral("no-mark.cfg"), QByteArray("6\0" "4\0" "\r\0" "\n\0", 8));
    files.write(QStringLiteral("icon.png"), QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
    files.write(QStringLiteral("huge.cfg"), QByteArray(LongestMaskText, ' ') + "\n8");
    // Two bytes a character in UTF-16, three in UTF-8.
    QByteArray cjk = QByteArray("\xFF\xFE") + QByteArray("\x2D\x4E").repeated(1500000);
    for (const char c : QByteArray("\nset g_forcePowerDisable 64"))
        cjk.append(c).append('\0');
    files.write(QStringLiteral("cjk.cfg"), cjk);
    QVERIFY(QDir(files.dir.path()).mkdir(QStringLiteral("configs")));
    QCOMPARE(mkfifo(QFile::encodeName(files.path(QStringLiteral("pipe"))).constData(), 0600), 0);
    QStringList paths;
    for (const QString &name : std::as_const(names))
        paths << (name.startsWith(QLatin1String("file://localhost/"), Qt::CaseInsensitive)
                          ? name.left(16) + files.path(name.mid(17))
                  : name.contains(u':') ? name
                                        : files.path(name));

    for (const QString way : {"drop", "paste"}) {
        ShownWindow window;
        QVERIFY(window.open());
        window.tick({2, 5});
        if (way == QLatin1String("drop")) {
            const std::unique_ptr<QMimeData> data(urls(paths));
            const DropResult dropped = dropData(window, QPoint(100, 170), *data);
            QCOMPARE(dropped.taken, note.isEmpty());
        } else { // copied in a file manager, pasted here
            QApplication::clipboard()->setMimeData(urls(paths));
            QTest::keyClick(window.form.windowHandle(), Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(window.total(), total);
        QCOMPARE(sumOfTicked(window), total);
        const QList<QWidget *> shown = notes(window);
        QCOMPARE(shown.size(), note.isEmpty() ? 0 : 1);
        if (!note.isEmpty())
            QCOMPARE(noteText(window), note);
    }
}

// A browser hands its clipboard over with an empty list of files beside the
// text: the text is read.
void TestPaste::textBesideNoFiles()
{
    for (const QString way : {"drop", "paste"}) {
        ShownWindow window;
        QVERIFY(window.open());
        window.tick({2, 5});
        auto *data = new QMimeData;
        // Sets a file list with nothing in it. The window has to look at whether there are any
        // URLs, and not just at whether a list was offered.
        data->setUrls({});
        data->setText(QStringLiteral("set g_forcePowerDisable 64"));
        if (way == QLatin1String("drop")) {
            // Only the drop needs an owner here. In the other branch the clipboard takes the
            // object, and freeing it twice must be avoided.
            const std::unique_ptr<QMimeData> owned(data);
            QVERIFY(dropData(window, QPoint(100, 170), *data).taken);
        } else {
            QApplication::clipboard()->setMimeData(data);
            QTest::keyClick(window.form.windowHandle(), Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(window.total(), QStringLiteral("64"));
        QVERIFY(notes(window).isEmpty());
    }
}

void TestPaste::textOfferedAsUtf16Bytes_data()
{
    QTest::addColumn<QByteArray>("bytes"); // offered as text/plain, as they are
    QTest::addColumn<QString>("total");    // from Jump and Pull ticked, total 18
    QTest::addColumn<QString>("note");    // %1: "the clipboard holds" or "was dropped"

    QTest::newRow("UTF-16 LE with its byte-order mark")
            << QByteArray("\xFF\xFE" "8\0" "2\0" "5\0" "6\0", 10) << "8256" << "";
    QTest::newRow("UTF-16 BE without one") << QByteArray("\0" "6\0" "4", 4) << "64" << "";
    QTest::newRow("bytes that are no text") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\r", 12) << "18"
                                            << "What %1 is not text, so it gives no mask.";
}

// Some programs offer text only as bytes, in an encoding Qt does not read
// them in: decoded as a file's would be.
void TestPaste::textOfferedAsUtf16Bytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, total);
    QFETCH(QString, note);

    for (const QString way : {"drop", "paste"}) {
        ShownWindow window;
        QVERIFY(window.open());
        window.tick({2, 5});
        auto *data = new QMimeData;
        data->setData(QStringLiteral("text/plain"), bytes);
        if (way == QLatin1String("drop")) {
            const std::unique_ptr<QMimeData> owned(data);
            QCOMPARE(dropData(window, QPoint(100, 170), *data).taken, note.isEmpty());
        } else {
            QApplication::clipboard()->setMimeData(data);
            QTest::keyClick(window.form.windowHandle(), Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(window.total(), total);
        QCOMPARE(notes(window).size(), note.isEmpty() ? 0 : 1);
        if (!note.isEmpty()) {
            QCOMPARE(noteText(window), note.arg(way == QLatin1String("drop") ? QStringLiteral("was dropped")
                                                                               : QStringLiteral("the clipboard holds")));
        }
    }
}

void TestPaste::dragThatOnlyCrosses_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("content"); // a file's name, for text/uri-list
    // Says only what is shown during the drag. Text without a mask is still let in here, since it
    // is not judged until the drop.
    QTest::addColumn<bool>("mayTake");       // what the pointer shows over the window

    QTest::newRow("text with a mask ticks nothing") << "text/plain" << QByteArray("64") << true;
    QTest::newRow("text without a mask says nothing") << "text/plain" << QByteArray("Grip and Drain") << true;
    // "gone.cfg" is never created, so any attempt to read it would fail and put up a note, which
    // the test would see.
    QTest::newRow("a file is not read") << "text/uri-list" << QByteArray("gone.cfg") << true;
    QTest::newRow("a picture alone is not taken") << "image/png" << QByteArray("\x89PNG", 4) << false;
}

// A drag that passes over the window on its way elsewhere: whether the window
// may take it shows at once, but nothing is read, ticked or said until a drop.
void TestPaste::dragThatOnlyCrosses()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, content);
    QFETCH(bool, mayTake);

    Files files;
    ShownWindow window;
    QVERIFY(window.open());
    window.tick({2, 5});
    QMimeData data;
    if (format == QLatin1String("text/uri-list"))
        data.setUrls({QUrl::fromLocalFile(files.path(QString::fromUtf8(content)))});
    else
        data.setData(format, content);
    const auto actions = Qt::CopyAction | Qt::MoveAction;
    QWindow *target = window.form.windowHandle();
    // One enter, at the first point, and then a move over a box, the ALL control and the
    // background, so the drag crosses from one control to another without leaving the window.
    for (const QPoint at : {HealCentre, AllCentre, QPoint(100, 170)}) {
        Proposing<QDragMoveEvent> move(at, actions, &data, Qt::MoveAction);
        if (at == HealCentre) {
            Proposing<QDragEnterEvent> enter(at, actions, &data, Qt::MoveAction);
            QCoreApplication::sendEvent(target, &enter);
            QCOMPARE(enter.isAccepted(), mayTake);
            if (mayTake)
                QCOMPARE(enter.dropAction(), Qt::CopyAction);
        }
        QCoreApplication::sendEvent(target, &move);
        QVERIFY(notes(window).isEmpty());
    }
    // The drag ends by leaving and not by a drop. Even the row whose text is a good "64" must
    // leave the total at 18.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(target, &leave);
    QVERIFY(notes(window).isEmpty());
    QCOMPARE(window.total(), QStringLiteral("18"));
}

void TestPaste::textSealedUntilTheDrop_data()
{
    QTest::addColumn<int>("offered");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("total"); // from Jump and Pull ticked, total 18
    QTest::addColumn<QString>("note");  // the note's words; empty: no note

    const int copyOrMove = Qt::CopyAction | Qt::MoveAction;
    QTest::newRow("a console line") << copyOrMove << "set g_forcePowerDisable \"64\"" << "64" << "";
    QTest::newRow("text without a mask, refused at the drop")
            << copyOrMove << "Grip and Drain" << "18" << "The dropped text holds no mask. Paste or drop " + Readable;
    QTest::newRow("Move only: never taken") << int(Qt::MoveAction) << "64" << "18" << "";
}

// A browser lets a page read a drag's text only when it is dropped: while it
// moves, the text is there but empty. Such a drag is taken on trust, as a
// copy, and read at the drop.
void TestPaste::textSealedUntilTheDrop()
{
    QFETCH(int, offered);
    QFETCH(QString, text);
    QFETCH(QString, total);
    QFETCH(QString, note);

    ShownWindow window;
    QVERIFY(window.open());
    window.tick({2, 5});
    QMimeData sealed;
    sealed.setText(QString());
    const QPoint at(100, 170);
    const auto actions = Qt::DropActions(offered);
    QDragEnterEvent enter(at, actions, &sealed, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.form.windowHandle(), &enter);
    QDragMoveEvent move(at, actions, &sealed, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.form.windowHandle(), &move);
    const bool copies = offered & Qt::CopyAction;
    QCOMPARE(move.isAccepted(), copies);
    QVERIFY(notes(window).isEmpty()); // nothing to say before the text is read
    if (!copies)
        return;
    QMimeData landed;
    landed.setText(text);
    QDropEvent drop(at, actions, &landed, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.form.windowHandle(), &drop);
    QCOMPARE(drop.isAccepted(), note.isEmpty());
    QCOMPARE(drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction,
             note.isEmpty() ? Qt::CopyAction : Qt::IgnoreAction);
    QCOMPARE(window.total(), total);
    QCOMPARE(notes(window).size(), note.isEmpty() ? 0 : 1);
    if (!note.isEmpty())
        QCOMPARE(noteText(window), note);
}

void TestPaste::fileNamedAtStart_data()
{
    QTest::addColumn<QByteArray>("name"); // as the command line holds it: bytes
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("note");    // its words, %1 the path as decoded; empty: no note

    QTest::newRow("a server configuration") << QByteArray("server.cfg") << "8256" << "";
    QTest::newRow("a file that is not there") << QByteArray("missing.cfg") << "0"
                                              << "\"%1\" could not be read: No such file or directory.";
    QTest::newRow("a file without a mask: no word of pasting or dropping")
            << QByteArray("motd.txt") << "0" << "\"%1\" holds no mask. A mask is read from " + Readable;
    // Written by a program in Latin-1: the byte of "é" is no UTF-8.
    QTest::newRow("a name that is not UTF-8, not called missing")
            << QByteArray("caf\xE9.cfg") << "0"
            << "\"%1\" could not be read: its name is not valid in this system's encoding of file names, UTF-8.";
}

void TestPaste::fileNamedAtStart()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, total);
    QFETCH(QString, note);

    Files files;
    files.write(QStringLiteral("server.cfg"), ServerConfig);
    files.write(QStringLiteral("motd.txt"), "Welcome to the duel server\n");
    const QByteArray path = QFile::encodeName(files.dir.path()) + '/' + name;
    // A name Qt cannot spell is made, and removed, by the C library.
    const auto removeUnspelt = qScopeGuard([&path] { std::remove(path.constData()); });
    if (name.contains('\xE9')) {
        FILE *file = std::fopen(path.constData(), "w");
        QVERIFY(file && std::fputs(ServerConfig, file) >= 0 && std::fclose(file) == 0);
    }
    ShownWindow window;
    // As main() hands it over: the bytes decoded as Qt decodes the command line.
    window.form.readFileOnceShown(QString::fromLocal8Bit(path));
    QCOMPARE(window.total(), QStringLiteral("0")); // not before the window shows
    QVERIFY(window.open());
    if (note.isEmpty()) {
        QTRY_COMPARE(window.total(), total);
        QVERIFY(notes(window).isEmpty());
        return;
    }
    QTRY_COMPARE(notes(window).size(), 1);
    QCOMPARE(noteText(window), note.arg(QString::fromLocal8Bit(path)));
    QCOMPARE(window.total(), total);
}

void TestPaste::tooLongToRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("total"); // from Jump and Pull ticked, total 18

    // The limit counts bytes of UTF-8, as the clipboard and a file hold text
    // and as the page counts it: a letter beyond ASCII takes two or more.
    const QString setting = QStringLiteral("\nset g_forcePowerDisable 64");
    const qsizetype room = LongestMaskText - setting.size();
    const QString accented(room / 2, QChar(0xE9)); // "é", two bytes
    const QString evenUp(room % 2, u' ');
    QTest::newRow("ASCII: the longest text read") << QString(room, u' ') + setting << "64";
    QTest::newRow("ASCII: one byte more") << QString(room + 1, u' ') + setting << "18";
    QTest::newRow("accented: the longest text read") << evenUp + accented + setting << "64";
    QTest::newRow("accented: one byte more") << evenUp + u' ' + accented + setting << "18";
    // The page's test pastes the same text.
    QTest::newRow("4.2 MB of accented text, 2.1 million characters")
            << QStringLiteral("seta g_forcePowerDisable 64\n") + QString(2100000, QChar(0xE9)) << "18";
    QTest::newRow("CJK: three bytes a character") << QString(1400000, QChar(0x4E2D)) + setting << "18";
    QString beyondBmp;
    for (int i = 0; i < 1048570; ++i)
        beyondBmp += QStringLiteral("\U0001F600"); // four bytes, two UTF-16 units
    QTest::newRow("beyond the BMP: four bytes a character") << beyondBmp + setting << "18";
}

void TestPaste::tooLongToRead()
{
    QFETCH(QString, text);
    QFETCH(QString, total);

    ShownWindow window;
    QVERIFY(window.open());
    window.tick({2, 5});
    pasteWithKeys(window, QStringLiteral("Ctrl+V"), text);
    QCOMPARE(window.total(), total);
    if (total == QLatin1String("64")) {
        QVERIFY(notes(window).isEmpty());
    } else {
        QCOMPARE(noteText(window),
                 QStringLiteral("The clipboard holds more than 4 MB of text; a mask is read from 4 MB at most."));
    }
}

namespace {

// Pixels of a pure red, as the fixture's picture is drawn.
int redPixels(const QImage &image)
{
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    }
    return red;
}

// The note as it would look showing `text` as plain text: a label of the
// note's own font, colours, frame and size.
QImage plainRendering(const QLabel &note, const QString &text)
{
    QLabel label;
    label.setTextFormat(Qt::PlainText);
    label.setWordWrap(note.wordWrap());
    label.setFont(note.font());
    label.setPalette(note.palette());
    label.setForegroundRole(note.foregroundRole());
    label.setBackgroundRole(note.backgroundRole());
    label.setAutoFillBackground(note.autoFillBackground());
    label.setFrameStyle(note.frameStyle());
    label.setMargin(note.margin());
    label.setAlignment(note.alignment());
    label.setText(text);
    label.resize(note.size());
    return label.grab().toImage();
}

} // namespace

void TestPaste::namesAreShownAsText_data()
{
    QTest::addColumn<QString>("way");  // "named at start", "dropped" or "pasted", as a file's URL
    QTest::addColumn<QString>("name"); // in a folder that is not there; DIR the fixture's folder
    QTest::addColumn<QString>("note"); // %1 the name as the note quotes it

    // A picture of the fixture's, named by its path: a name with a slash is
    // a path of folders, so a dropped name spells its slashes as %2F.
    QTest::newRow("named at start, a picture") << "named at start" << "<img src=DIR/red.png>"
                                               << "\"%1\" could not be read: No such file or directory.";
    QTest::newRow("dropped, a picture") << "dropped" << "<img src=%2FDIR%2Fred.png>"
                                        << "\"%1\" could not be read: No such file or directory.";
    QTest::newRow("pasted, a picture") << "pasted" << "<img src=%2FDIR%2Fred.png>"
                                       << "\"%1\" could not be read: No such file or directory.";
    QTest::newRow("pasted, words forged in bold") << "pasted" << "<b>Ticked: 8256<br>"
                                                  << "\"%1\" could not be read: No such file or directory.";
}

// A name is text, whatever it looks like: the note quotes it as it is, and
// what it names inside is never opened.
void TestPaste::namesAreShownAsText()
{
    QFETCH(QString, way);
    QFETCH(QString, name);
    QFETCH(QString, note);

    Files files;
    QImage red(64, 64, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(files.path(QStringLiteral("red.png"))));
    // Without its leading slash: the row's DIR follows one.
    const QString dir = files.dir.path().mid(1);
    const QString named = QString(name).replace(QLatin1String("DIR"), way == QLatin1String("named at start")
                                                                            ? files.dir.path()
                                                                            : QString(dir).replace(u'/', QLatin1String("%2F")));
    const QString path = files.path(QStringLiteral("nope/") + named);
    ShownWindow window;
    window.tick({2, 5});
    if (way == QLatin1String("named at start")) {
        window.form.readFileOnceShown(path);
        QVERIFY(window.open());
        QTRY_COMPARE(notes(window).size(), 1);
    } else {
        QVERIFY(window.open());
        if (way == QLatin1String("dropped")) {
            const std::unique_ptr<QMimeData> data(urls({path}));
            QVERIFY(!dropData(window, QPoint(100, 170), *data).taken);
        } else {
            QApplication::clipboard()->setMimeData(urls({path}));
            QTest::keyClick(window.form.windowHandle(), Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(notes(window).size(), 1);
    }
    QCOMPARE(window.total(), QStringLiteral("18"));
    // What shows is no picture, and the sentence itself, letter for letter.
    auto *shown = qobject_cast<QLabel *>(notes(window).first());
    QVERIFY(shown);
    const QImage drawn = shown->grab().toImage();
    QCOMPARE(redPixels(drawn), 0);
    const QString sentence = note.arg(way == QLatin1String("named at start") ? path : named);
    QVERIFY(drawn == plainRendering(*shown, sentence));
    QCOMPARE(noteText(window), sentence);
}

// A name that was a plain file when looked at may be a pipe by the time it is
// opened: here a link flipped between the two as fast as it goes, while the
// pipe is held open and full. Each reading gives the file's mask or refuses
// the pipe; none blocks, and none takes a byte out of the pipe.
void TestPaste::fileSwappedForAPipe()
{
    Files files;
    files.write(QStringLiteral("plain.cfg"), "set g_forcePowerDisable 64\n");
    const QByteArray pipe = QFile::encodeName(files.path(QStringLiteral("pipe")));
    const QByteArray link = QFile::encodeName(files.path(QStringLiteral("server.cfg")));
    const QByteArray swap = QFile::encodeName(files.path(QStringLiteral("swap")));
    QCOMPARE(mkfifo(pipe.constData(), 0600), 0);
    // Read and write ends at once: opening never waits, and the pipe always has a writer.
    const int writer = ::open(pipe.constData(), O_RDWR | O_NONBLOCK);
    QVERIFY(writer >= 0);
    const auto closeWriter = qScopeGuard([writer] { ::close(writer); });
    const QByteArray inPipe = "set g_forcePowerDisable 8256\n";
    int queued = 0;
    while (::write(writer, inPipe.constData(), size_t(inPipe.size())) == inPipe.size())
        queued += int(inPipe.size());
    QVERIFY(queued > 0);
    QCOMPARE(::symlink("plain.cfg", link.constData()), 0);

    std::atomic<bool> stop = false;
    std::atomic<int> plainReads = 0;
    std::atomic<int> pipesRefused = 0;
    QString unexpected; // written by the reader, read once it has ended
    std::thread flipper([&] {
        while (!stop) {
            for (const char *target : {"pipe", "plain.cfg"}) {
                ::unlink(swap.constData());
                if (::symlink(target, swap.constData()) == 0)
                    ::rename(swap.constData(), link.constData());
            }
        }
    });
    const QString refusal = QStringLiteral("\"server.cfg\" is not a plain file, so it is not read.");
    std::thread reader([&] {
        while (!stop) {
            const HandedText read = TextFromFile(QFile::decodeName(link), QStringLiteral("server.cfg"));
            if (MaskIn(read) == 64) {
                ++plainReads;
            } else if (read.problem == refusal) {
                ++pipesRefused;
            } else {
                unexpected = read.problem.isEmpty() ? QStringLiteral("text read: ") + ToQString(read.text).left(40)
                                                    : read.problem;
                stop = true;
            }
        }
    });
    // A reading blocked on the pipe would never return: watched from here,
    // and released by closing the pipe's last writer.
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    int progress = 0;
    bool blocked = false;
    while (!stop && clock.elapsed() < 3000) {
        QThread::msleep(20);
        const int now = plainReads + pipesRefused;
        if (now != progress) {
            progress = now;
            sinceProgress.restart();
        } else if (sinceProgress.elapsed() > 1000) {
            blocked = true;
            break;
        }
    }
    int left = 0;
    QCOMPARE(::ioctl(writer, FIONREAD, &left), 0);
    stop = true;
    flipper.join();
    if (blocked)
        ::close(writer);
    reader.join();
    qInfo("%d readings of the plain file, %d refusals of the pipe", int(plainReads), int(pipesRefused));
    QVERIFY2(!blocked, "a reading blocked for more than a second");
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected));
    QCOMPARE(left, queued); // nothing was taken out of the pipe
    // Both sides of the race were met, many times.
    QVERIFY(plainReads > 100);
    QVERIFY(pipesRefused > 100);
}

// Makes a main() that sets up the QApplication these widgets need and then runs the slots. The moc
// output is included after it because the Q_OBJECT class is declared in this .cpp and not in a
// header.
QTEST_MAIN(TestPaste)
#include "tst_paste.moc"
