// A plain Qt text editor, as a user drags text out of it: it holds its first
// argument, all selected, so that a press and drag on the text drags it out,
// proposing Move. When its standard input closes it prints the text it holds
// then, and ends.
#include <QApplication>
#include <QPlainTextEdit>
#include <QSocketNotifier>

#include <cstdio>

#include <unistd.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QPlainTextEdit editor;
    editor.setWindowTitle(QStringLiteral("Text editor"));
    editor.setPlainText(QCoreApplication::arguments().value(1));
    editor.selectAll();
    editor.resize(300, 120);
    editor.show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char ignored[64];
        if (::read(STDIN_FILENO, ignored, sizeof ignored) > 0)
            return;
        std::fputs(editor.toPlainText().toUtf8().constData(), stdout);
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    return app.exec();
}
