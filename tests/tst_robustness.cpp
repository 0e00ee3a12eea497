// Hostile text in the window's fields, memory under repeated pastes, and no
// repaints while nothing changes.
#include "shown_window.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>

namespace {

// Resident memory of this process in KiB, or -1 where /proc/self/status cannot be opened or has no
// VmRSS line.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    // Files under /proc report a size of 0, so the content is read in one go instead of looping
    // until atEnd().
    for (const QByteArray &line : status.readAll().split('\n')) {
        // "VmRSS:" is six characters long. For "VmRSS:  51234 kB", mid(6) and trimmed() leave
        // "51234 kB", and the part before the space is the number.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool MemoryIsMeasurable = false; // the sanitizer keeps freed memory in quarantine
#else
constexpr bool MemoryIsMeasurable = true;
#endif

} // namespace

class TestRobustness : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hostilePaste_data();
    void hostilePaste();
    void repeatedHugePastesHoldNoMemory();
    void noRepaintWhileNothingChanges();
};

void TestRobustness::hostilePaste_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");

    const QString huge(1 << 20, QLatin1Char('9'));
    const QString control = QStringLiteral("\x01\x02\x1b[2J\x7f\r\n\t\b") + QChar(0) + QStringLiteral("end");
    QString surrogates;
    surrogates += QChar(0xD800);
    surrogates += QStringLiteral("mid");
    surrogates += QChar(0xDFFF);
    surrogates += QChar(0xDC00);
    surrogates += QChar(0xD83D);
    const QString rightToLeft = QString::fromUtf8("\u202Eset \u05D2\u05D3 \u0627\u0644\u0642\u0648\u0629 \u200F\"1\"");
    const char *const names[] = {nullptr, "command field", "instruction line", "banner"};
    for (const int field : {1, 2, 3}) {
        QTest::addRow("1 MB into the %s, which keeps its first 32,767 characters", names[field]) << field << huge;
        QTest::addRow("control characters into the %s", names[field]) << field << control;
        QTest::addRow("lone UTF-16 halves into the %s", names[field]) << field << surrogates;
        QTest::addRow("right-to-left text into the %s", names[field]) << field << rightToLeft;
    }
}

void TestRobustness::hostilePaste()
{
    QFETCH(int, field);
    QFETCH(QString, text);

    ShownWindow window;
    QVERIFY(window.open());
    window.tick({2, 5});
    QTRY_COMPARE(window.field(1)->text(), command(QStringLiteral("18")));
    const QString before = window.field(field)->text();
    window.clickAt(FieldCentre[field]);
    QTest::keyClick(window.form.windowHandle(), Qt::Key_End);
    QApplication::clipboard()->setText(text);
    QSignalSpy edits(window.field(field), &QLineEdit::textEdited);
    QTest::keyClick(window.form.windowHandle(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edits.size(), 1); // the paste did arrive

    QVERIFY(window.waitTicks(3));
    QCOMPARE(window.field(1)->text(), command(QStringLiteral("18")));
    QCOMPARE(window.total(), QStringLiteral("18"));
    if (field == 1)
        return;
    QLineEdit *edit = window.field(field);
    QVERIFY(edit->text().startsWith(before));
    // What is past a field's limit is cut off, not kept beside it.
    if (before.size() + text.size() > edit->maxLength()) {
        QCOMPARE(edit->maxLength(), 32767);
        QCOMPARE(edit->text().size(), edit->maxLength());
        QCOMPARE(edit->text().mid(before.size()), text.left(edit->maxLength() - before.size()));
    }
}

void TestRobustness::repeatedHugePastesHoldNoMemory()
{
    if (!MemoryIsMeasurable)
        QSKIP("resident memory means nothing under AddressSanitizer; LeakSanitizer covers leaks");

    ShownWindow window;
    QVERIFY(window.open());
    QTRY_COMPARE(window.field(1)->text(), command(QStringLiteral("0")));
    // Onto the window, which reads all of it (a text field would keep only
    // 32,767 characters), and refuses it: 2 MB of digits give no mask.
    const QString huge(2 << 20, QLatin1Char('7'));
    const auto pasteAndWait = [&] {
        window.box(1)->setFocus();
        QApplication::clipboard()->setText(huge);
        QTest::keyClick(window.form.windowHandle(), Qt::Key_V, Qt::ControlModifier);
        QApplication::clipboard()->clear();
        return window.waitTicks(2);
    };
    QVERIFY(pasteAndWait()); // first use warms up caches and pools
    const qint64 settled = residentKiB();
    for (int i = 0; i < 20; ++i)
        QVERIFY(pasteAndWait());
    QCOMPARE(window.field(1)->text(), command(QStringLiteral("0")));
    QCOMPARE(window.total(), QStringLiteral("0"));
    // Twenty pastes of 2 MB kept, as bytes or text, would add 40 MB or more.
    QVERIFY2(residentKiB() - settled < 4096,
             qPrintable(QStringLiteral("%1 KiB, then %2 KiB").arg(settled).arg(residentKiB())));
}

// Counts paint events that reach a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The comparison adds 1 for a paint event and 0 for others. Returning false lets the event
        // go on to the widget, so counting does not stop the painting.
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

void TestRobustness::noRepaintWhileNothingChanges()
{
    ShownWindow window;
    QVERIFY(window.open());
    QLineEdit *field = window.field(1);
    QTRY_COMPARE(field->text(), command(QStringLiteral("0")));
    QVERIFY(window.waitTicks(5)); // the first fill's repaint is done
    // Declared after the window and so destroyed before it; a QObject removes itself as an event
    // filter when it is destroyed.
    PaintCounter counter;
    field->installEventFilter(&counter);
    QVERIFY(window.waitTicks(100));
    QCOMPARE(counter.paints, 0);
    // Also proves that the filter is working, because a counter that saw no events would pass the
    // check for 0 as well.
    window.tick({1}); // a real change still shows
    QTRY_VERIFY(counter.paints > 0);
}

QTEST_MAIN(TestRobustness)
#include "tst_robustness.moc"
