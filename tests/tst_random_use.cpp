// Long random use of the real window: clicks, keys, typing and pasting into
// the fields, masks and other text pasted or dropped onto the window, in any
// order, with the total and the command checked against the ticked boxes.
#include "shown_window.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QRandomGenerator>

namespace {

// Typing takes ASCII only (QTest's limit); pasting takes any character.
QString randomText(QRandomGenerator &random, bool typed)
{
    static const QString ascii = QStringLiteral("abcXYZ019 \"'-_");
    static const QString pasted = ascii + QStringLiteral("\t\n") + QChar(0x05D0) + QChar(0x00E9);
    const QString &alphabet = typed ? ascii : pasted;
    QString text;
    for (int i = random.bounded(1, 6); i > 0; --i)
        text += alphabet.at(random.bounded(int(alphabet.size())));
    return text;
}

// What a user pastes or drops onto the window: mostly masks, some in a
// console line, some out of range, some not masks at all.
QString randomMaskText(QRandomGenerator &random)
{
    const int mask = random.bounded(262144 + 16);
    switch (random.bounded(4)) {
    case 0: return QString::number(mask);
    case 1: return QStringLiteral("set g_forcePowerDisable \"%1\"").arg(mask);
    case 2: return QStringLiteral("seta g_gametype 3\nseta g_forcePowerDisable %1 // duel\n").arg(mask);
    default: return randomText(random, false);
    }
}

// Drops text from another program at `pos`, as the platform delivers it.
void dropText(QWindow *window, QPoint pos, const QString &text)
{
    QMimeData data;
    data.setText(text);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(pos, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    if (!enter.isAccepted())
        return;
    QDropEvent drop(pos, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
}

} // namespace

class TestRandomUse : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void randomUse_data();
    void randomUse();
};

void TestRandomUse::randomUse_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("seed 7") << 7u;
    QTest::newRow("seed 1999") << 1999u;
    QTest::newRow("seed 262143") << 262143u;
}

void TestRandomUse::randomUse()
{
    QFETCH(quint32, seed);
    constexpr int Events = 34000; // three seeds: over 100,000 events

    ShownWindow window;
    QVERIFY(window.open());
    QWindow *handle = window.form.windowHandle();
    QRandomGenerator random(seed);
    for (int event = 0; event < Events; ++event) {
        const int kind = random.bounded(100);
        if (kind < 40) { // anywhere on the grid of boxes, overlaps and gaps included
            window.clickAt({random.bounded(0, 440), random.bounded(80, 161)});
        } else if (kind < 52) {
            QTest::keyClick(handle, Qt::Key_Space);
        } else if (kind < 62) {
            QTest::keyClick(handle, Qt::Key_Tab, random.bounded(2) ? Qt::ShiftModifier : Qt::NoModifier);
        } else if (kind < 66) {
            window.clickAt(AllCentre);
        } else if (kind < 70) {
            window.clickAt(ResetCentre);
        } else if (kind < 78) {
            window.clickAt(FieldCentre[random.bounded(1, 4)]);
            QTest::keyClicks(QApplication::focusWidget(), randomText(random, true));
        } else if (kind < 84) {
            window.clickAt(FieldCentre[random.bounded(1, 4)]);
            QApplication::clipboard()->setText(randomText(random, false));
            QTest::keyClick(handle, Qt::Key_V, Qt::ControlModifier);
        } else if (kind < 87) { // onto the window, outside the fields
            window.box(random.bounded(1, 19))->setFocus();
            QApplication::clipboard()->setText(randomMaskText(random));
            QTest::keyClick(handle, Qt::Key_V, Qt::ControlModifier);
        } else if (kind < 90) { // anywhere on the window, fields included
            dropText(handle, {random.bounded(0, 470), random.bounded(0, 216)}, randomMaskText(random));
        } else {
            QVERIFY(window.waitTicks(1));
            QCOMPARE(window.field(1)->text(), command(window.total()));
        }
        for (int number = 1; number <= 18; ++number) {
            const Qt::CheckState state = window.box(number)->checkState();
            QVERIFY(state == Qt::Unchecked || state == Qt::Checked);
        }
        if (window.total() != sumOfTicked(window))
            QFAIL(qPrintable(QStringLiteral("event %1: total %2, ticked weights %3")
                                     .arg(event).arg(window.total(), sumOfTicked(window))));
    }
    QVERIFY(window.waitTicks(1));
    QCOMPARE(window.field(1)->text(), command(window.total()));
}

QTEST_MAIN(TestRandomUse)
#include "tst_random_use.moc"
