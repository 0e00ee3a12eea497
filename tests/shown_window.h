#pragma once

#include "main_window.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Centres of "ALL", "Reset" and the text fields in the window, in pixels at 96 dpi.
inline const QPoint AllCentre(420, 168);
inline const QPoint ResetCentre(356, 168);
inline const QPoint FieldCentre[4] = {{}, {236, 201}, {232, 56}, {240, 18}}; // Text1, Text2, Text3

// A fresh window for one test, reached the way a user or a screen reader
// would: its controls by their names, clicks hit-tested through the window.
struct ShownWindow
{
    Form1 form;

    bool open()
    {
        form.show();
        form.activateWindow();
        return QTest::qWaitForWindowActive(&form);
    }
    template <typename T = QWidget>
    T *child(const QString &name) const
    {
        return form.findChild<T *>(name);
    }
    QCheckBox *box(int number) const { return child<QCheckBox>(QStringLiteral("Check%1").arg(number)); }
    QLineEdit *field(int number) const { return child<QLineEdit>(QStringLiteral("Text%1").arg(number)); }
    QTimer *timer() const { return child<QTimer>(QStringLiteral("Timer1")); }
    QString total() const { return child<QLabel>(QStringLiteral("Label3"))->text(); }
    void clickAt(QPoint pos) { QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, pos); }
    void tick(const QList<int> &numbers)
    {
        for (const int number : numbers)
            box(number)->setChecked(true);
    }
    // Lets the timer run `count` more times, returning right after the last
    // tick (QTest::qWaitFor would sleep 10 ms between polls).
    bool waitTicks(int count)
    {
        int seen = 0;
        QEventLoop loop;
        QObject::connect(timer(), &QTimer::timeout, &loop, [&] {
            if (++seen == count)
                loop.quit();
        });
        QTimer::singleShot(5000, &loop, [&] { loop.exit(1); });
        return loop.exec() == 0;
    }
};

// Hand-typed weights by box number (Check1 … Check18), independent of the
// program's own table.
inline constexpr int Weight[19] = {0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512,
                                   1024, 2048, 4096, 8192, 16384, 32768, 65536, 131072};

// The total that the ticked boxes call for, as the window should show it.
inline QString sumOfTicked(const ShownWindow &window)
{
    int sum = 0;
    for (int number = 1; number <= 18; ++number)
        sum += window.box(number)->isChecked() ? Weight[number] : 0;
    return QString::number(sum);
}

// Sees the total each time a box's own update has run, as the window's
// binding is connected first.
struct TotalRecorder
{
    QStringList totals;

    explicit TotalRecorder(const ShownWindow &window)
    {
        for (int number = 1; number <= 18; ++number) {
            QObject::connect(window.box(number), &QCheckBox::toggled, window.box(number),
                             [this, &window] { totals << window.total(); });
        }
    }
};

inline QString command(const QString &total)
{
    return QStringLiteral("set g_forcePowerDisable \"%1\"").arg(total);
}
