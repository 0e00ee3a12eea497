// Baseline (b): a 470x216 window with one line edit that a 1 ms precise timer
// rewrites with the same text on every tick, compared before it is set as
// Velkaris does. What Velkaris costs beyond this is the cost of its own work.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(470, 216);

    // Where Velkaris puts its command field.
    QLineEdit field(&window);
    field.setGeometry(8, 192, 457, 19);

    const QString text = QStringLiteral("set g_forcePowerDisable \"0\"");
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, &field, [&field, &text] {
        if (field.text() != text)
            field.setText(text);
    });

    window.show();
    timer.start();
    return app.exec();
}
