/*
 * Checks the table of powers against the server's bits, and how TogglePower keeps a running total
 * that lives as text in a label. Each test that toggles makes its own ToggleFixture, so no total
 * passes from one row to the next. The tests cover single weights, sums, going back to the earlier
 * text, and the refusals, where the label must keep its text and a warning must appear. The
 * default locale is the one state shared between tests, and cleanup puts it back.
 */
#include "power_table.h"
#include "widget_text.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>

// One box and the label holding the running total: all TogglePower touches.
struct ToggleFixture
{
    QCheckBox box;
    // Starts at "0" because an empty label is refused as an unreadable total.
    QLabel total{QStringLiteral("0")};

    void set(const ForcePower &power, bool ticked)
    {
        // The box has to change first: TogglePower is given the box and no separate flag, so the
        // box's state decides between adding and taking away the weight.
        box.setChecked(ticked);
        TogglePower(power, box, WidgetText(total));
    }
};

class TestPowerTable : public QObject
{
    Q_OBJECT
    const QLocale startLocale;

private Q_SLOTS:
    void cleanup();
    void tableMatchesServerBits_data();
    void tableMatchesServerBits();
    void fullMaskIsSumOfWeights();
    void tickThenUntickRestoresText_data();
    void tickThenUntickRestoresText();
    void totalsStayPlainDigits();
    void unreadableTotalIsLeftAlone_data();
    void unreadableTotalIsLeftAlone();
    void resultOutsideMaskIsRefused_data();
    void resultOutsideMaskIsRefused();
};

// A test that changes the default locale and then fails must not pass it on.
void TestPowerTable::cleanup()
{
    // QTest runs this after each test function and each data row, failed ones included.
    // startLocale was taken when the test object was made, before a test could change the default.
    QLocale::setDefault(startLocale);
}

void TestPowerTable::tableMatchesServerBits_data()
{
    // The columns tie together: the bit equals the index, the box number is one more, and the
    // weight is 2 to the power of the bit. Drain has index 13, box Check14, bit 13 and weight
    // 8192.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("bit");
    QTest::addColumn<double>("weight");

    // Typed in from the server's bit layout, not derived from the table under test.
    QTest::newRow("Heal is bit 0") << 0 << "Check1" << "Heal" << 0 << 1.0;
    QTest::newRow("Jump is bit 1") << 1 << "Check2" << "Jump" << 1 << 2.0;
    QTest::newRow("Speed is bit 2") << 2 << "Check3" << "Speed" << 2 << 4.0;
    QTest::newRow("Push is bit 3") << 3 << "Check4" << "Push" << 3 << 8.0;
    QTest::newRow("Pull is bit 4") << 4 << "Check5" << "Pull" << 4 << 16.0;
    QTest::newRow("Mind Trick is bit 5") << 5 << "Check6" << "Mind Trick" << 5 << 32.0;
    QTest::newRow("Grip is bit 6") << 6 << "Check7" << "Grip" << 6 << 64.0;
    QTest::newRow("Lightning is bit 7") << 7 << "Check8" << "Lightning" << 7 << 128.0;
    QTest::newRow("Rage is bit 8") << 8 << "Check9" << "Rage" << 8 << 256.0;
    QTest::newRow("Protect is bit 9") << 9 << "Check10" << "Protect" << 9 << 512.0;
    QTest::newRow("Absorb is bit 10") << 10 << "Check11" << "Absorb" << 10 << 1024.0;
    QTest::newRow("Team heal is bit 11") << 11 << "Check12" << "Team heal" << 11 << 2048.0;
    QTest::newRow("Team Force is bit 12") << 12 << "Check13" << "Team Force" << 12 << 4096.0;
    QTest::newRow("Drain is bit 13") << 13 << "Check14" << "Drain" << 13 << 8192.0;
    QTest::newRow("Sense is bit 14") << 14 << "Check15" << "Sense" << 14 << 16384.0;
    QTest::newRow("Saber Offense is bit 15") << 15 << "Check16" << "Saber Offense" << 15 << 32768.0;
    QTest::newRow("Saber Defense is bit 16") << 16 << "Check17" << "Saber Defense" << 16 << 65536.0;
    QTest::newRow("Saber Throw is bit 17") << 17 << "Check18" << "Saber Throw" << 17 << 131072.0;
}

void TestPowerTable::tableMatchesServerBits()
{
    QFETCH(int, index);
    QFETCH(QString, box);
    QFETCH(QString, caption);
    QFETCH(int, bit);
    QFETCH(double, weight);

    const ForcePower &power = PowerTable.at(index);
    QCOMPARE(QString::fromLatin1(power.box), box);
    QCOMPARE(QString::fromUtf8(power.caption), caption);
    QCOMPARE(power.bit, bit);
    QCOMPARE(power.weight, weight);

    // TogglePower on its own, from nothing: the weight's plain digits.
    ToggleFixture fixture;
    fixture.set(power, true);
    // The cast picks the integer overload of QString::number, so the expected text has no
    // precision or exponent to think about.
    QCOMPARE(fixture.total.text(), QString::number(qint64(weight)));
}

void TestPowerTable::fullMaskIsSumOfWeights()
{
    ToggleFixture fixture;
    // One box serves for the whole table, as the sum builds up in the label alone. Eighteen
    // weights from 1 to 131072 add up to 2^18 - 1 = 262143.
    for (const ForcePower &power : PowerTable)
        fixture.set(power, true);
    QCOMPARE(fixture.total.text(), QStringLiteral("262143"));
    // Compared with the typed number and not with the label, so a wrong constant and a wrong sum
    // cannot agree with each other unnoticed.
    QCOMPARE(FullMask, 262143.0);
}

void TestPowerTable::tickThenUntickRestoresText_data()
{
    // The total before must not contain the power's weight yet. For example, 131071 is the
    // seventeen lower bits, and Saber Throw's 131072 brings it to 262143.
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("ticked");

    QTest::newRow("Heal from nothing") << "0" << 0 << "1";
    QTest::newRow("Saber Throw beside everything else") << "131071" << 17 << "262143";
    QTest::newRow("Team heal beside Heal and Jump") << "3" << 11 << "2051";
    QTest::newRow("Grip beside Pull") << "16" << 6 << "80";
}

void TestPowerTable::tickThenUntickRestoresText()
{
    QFETCH(QString, before);
    QFETCH(int, index);
    QFETCH(QString, ticked);

    ToggleFixture fixture;
    fixture.total.setText(before);
    fixture.set(PowerTable.at(index), true);
    QCOMPARE(fixture.total.text(), ticked);
    fixture.set(PowerTable.at(index), false);
    QCOMPARE(fixture.total.text(), before);
}

void TestPowerTable::totalsStayPlainDigits()
{
    // Every reachable total, built one weight at a time as the window does:
    // never a sign, point, grouping or exponent, in any locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // German groups digits with a point, so a conversion that followed the locale could show
    // 262.143 and fail the pattern.
    ToggleFixture fixture;
    // Accepts 0 itself or up to six digits with no leading zero. It checks the form and not the
    // range, as 999999 would match too.
    static const QRegularExpression plainDigits(QStringLiteral("^(0|[1-9][0-9]{0,5})$"));
    for (const ForcePower &power : PowerTable) {
        fixture.set(power, true);
        QVERIFY2(plainDigits.match(fixture.total.text()).hasMatch(), qPrintable(fixture.total.text()));
    }
    // Powers come off in the order they went on, so the totals climb 1, 3, 7 up to 262143 and then
    // fall 262142, 262140 down to 0.
    for (const ForcePower &power : PowerTable) {
        fixture.set(power, false);
        QVERIFY2(plainDigits.match(fixture.total.text()).hasMatch(), qPrintable(fixture.total.text()));
    }
    QCOMPARE(fixture.total.text(), QStringLiteral("0"));
}

void TestPowerTable::unreadableTotalIsLeftAlone_data()
{
    QTest::addColumn<QString>("total");

    QTest::newRow("empty") << "";
    QTest::newRow("letters") << "abc";
    QTest::newRow("negative") << "-1";
    QTest::newRow("decimal point") << "1.5";
    QTest::newRow("exponent") << "1e3";
    // Qt's own number parsing skips white space at both ends, so this row needs a stricter reading
    // than QString::toInt gives.
    QTest::newRow("surrounding space") << " 5 ";
    QTest::newRow("digit grouping") << "1,024";
    QTest::newRow("past the full mask") << "262144";
    // Also too large for a signed 64-bit integer, so a parser's overflow must end in the same
    // refusal.
    QTest::newRow("far past the full mask") << "99999999999999999999";
    // Unicode counts these as decimal digits, so a test by QChar::isDigit alone would let them
    // through.
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\u0661\u0662");
}

void TestPowerTable::unreadableTotalIsLeftAlone()
{
    QFETCH(QString, total);

    ToggleFixture fixture;
    fixture.total.setText(total);
    // Must come before the call that warns. QTest also fails the test if the expected message does
    // not arrive, so a silent refusal does not pass.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("running total .* not a whole number")));
    fixture.set(PowerTable.at(2), true);
    QCOMPARE(fixture.total.text(), total);
}

void TestPowerTable::resultOutsideMaskIsRefused_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("ticked");

    // The total reads well but the result does not fit: 0 - 16 is below zero, and 262143 + 1 in
    // the next row is one past the full mask.
    QTest::newRow("untick Pull at 0") << "0" << 4 << false;
    QTest::newRow("tick Heal at the full mask") << "262143" << 0 << true;
}

void TestPowerTable::resultOutsideMaskIsRefused()
{
    QFETCH(QString, total);
    QFETCH(int, index);
    QFETCH(bool, ticked);

    ToggleFixture fixture;
    // Puts the box in the opposite state first, so that set() makes a real change, as a click
    // would.
    fixture.box.setChecked(!ticked);
    fixture.total.setText(total);
    // This wording differs from the one for an unreadable total, so the test also shows which of
    // the two checks refused.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("out of the range")));
    fixture.set(PowerTable.at(index), ticked);
    QCOMPARE(fixture.total.text(), total);
}

// The check box and label are widgets and need the QApplication that this macro creates.
QTEST_MAIN(TestPowerTable)
#include "tst_power_table.moc"
