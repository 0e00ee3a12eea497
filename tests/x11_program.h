#pragma once

// A program's window on the tests' X server, driven by real X input
// (xdotool) and read back through window properties (xprop, xwininfo), the
// clipboard (xclip) and screenshots.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>

#include <csignal>

namespace x11 {

// Runs a desktop tool to its end and gives back what it printed. Besides 0,
// `answerStatus` is an exit status that answers rather than fails.
inline QString tool(const QString &program, const QStringList &arguments, const QByteArray &input = {},
                    int msecs = 10000, int answerStatus = 0)
{
    QProcess process;
    process.start(program, arguments);
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(msecs) || (process.exitCode() != 0 && process.exitCode() != answerStatus))
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(QLatin1Char(' '))),
                 process.readAllStandardError().constData());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Owns the X clipboard with `text`, as an editor the user copied from would.
inline void offerClipboard(const QString &text)
{
    tool(QStringLiteral("xclip"), {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard")},
         text.toUtf8());
}

inline QString selection(const QString &which)
{
    return tool(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), which});
}

// One program and its top-level window, found by its title; the window's
// design is scaled by `scale` on screen.
class Program
{
public:
    explicit Program(qreal scale) : scale(scale) {}
    void start(const QStringList &commandLine, const QProcessEnvironment &environment,
               QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel)
    {
        process.setProcessChannelMode(channels);
        process.setProcessEnvironment(environment);
        process.start(commandLine.first(), commandLine.mid(1));
    }
    ~Program()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.kill();
        process.waitForFinished(3000);
        // A wrapper killed (strace, say) leaves its child running, and its
        // window on screen for the next test's search by title. The child's
        // pid is read while its window is there: by now the window may be gone.
        if (windowPid > 0)
            ::kill(windowPid, SIGKILL);
    }

    // Waits up to `msecs` for a visible window titled `title`. With `ownPid`
    // it is this very process's window that the window manager manages, a
    // normal window or a dialog: xdotool matches titles regardless of case,
    // and a note (a tool tip window, which X names after the program) would
    // match as well. A wrapper's pid is not the window's: then the title alone.
    bool findWindow(const QString &title, bool ownPid, int msecs = 10000)
    {
        QStringList search{QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible")};
        if (ownPid)
            search << QStringLiteral("--all") << QStringLiteral("--pid") << QString::number(process.processId());
        search << QStringLiteral("--name") << QStringLiteral("^%1$").arg(title);
        QElapsedTimer clock;
        clock.start();
        // xdotool gives up at once when a window it looks at goes away meanwhile:
        // look again while there is time.
        while (window.isEmpty() && clock.elapsed() < msecs) {
            const QStringList found = tool(QStringLiteral("xdotool"), search, {}, int(msecs - clock.elapsed()))
                                              .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString &candidate : found) {
                if (!ownPid || isManaged(candidate)) {
                    window = candidate;
                    break;
                }
            }
            if (window.isEmpty())
                QThread::msleep(50);
        }
        if (window.isEmpty())
            return false;
        if (!ownPid) {
            bool known = false;
            const pid_t pid =
                    property(QStringLiteral("_NET_WM_PID")).section(QLatin1Char('='), 1).trimmed().toInt(&known);
            if (known && pid > 0 && pid != process.processId())
                windowPid = pid;
        }
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        return true;
    }
    bool isOpen() const { return !window.isEmpty(); }
    QString xdotool(const QStringList &arguments) const { return tool(QStringLiteral("xdotool"), arguments); }
    QString property(const QString &name) const
    {
        return tool(QStringLiteral("xprop"), {QStringLiteral("-id"), window, name});
    }
    // Top-level windows of this process that are on screen, popups included.
    int visibleWindows() const
    {
        // --all: xdotool otherwise takes a window that matches the pid or the name.
        // It ends with 1 when it finds none, as when the window is minimised.
        return tool(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--pid"), QString::number(process.processId()), QStringLiteral(".*")},
                    {}, 10000, 1)
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts).size();
    }
    QSize clientSize() const
    {
        const QString info = tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
        static const QRegularExpression width(QStringLiteral("Width: (\\d+)"));
        static const QRegularExpression height(QStringLiteral("Height: (\\d+)"));
        return {width.match(info).captured(1).toInt(), height.match(info).captured(1).toInt()};
    }
    // Positions are the window's design pixels at 96 dpi; scaled here.
    QPoint device(QPointF pos) const { return (pos * scale).toPoint(); }
    void moveTo(QPointF pos) const
    {
        const QPoint at = device(pos);
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
                 QString::number(at.y())});
    }
    void click(QPointF pos, int button = 1) const
    {
        moveTo(pos);
        xdotool({QStringLiteral("click"), QString::number(button)});
    }
    void drag(QPointF from, QPointF to) const
    {
        moveTo(from);
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        moveTo((from + to) / 2);
        moveTo(to);
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    }
    void keys(const QString &keys) const
    {
        xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")}
                + keys.split(QLatin1Char(' ')));
    }
    void type(const QString &text) const { xdotool({QStringLiteral("type"), text}); }
    QImage screenshot() const
    {
        return QGuiApplication::primaryScreen()->grabWindow(window.toULongLong()).toImage()
                .convertToFormat(QImage::Format_RGB32);
    }
    // The screen where the window is, with whatever lies over it.
    QImage onScreen() const
    {
        const QString info = tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
        static const QRegularExpression x(QStringLiteral("Absolute upper-left X: +(\\d+)"));
        static const QRegularExpression y(QStringLiteral("Absolute upper-left Y: +(\\d+)"));
        const QSize size = clientSize();
        return QGuiApplication::primaryScreen()
                ->grabWindow(0, x.match(info).captured(1).toInt(), y.match(info).captured(1).toInt(),
                             size.width(), size.height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
    }

    QProcess process;
    QString window;
    const qreal scale;

private:
    // A window the window manager frames, unlike a tool tip or a menu.
    static bool isManaged(const QString &window)
    {
        static const QRegularExpression managed(QStringLiteral("\\b_NET_WM_WINDOW_TYPE_(NORMAL|DIALOG)\\b"));
        return managed.match(tool(QStringLiteral("xprop"), {QStringLiteral("-id"), window,
                                                           QStringLiteral("_NET_WM_WINDOW_TYPE")})).hasMatch();
    }

    pid_t windowPid = 0; // a wrapper's child, which shows the window; 0 when that is the process itself
};

} // namespace x11
