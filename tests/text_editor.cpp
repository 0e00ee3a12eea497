// A plain Qt text editor, as a user drags text out of it: it holds its first
// argument, all selected, so that a press and drag on the text drags it out,
// proposing Move. When its standard input closes it prints the text it holds
// then, and ends. With --file PATH it is a file manager's view of PATH's
// folder instead, whose first row a drag takes out as a file (text/uri-list,
// as Qt's file dialogs drag files); it then prints the folder's files.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QListView>
#include <QPlainTextEdit>
#include <QSocketNotifier>

#include <cstdio>

#include <unistd.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const bool files = arguments.value(1) == QLatin1String("--file");
    QPlainTextEdit editor;
    QFileSystemModel folder;
    QListView view;
    QWidget &window = files ? static_cast<QWidget &>(view) : editor;
    if (files) {
        const QString path = QFileInfo(arguments.value(2)).absolutePath();
        view.setModel(&folder);
        view.setRootIndex(folder.setRootPath(path));
        view.setDragEnabled(true);
        view.setDragDropMode(QAbstractItemView::DragOnly);
    } else {
        editor.setPlainText(arguments.value(1));
        editor.selectAll();
    }
    window.setWindowTitle(QStringLiteral("Text editor"));
    window.resize(300, 120);
    window.show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char ignored[64];
        if (::read(STDIN_FILENO, ignored, sizeof ignored) > 0)
            return;
        const QString held = files ? QDir(folder.rootPath()).entryList(QDir::Files).join(u'\n')
                                   : editor.toPlainText();
        std::fputs(held.toUtf8().constData(), stdout);
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    return app.exec();
}
