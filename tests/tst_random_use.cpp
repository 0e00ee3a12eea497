// Long random use of the real window: clicks, keys, typing and pasting in any
// order, with the total and the command checked against the ticked boxes.
#include "shown_window.h"

#include <QApplication>
#include <QClipboard>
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
