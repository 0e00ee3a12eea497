// Baseline (a): the least a Qt 6 Widgets program can show, one empty window
// as large as Velkaris's. Start-up and memory of Velkaris are judged against it.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(470, 216);
    window.show();
    return app.exec();
}
