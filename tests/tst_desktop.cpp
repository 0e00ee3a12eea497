// The real program on a real X server with a window manager, driven by real X
// input (xdotool) and read back through the real clipboard (xclip) and window
// properties (xprop, xwininfo). Runs inside tests/desktop_session.
#include "design_checks.h"
#include "x11_program.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QDrag>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <cerrno>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString command(const QString &total)
{
    return QStringLiteral("set g_forcePowerDisable \"%1\"").arg(total);
}

using x11::tool;

// What velkaris gets from the session, as a user's desktop would pass it on:
// without the flag that this test's own QtTest sets for itself.
QProcessEnvironment SessionEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QTESTLIB_RUNNING"));
    return environment;
}

using Environment = QMap<QString, QString>;

// One run of velkaris, as a user starts it, at a given screen density.
class Velkaris : public x11::Program
{
public:
    explicit Velkaris(int dpi = 96, const QStringList &wrapper = {})
        : Velkaris(wrapper + QStringList{QStringLiteral(VELKARIS_BINARY)}, {}, dpi, wrapper.isEmpty())
    {
    }
    // Started with this command line, in the session's environment with these
    // changes; `ownWindow` unless a wrapper's pid is not the window's.
    Velkaris(const QStringList &commandLine, const Environment &changes, int dpi = 96, bool ownWindow = true)
        : x11::Program(dpi / 96.0)
    {
        tool(QStringLiteral("xrdb"), {QStringLiteral("-merge")},
             QStringLiteral("Xft.dpi: %1\n").arg(dpi).toLatin1());
        process.setWorkingDirectory(QDir::homePath());
        QProcessEnvironment environment = SessionEnvironment();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            environment.insert(it.key(), it.value());
        if (!ownWindow) { // LeakSanitizer, in the sanitizer run, cannot work under ptrace
            environment.insert(QStringLiteral("ASAN_OPTIONS"),
                               environment.value(QStringLiteral("ASAN_OPTIONS"))
                                       + QStringLiteral(":detect_leaks=0"));
        }
        start(commandLine, environment);
        findWindow(QStringLiteral("Velkaris"), ownWindow);
    }
    static QString selection(const QString &which) { return x11::selection(which); }
};

// Points in design pixels (96 dpi).
const QPointF HealBox(14, 88);
const QPointF TeamHealCaption(250, 104);
const QPointF SaberThrowCaption(380, 120);
const QPointF AllCentre(420, 168);
const QPointF ResetCentre(356, 168);
const QPointF ResetFrame(329, 175);
const QPointF CommandField(236, 201);
const QPointF Banner(240, 18);

// Selects the whole command in the field, lets the timer rewrite it for a
// while, and copies it with Ctrl+C.
void copyCommand(const Velkaris &velkaris)
{
    velkaris.click(CommandField);
    velkaris.keys(QStringLiteral("ctrl+a"));
    QTest::qWait(300);
    velkaris.keys(QStringLiteral("ctrl+c"));
}

// Copies the command and reads it back, for a QTRY_ that copies again until the program answers.
QString copiedCommand(const Velkaris &velkaris)
{
    copyCommand(velkaris);
    return Velkaris::selection(QStringLiteral("clipboard"));
}

// This test program as a window that text or files are dragged out of,
// another client on the same display. It stays while it is in scope: the
// drop's reader may ask for the data after the drag is over.
class DragSource
{
public:
    // Drags `data` onto `at` in Velkaris: xdotool moves the real pointer and
    // lets go. Gives what the drag's source is told once it is over.
    Qt::DropAction dragOnto(const Velkaris &velkaris, QPointF at, QMimeData *data);

private:
    QWindow source;
};

Qt::DropAction DragSource::dragOnto(const Velkaris &velkaris, QPointF at, QMimeData *data)
{
    source.setFlag(Qt::FramelessWindowHint);
    source.setGeometry(1300, 900, 100, 100);
    source.show();
    if (!QTest::qWaitForWindowExposed(&source))
        return Qt::IgnoreAction;
    const QString target = velkaris.window;
    const QPoint to = velkaris.device(at);
    QTimer::singleShot(300, &source, [&] {
        velkaris.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), target,
                          QString::number(to.x() - 20), QString::number(to.y())});
        QTimer::singleShot(300, &source, [&] {
            velkaris.moveTo(at);
            QTimer::singleShot(300, &source, [&] {
                velkaris.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
            });
        });
    });
    tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("1350"), QStringLiteral("950"),
                                     QStringLiteral("mousedown"), QStringLiteral("1")});
    auto *drag = new QDrag(&source); // Qt deletes it once the drag is over
    drag->setMimeData(data);
    return drag->exec(Qt::CopyAction);
}

// Puts a list of files on the clipboard as a file manager's Copy does:
// text/uri-list, offered by xclip.
void offerFiles(const QList<QUrl> &urls)
{
    QByteArray list;
    for (const QUrl &url : urls)
        list += url.toEncoded() + "\r\n";
    tool(QStringLiteral("xclip"), {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                   QStringLiteral("-t"), QStringLiteral("text/uri-list")},
         list);
}

QString offeredFiles()
{
    return tool(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-t"), QStringLiteral("text/uri-list")});
}

// A file dropped from a file manager: its URL, and its path as text.
QMimeData *droppedFile(const QUrl &url)
{
    auto *data = new QMimeData;
    data->setUrls({url});
    data->setText(url.toLocalFile());
    return data;
}

// Whether a program holds the pipe open for reading, or waits to: only then
// may a writer open it without waiting.
bool pipeOpenedByAReader(const QByteArray &pipe)
{
    const int fd = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return errno != ENXIO;
    ::close(fd); // lets a reader waiting in open go on, to the pipe's end
    return true;
}

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void windowManagerSeesFixedWindow_data();
    void windowManagerSeesFixedWindow();
    void userPaths_data();
    void userPaths();
    void copyBySelection_data();
    void copyBySelection();
    void typedTextIsRestored();
    void closingEndsProgram();
    void withoutDisplay_data();
    void withoutDisplay();
    void optionsOpenNoWindow_data();
    void optionsOpenNoWindow();
    void otherStartFailuresShowQtsOwnLines();
    void hungCompositor_data();
    void hungCompositor();
    void sessionManagerIsAskedNotToRestart_data();
    void sessionManagerIsAskedNotToRestart();
    void sessionRestoreOpensWindow_data();
    void sessionRestoreOpensWindow();
    void sessionLetsNothingOfTheCallerIn();
    void touchesNothingButTheDisplay_data();
    void touchesNothingButTheDisplay();
    void screenshotMatchesDesign_data();
    void screenshotMatchesDesign();
    void keysOnTheWindow_data();
    void keysOnTheWindow();
    void dropMask_data();
    void dropMask();
    void refusedPasteShowsANote();
    void dragOutOfAnEditor_data();
    void dragOutOfAnEditor();
    void pasteKeyAfterARefusal();
    void noteLeavesWithItsWindow_data();
    void noteLeavesWithItsWindow();
    void fileNamedAtStart_data();
    void fileNamedAtStart();
    void handedNamesReadNothing_data();
    void handedNamesReadNothing();
    void pasteAsksOnce_data();
    void pasteAsksOnce();
    void hugePasteHeldOnce_data();
    void hugePasteHeldOnce();
};

void TestDesktop::windowManagerSeesFixedWindow_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("client");

    QTest::newRow("96 dpi") << 96 << QSize(470, 216);
    QTest::newRow("120 dpi, 1.25x") << 120 << QSize(588, 270);
    QTest::newRow("144 dpi, 1.5x") << 144 << QSize(705, 324);
    QTest::newRow("192 dpi, 2x") << 192 << QSize(940, 432);
}

void TestDesktop::windowManagerSeesFixedWindow()
{
    QFETCH(int, dpi);
    QFETCH(QSize, client);

    Velkaris velkaris(dpi);
    QVERIFY(velkaris.isOpen());
    QCOMPARE(velkaris.property(QStringLiteral("_NET_WM_NAME")), QStringLiteral("_NET_WM_NAME(UTF8_STRING) = \"Velkaris\""));
    // The menu entry's StartupWMClass, which ties the window to its name and icon.
    QCOMPARE(velkaris.property(QStringLiteral("WM_CLASS")), QStringLiteral("WM_CLASS(STRING) = \"velkaris\", \"velkaris\""));
    QTRY_COMPARE(velkaris.clientSize(), client);

    const QString hints = velkaris.property(QStringLiteral("WM_NORMAL_HINTS"));
    const QString size = QStringLiteral("%1 by %2").arg(client.width()).arg(client.height());
    QVERIFY2(hints.contains(QStringLiteral("minimum size: ") + size), qPrintable(hints));
    QVERIFY2(hints.contains(QStringLiteral("maximum size: ") + size), qPrintable(hints));

    // flags, functions, decorations: no minimize (functions 0x8, decorations 0x20)
    // and no maximize (0x10, 0x40) wherever the hint applies.
    const QString motif = velkaris.property(QStringLiteral("_MOTIF_WM_HINTS")).section(QLatin1Char('='), 1);
    const QStringList fields = motif.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QVERIFY2(fields.size() >= 3, qPrintable(motif));
    bool ok = false;
    const uint flags = fields[0].trimmed().toUInt(&ok, 16);
    const uint functions = fields[1].trimmed().toUInt(&ok, 16);
    const uint decorations = fields[2].trimmed().toUInt(&ok, 16);
    QVERIFY2(flags & 0x3, qPrintable(motif));
    if (flags & 0x1)
        QVERIFY2(!(functions & 0x1) && !(functions & (0x8 | 0x10)), qPrintable(motif));
    if (flags & 0x2)
        QVERIFY2(!(decorations & 0x1) && !(decorations & (0x20 | 0x40)), qPrintable(motif));

    const int iconSize = qRound(32 * dpi / 96.0); // the 32 × 32 picture, scaled with the screen
    QVERIFY(velkaris.property(QStringLiteral("_NET_WM_ICON"))
                    .contains(QStringLiteral("Icon (%1 x %1)").arg(iconSize)));
}

void TestDesktop::userPaths_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QList<std::function<void(const Velkaris &)>>>("steps");
    QTest::addColumn<QString>("total");

    using Step = std::function<void(const Velkaris &)>;
    const auto click = [](QPointF pos) { return Step([pos](const Velkaris &v) { v.click(pos); }); };
    const auto keys = [](const char *k) {
        return Step([k](const Velkaris &v) { v.keys(QString::fromLatin1(k)); });
    };

    for (const int dpi : {96, 144, 192}) {
        const QByteArray at = " at " + QByteArray::number(dpi) + " dpi";
        QTest::addRow("Heal by its box%s", at.constData()) << dpi << QList<Step>{click(HealBox)} << "1";
        QTest::addRow("Team heal by its caption%s", at.constData())
                << dpi << QList<Step>{click(TeamHealCaption)} << "2048";
        QTest::addRow("ALL, then Saber Throw unticked%s", at.constData())
                << dpi << QList<Step>{click(AllCentre), click(SaberThrowCaption)} << "131071";
        QTest::addRow("ALL, then Reset by its frame%s", at.constData())
                << dpi << QList<Step>{click(AllCentre), click(ResetFrame)} << "0";
    }
    QTest::newRow("Space on Heal, then Tab and Space on Jump")
            << 96 << QList<Step>{keys("space"), keys("Tab"), keys("space")} << "3";
    QTest::newRow("Tab back to Pull and Space")
            << 96 << QList<Step>{keys("shift+Tab"), keys("space")} << "16";
    QTest::newRow("Reset after ticking three")
            << 96 << QList<Step>{click(HealBox), click(TeamHealCaption), click(AllCentre), click(ResetCentre)}
            << "0";
}

void TestDesktop::userPaths()
{
    using Step = std::function<void(const Velkaris &)>;
    QFETCH(int, dpi);
    QFETCH(QList<Step>, steps);
    QFETCH(QString, total);

    Velkaris velkaris(dpi);
    QVERIFY(velkaris.isOpen());
    for (const Step &step : steps)
        step(velkaris);
    copyCommand(velkaris);
    QTRY_COMPARE(Velkaris::selection(QStringLiteral("clipboard")), command(total));
}

void TestDesktop::copyBySelection_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Ctrl+A, Ctrl+C") << "keys";
    QTest::newRow("Ctrl+A, context menu Copy") << "menu";
    QTest::newRow("mouse drag over the first half, Ctrl+C") << "drag";
}

void TestDesktop::copyBySelection()
{
    QFETCH(QString, how);

    Velkaris velkaris;
    QVERIFY(velkaris.isOpen());
    velkaris.click(QPointF(250, 120)); // Team Force
    const QString expected = command(QStringLiteral("4096"));
    if (how == QLatin1String("drag")) {
        velkaris.drag(QPointF(12, 201), QPointF(236, 201));
    } else {
        velkaris.click(CommandField);
        velkaris.keys(QStringLiteral("ctrl+a"));
    }
    QTest::qWait(400); // some hundreds of timer ticks
    if (how == QLatin1String("menu")) {
        const int windows = velkaris.visibleWindows();
        velkaris.click(CommandField, 3);
        QTRY_COMPARE(velkaris.visibleWindows(), windows + 1); // the menu is up
        velkaris.keys(QStringLiteral("c")); // &Copy
    } else {
        velkaris.keys(QStringLiteral("ctrl+c"));
    }
    if (how == QLatin1String("drag")) {
        QTRY_VERIFY(!Velkaris::selection(QStringLiteral("clipboard")).isEmpty());
        const QString copied = Velkaris::selection(QStringLiteral("clipboard"));
        QVERIFY2(expected.startsWith(copied) && copied.size() < expected.size() && copied.size() > 3,
                 qPrintable(copied));
        QCOMPARE(Velkaris::selection(QStringLiteral("primary")), copied);
    } else {
        QTRY_COMPARE(Velkaris::selection(QStringLiteral("clipboard")), expected);
    }
}

void TestDesktop::typedTextIsRestored()
{
    Velkaris velkaris;
    QVERIFY(velkaris.isOpen());
    velkaris.click(HealBox);
    velkaris.click(CommandField);
    velkaris.keys(QStringLiteral("End BackSpace BackSpace"));
    velkaris.type(QStringLiteral("99"));
    copyCommand(velkaris);
    QTRY_COMPARE(Velkaris::selection(QStringLiteral("clipboard")), command(QStringLiteral("1")));
}

void TestDesktop::closingEndsProgram()
{
    {
        Velkaris velkaris;
        QVERIFY(velkaris.isOpen());
        velkaris.click(AllCentre);
        velkaris.keys(QStringLiteral("alt+F4")); // the window manager's close
        QVERIFY(velkaris.process.waitForFinished(3000));
        QCOMPARE(velkaris.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(velkaris.process.exitCode(), 0);
    }
    Velkaris again;
    QVERIFY(again.isOpen());
    copyCommand(again);
    QTRY_COMPARE(Velkaris::selection(QStringLiteral("clipboard")), command(QStringLiteral("0")));
}

namespace {

// Starts velkaris without the session's display and with the environment
// changed as given, and waits for it to end by itself.
struct FailedStart
{
    explicit FailedStart(const Environment &changes, const QStringList &arguments = {})
    {
        QProcessEnvironment environment = SessionEnvironment();
        for (const QString &name : {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                                    QStringLiteral("QT_QPA_PLATFORM")})
            environment.remove(name);
        for (auto it = changes.begin(); it != changes.end(); ++it)
            environment.insert(it.key(), it.value());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VELKARIS_BINARY), arguments);
        finished = process.waitForFinished(10000);
        error = QString::fromUtf8(process.readAllStandardError());
        output = QString::fromUtf8(process.readAllStandardOutput());
    }
    QProcess process;
    bool finished = false;
    QString error;
    QString output;
};

// A private X server that lets in only clients with its cookie, as another
// user's session or one reached through sudo does.
struct LockedXServer
{
    LockedXServer()
    {
        const QString cookie = folder.filePath(QStringLiteral("cookie"));
        tool(QStringLiteral("xauth"), {QStringLiteral("-f"), cookie, QStringLiteral("add"), QStringLiteral(":0"),
                                       QStringLiteral("."), QStringLiteral("0123456789abcdef0123456789abcdef")});
        server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-auth"),
                                              cookie, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        // Xvfb prints its display's number once it answers.
        while (!server.canReadLine() && server.waitForReadyRead(10000)) { }
        display = QLatin1Char(':') + QString::fromLatin1(server.readLine()).trimmed();
    }
    ~LockedXServer()
    {
        server.terminate();
        server.waitForFinished(3000);
    }
    QTemporaryDir folder;
    QProcess server;
    QString display;
};

// The name of a Wayland socket whose compositor has gone: bound once in the
// session's runtime folder, nobody listening now.
QString SocketLeftBehind()
{
    const QString name = QStringLiteral("wayland-left-behind");
    const QByteArray path = QFile::encodeName(QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(name));
    QFile::remove(QFile::decodeName(path));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        qWarning("could not leave a socket behind at %s", path.constData());
    ::close(fd);
    return name;
}

// The one sentence, naming the variables to set.
const QString NoDisplaySentence = QStringLiteral("velkaris: no display to open the window on; "
                                                 "start it from a desktop session or set %1.\n");

} // namespace

void TestDesktop::withoutDisplay_data()
{
    QTest::addColumn<Environment>("environment");
    QTest::addColumn<bool>("locked"); // DISPLAY names a server that wants a cookie we lack
    QTest::addColumn<QString>("named"); // the variables said to name the display; empty: none
    QTest::addColumn<QString>("ask");   // where none is named: what the one sentence asks to set

    QTest::newRow("nothing names a display") << Environment() << false << "" << "DISPLAY";
    QTest::newRow("the X11 platform chosen, nothing names a display")
            << Environment{{"QT_QPA_PLATFORM", "xcb"}} << false << "" << "DISPLAY";
    QTest::newRow("the X11 platform chosen, only WAYLAND_DISPLAY named")
            << Environment{{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-nobody-here"}} << false << ""
            << "DISPLAY";
    // Qt's Wayland plugins read WAYLAND_DISPLAY, whatever their buffers.
    QTest::newRow("the Wayland platform chosen, nothing names a display")
            << Environment{{"QT_QPA_PLATFORM", "wayland"}} << false << "" << "WAYLAND_DISPLAY";
    QTest::newRow("Wayland with EGL chosen, nothing names a display")
            << Environment{{"QT_QPA_PLATFORM", "wayland-egl"}} << false << "" << "WAYLAND_DISPLAY";
    QTest::newRow("Wayland with EGL chosen, only DISPLAY named")
            << Environment{{"QT_QPA_PLATFORM", "wayland-egl"}, {"DISPLAY", ":4999"}} << false << ""
            << "WAYLAND_DISPLAY";
    QTest::newRow("Wayland, then X11 chosen, nothing names a display")
            << Environment{{"QT_QPA_PLATFORM", "wayland-egl;xcb"}} << false << "" << "WAYLAND_DISPLAY or DISPLAY";
    QTest::newRow("a Wayland session, nothing names a display")
            << Environment{{"XDG_SESSION_TYPE", "wayland"}} << false << "" << "WAYLAND_DISPLAY or DISPLAY";
    QTest::newRow("DISPLAY names no server") << Environment{{"DISPLAY", ":4999"}} << false << "DISPLAY" << "";
    QTest::newRow("DISPLAY names a server that refuses us without its cookie")
            << Environment{{"XAUTHORITY", "/nonexistent/.Xauthority"}} << true << "DISPLAY" << "";
    QTest::newRow("the X11 platform chosen, DISPLAY names a server that refuses us")
            << Environment{{"QT_QPA_PLATFORM", "xcb"}, {"XAUTHORITY", "/nonexistent/.Xauthority"}} << true << "DISPLAY"
            << "";
    QTest::newRow("WAYLAND_DISPLAY names a socket where no compositor answers")
            << Environment{{"WAYLAND_DISPLAY", "wayland-nobody-here"}} << false << "WAYLAND_DISPLAY" << "";
    QTest::newRow("WAYLAND_DISPLAY names a socket its compositor left behind")
            << Environment{{"WAYLAND_DISPLAY", SocketLeftBehind()}} << false << "WAYLAND_DISPLAY" << "";
    QTest::newRow("Wayland with EGL chosen, WAYLAND_DISPLAY names no compositor")
            << Environment{{"QT_QPA_PLATFORM", "wayland-egl"}, {"WAYLAND_DISPLAY", "wayland-nobody-here"}} << false
            << "WAYLAND_DISPLAY" << "";
    QTest::newRow("neither answers, in a Wayland session")
            << Environment{{"WAYLAND_DISPLAY", "wayland-nobody-here"}, {"DISPLAY", ":4999"},
                           {"XDG_SESSION_TYPE", "wayland"}}
            << false << "WAYLAND_DISPLAY and DISPLAY" << "";
}

void TestDesktop::withoutDisplay()
{
    QFETCH(Environment, environment);
    QFETCH(bool, locked);
    QFETCH(QString, named);
    QFETCH(QString, ask);

    std::optional<LockedXServer> server;
    if (locked) {
        server.emplace();
        QVERIFY2(server->display.size() > 1, "Xvfb did not start");
        environment.insert(QStringLiteral("DISPLAY"), server->display);
    }
    FailedStart start(environment);
    QVERIFY(start.finished);
    QCOMPARE(start.process.exitStatus(), QProcess::NormalExit); // no abort
    QCOMPARE(start.process.exitCode(), 1);
    QCOMPARE(start.output, QString());
    if (named.isEmpty()) {
        QCOMPARE(start.error, NoDisplaySentence.arg(ask));
        return;
    }
    // Qt's and the X library's own lines, then which display could not be opened.
    QStringList names;
    for (const QString &variable : named.split(QStringLiteral(" and ")))
        names << QLatin1Char('"') + environment.value(variable) + QLatin1Char('"');
    const QString last = named.contains(QLatin1String(" and "))
            ? QStringLiteral("velkaris: could not open the displays that %1 name, %2.\n").arg(named, names.join(QStringLiteral(" and ")))
            : QStringLiteral("velkaris: could not open the display that %1 names, %2.\n").arg(named, names.first());
    QVERIFY2(start.error.endsWith(last), qPrintable(start.error));
    QVERIFY2(start.error.size() > last.size(), qPrintable(start.error));
    QVERIFY2(!start.error.contains(QLatin1String("no display to open")), qPrintable(start.error));
}

void TestDesktop::optionsOpenNoWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("onDisplay"); // with the session's display, where a window could open
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("printed"); // on standard output, or on standard error when refused

    const QStringList usage{"Usage: velkaris", "Alt+A", "Alt+R", "Ctrl+V", "man velkaris"};
    const QStringList hint{"velkaris --help"};
    QTest::newRow("--version") << QStringList{"--version"} << false << 0 << QStringList{"velkaris 1.0\n"};
    QTest::newRow("-v, on a display") << QStringList{"-v"} << true << 0 << QStringList{"velkaris 1.0\n"};
    QTest::newRow("--help") << QStringList{"--help"} << false << 0 << usage;
    QTest::newRow("-h, on a display") << QStringList{"-h"} << true << 0 << usage;
    QTest::newRow("an unknown option") << QStringList{"--foo"} << false << 2 << hint + QStringList{"foo"};
    QTest::newRow("two file names, on a display") << QStringList{"server.cfg", "notes.txt"} << true << 2
                                                  << hint + QStringList{"notes.txt"};
    QTest::newRow("--version and a file name") << QStringList{"--version", "notes.txt"} << false << 0
                                               << QStringList{"velkaris 1.0\n"};
    QTest::newRow("a value given to --help") << QStringList{"--help=all"} << false << 2 << hint + QStringList{"help"};
    // A session manager's restore always gives the id.
    QTest::newRow("-session without its id") << QStringList{"-session"} << false << 2 << hint + QStringList{"session"};
    // Qt's own options, which would restyle, retitle, resize or mirror the window.
    for (const QStringList &option : QList<QStringList>{{"-style", "windows"}, {"-reverse"},
                                                        {"-qwindowtitle", "Other"}, {"-qwindowgeometry", "200x100+0+0"},
                                                        {"--stylesheet=" TESTS_DIR "/data/garish.qss"},
                                                        {"-title", "X"}, {"-geometry", "10x10"}}) {
        const QString name = option.first().section(u'=', 0, 0).remove(u'-');
        QTest::addRow("Qt's %s, on a display", qPrintable(option.first().section(u'=', 0, 0)))
                << option << true << 2 << hint + QStringList{name};
    }
}

void TestDesktop::optionsOpenNoWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, onDisplay);
    QFETCH(int, status);
    QFETCH(QStringList, printed);

    Environment environment;
    if (onDisplay)
        environment.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
    FailedStart start(environment, arguments);
    QVERIFY(start.finished); // by itself: no window waits to be closed
    QCOMPARE(start.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(start.process.exitCode(), status);
    const QString &answer = status == 0 ? start.output : start.error;
    QCOMPARE(status == 0 ? start.error : start.output, QString());
    if (printed.size() == 1 && printed.first().endsWith(u'\n'))
        QCOMPARE(answer, printed.first());
    for (const QString &text : std::as_const(printed))
        QVERIFY2(answer.contains(text), qPrintable(answer));
}

void TestDesktop::otherStartFailuresShowQtsOwnLines()
{
    // A mistyped platform is not a missing display: Qt's list of platforms helps.
    FailedStart start({{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("foo")},
                       {QStringLiteral("DISPLAY"), QStringLiteral(":4999")}});
    QVERIFY(start.finished);
    QCOMPARE(start.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(start.process.exitCode(), 1);
    QVERIFY2(start.error.contains(QLatin1String("Could not find the Qt platform plugin \"foo\"")),
             qPrintable(start.error));
    QVERIFY2(start.error.contains(QLatin1String("Available platform plugins are:")), qPrintable(start.error));
    QVERIFY2(!start.error.contains(QLatin1String("no display")), qPrintable(start.error));
}

namespace {

// A Wayland compositor that has hung: its socket in the session's runtime
// folder takes every connection, and it never says a word.
class HungCompositor
{
public:
    HungCompositor()
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
        ::unlink(path.constData());
        listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        listening = ::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
                && ::listen(listener, 8) == 0;
    }
    ~HungCompositor()
    {
        for (const int client : std::as_const(clients))
            ::close(client);
        ::close(listener);
        ::unlink(path.constData());
    }
    // Takes the next client that connects within `msecs`.
    bool takeClient(int msecs)
    {
        pollfd waiting{listener, POLLIN, 0};
        if (::poll(&waiting, 1, msecs) != 1)
            return false;
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0)
            clients << client;
        return client >= 0;
    }
    // How long the latest client took to hang up, reading what it asks and
    // answering nothing; -1 if it still waits after `msecs`.
    qint64 latestHangsUp(int msecs)
    {
        QElapsedTimer clock;
        clock.start();
        char request[4096];
        for (qint64 left = msecs; left > 0; left = msecs - clock.elapsed()) {
            pollfd asking{clients.last(), POLLIN, 0};
            if (::poll(&asking, 1, int(left)) != 1)
                break;
            if (::read(asking.fd, request, sizeof request) <= 0)
                return clock.elapsed();
        }
        return -1;
    }

    const QString name = QStringLiteral("wayland-hung");
    bool listening = false;

private:
    const QByteArray path = QFile::encodeName(QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(name));
    int listener = -1;
    QList<int> clients;
};

// The tests' X11 session manager (tests/session_manager.cpp), which finds the
// programs it restores through PATH, here in the build folder.
class SessionManager
{
public:
    using Properties = QMap<QString, QStringList>;

    // `firstSave`: asks each new client to save itself at once, as XSMP has a manager do.
    explicit SessionManager(bool firstSave = true)
    {
        QProcessEnvironment environment = SessionEnvironment();
        environment.insert(QStringLiteral("PATH"), QFileInfo(QStringLiteral(VELKARIS_BINARY)).absolutePath()
                                                           + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(SESSION_MANAGER_BINARY),
                      firstSave ? QStringList() : QStringList{QStringLiteral("--no-first-save")});
        address = next(QStringLiteral("listening")).value(1);
    }
    ~SessionManager()
    {
        process.closeWriteChannel(); // it stops the programs it started, then itself
        if (!process.waitForFinished(5000))
            process.kill();
    }
    void tell(const QStringList &command)
    {
        process.write(command.join(QLatin1Char('\t')).toUtf8() + '\n');
        process.waitForBytesWritten(5000);
    }
    // The fields of its next line that begins with `word`; empty if none comes in 10 s.
    QStringList next(const QString &word)
    {
        for (QStringList fields = line(); !fields.isEmpty(); fields = line()) {
            if (fields.first() == word)
                return fields;
        }
        return {};
    }
    // The client's properties at the end of its next save; empty if none ends in 10 s.
    Properties nextSave()
    {
        Properties properties;
        for (QStringList fields = line(); !fields.isEmpty(); fields = line()) {
            if (fields.first() == QLatin1String("property"))
                properties.insert(fields.value(1), fields.mid(2));
            else if (fields.first() == QLatin1String("saved"))
                return properties;
        }
        return {};
    }
    // What it has said so far of the end of a program it started; empty while it runs.
    QString ended(const QString &pid)
    {
        while (hear(100)) { }
        for (const QStringList &fields : std::as_const(heard)) {
            if (fields.first() == QLatin1String("ended") && fields.value(1) == pid)
                return fields.join(QLatin1Char(' '));
        }
        return {};
    }

    QProcess process;
    QString address;

private:
    QStringList line()
    {
        if (unread == heard.size() && !hear(10000))
            return {};
        return heard.at(unread++);
    }
    // Takes in the lines it says within `msecs`; false if it said none.
    bool hear(int msecs)
    {
        if (!process.canReadLine() && !process.waitForReadyRead(msecs))
            return false;
        while (!process.canReadLine() && process.waitForReadyRead(1000)) { }
        while (process.canReadLine())
            heard << QString::fromUtf8(process.readLine()).chopped(1).split(QLatin1Char('\t'));
        return true;
    }
    QList<QStringList> heard;
    qsizetype unread = 0;
};

// SmRestartNever, as the restart style hint goes over XSMP.
const QStringList NeverRestart{QStringLiteral("3")};

// A visible velkaris window of the process `pid`, once it shows within 10 s.
QString windowOf(const QString &pid)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        QProcess search;
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--pid"), pid, QStringLiteral("--name"),
                                                 QStringLiteral("^Velkaris$")});
        search.waitForFinished(5000);
        if (const QString found = QString::fromUtf8(search.readAllStandardOutput()).section(u'\n', 0, 0);
            !found.isEmpty())
            return found;
        QThread::msleep(100);
    }
    return {};
}

} // namespace

void TestDesktop::hungCompositor_data()
{
    QTest::addColumn<Environment>("environment"); // beside WAYLAND_DISPLAY, which names the hung compositor
    QTest::addColumn<bool>("waylandFirst");        // Qt tries Wayland before anything else

    QTest::newRow("the X11 platform chosen") << Environment{{"QT_QPA_PLATFORM", "xcb"}} << false;
    QTest::newRow("X11 chosen before Wayland") << Environment{{"QT_QPA_PLATFORM", "xcb;wayland"}} << false;
    QTest::newRow("the X11 platform chosen in a Wayland session")
            << Environment{{"QT_QPA_PLATFORM", "xcb"}, {"XDG_SESSION_TYPE", "wayland"}} << false;
    QTest::newRow("Wayland chosen") << Environment{{"QT_QPA_PLATFORM", "wayland"}} << true;
    QTest::newRow("Wayland with EGL chosen") << Environment{{"QT_QPA_PLATFORM", "wayland-egl"}} << true;
    QTest::newRow("Qt's own choice, with WAYLAND_DISPLAY set") << Environment() << true;
}

void TestDesktop::hungCompositor()
{
    QFETCH(Environment, environment);
    QFETCH(bool, waylandFirst);

    HungCompositor compositor;
    QVERIFY(compositor.listening);
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), compositor.name);
    if (!waylandFirst) {
        QElapsedTimer clock;
        clock.start();
        Velkaris velkaris({QStringLiteral(VELKARIS_BINARY)}, environment);
        QVERIFY2(velkaris.isOpen(), "no window after 10 s");
        qInfo("the window showed %lld ms after the start", clock.elapsed());
        QVERIFY2(!compositor.takeClient(0), "the compositor was asked, though Qt uses X11");
        return;
    }
    // Qt itself waits for the compositor it uses; the frame probe before it
    // may only add its short bound.
    QProcess program;
    QProcessEnvironment changed = SessionEnvironment();
    for (auto it = environment.begin(); it != environment.end(); ++it)
        changed.insert(it.key(), it.value());
    program.setProcessEnvironment(changed);
    program.start(QStringLiteral(VELKARIS_BINARY), QStringList());
    QVERIFY2(compositor.takeClient(10000), "nobody asked the compositor");
    const qint64 gaveUp = compositor.latestHangsUp(5000);
    QVERIFY2(gaveUp >= 0, "the frame probe still waits 5 s after connecting");
    qInfo("the frame probe gave up after %lld ms", gaveUp);
    QVERIFY2(gaveUp < 2000, qPrintable(QString::number(gaveUp))); // its bound is 1 s
    QVERIFY2(compositor.takeClient(5000), "Qt did not come to its compositor after the probe");
    program.kill();
    program.waitForFinished(3000);
}

void TestDesktop::sessionManagerIsAskedNotToRestart_data()
{
    QTest::addColumn<bool>("firstSave");  // the manager asks a new client to save itself at once
    QTest::addColumn<QString>("save");    // the save asked after that; empty: none
    QTest::addColumn<bool>("shutdown");   // the save ends the session, and the manager then tells it to end

    QTest::newRow("the first save, of a new client") << true << "" << false;
    QTest::newRow("a checkpoint of local state") << true << "local" << false;
    // Qt then asks only for the data to commit, not for the state to save.
    QTest::newRow("global data only, in a session's first save") << false << "global" << false;
    QTest::newRow("a log-out") << true << "both" << true;
}

void TestDesktop::sessionManagerIsAskedNotToRestart()
{
    QFETCH(bool, firstSave);
    QFETCH(QString, save);
    QFETCH(bool, shutdown);

    SessionManager manager(firstSave);
    QVERIFY(!manager.address.isEmpty());
    Velkaris velkaris({QStringLiteral(VELKARIS_BINARY)}, {{QStringLiteral("SESSION_MANAGER"), manager.address}});
    QVERIFY(velkaris.isOpen());
    QVERIFY(!manager.next(QStringLiteral("registered")).isEmpty());
    SessionManager::Properties properties;
    if (firstSave)
        properties = manager.nextSave();
    if (!save.isEmpty()) {
        manager.tell(QStringList{QStringLiteral("save"), save} + QStringList(shutdown ? 1 : 0, QStringLiteral("shutdown")));
        properties = manager.nextSave();
    }
    QVERIFY2(!properties.isEmpty(), "no save ended");
    QCOMPARE(properties.value(QStringLiteral("RestartStyleHint")), NeverRestart);
    if (shutdown) {
        manager.tell({QStringLiteral("die")});
        QVERIFY(velkaris.process.waitForFinished(5000));
        QCOMPARE(velkaris.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(velkaris.process.exitCode(), 0);
    }
}

void TestDesktop::sessionRestoreOpensWindow_data()
{
    QTest::addColumn<QStringList>("command"); // empty: the one velkaris gave its session manager

    QTest::newRow("the restart command velkaris gave its session manager") << QStringList();
    // As Qt's X11 session code writes it: client id, then the key of the save.
    QTest::newRow("a command saved before, as Qt writes it")
            << QStringList{"velkaris", "-session", "10a0b0c0d0e000176585880000000421000000001_1765858800_130042"};
    QTest::newRow("with two dashes, which Qt also reads")
            << QStringList{"velkaris", "--session", "10a0b0c0d0e000176585880000000421000000001_1765858800_130042"};
}

void TestDesktop::sessionRestoreOpensWindow()
{
    QFETCH(QStringList, command);

    SessionManager manager;
    QVERIFY(!manager.address.isEmpty());
    std::optional<Velkaris> saved;
    if (command.isEmpty()) {
        saved.emplace(QStringList{QStringLiteral(VELKARIS_BINARY)},
                      Environment{{QStringLiteral("SESSION_MANAGER"), manager.address}});
        QVERIFY(saved->isOpen());
        command = manager.nextSave().value(QStringLiteral("RestartCommand"));
        QVERIFY2(command.size() == 3 && command[1] == QLatin1String("-session"), qPrintable(command.join(u' ')));
    }
    manager.tell(QStringList{QStringLiteral("restart")} + command);
    const QString pid = manager.next(QStringLiteral("started")).value(1);
    QVERIFY(!pid.isEmpty());
    QVERIFY2(!windowOf(pid).isEmpty(), qPrintable(QStringLiteral("no window; ") + manager.ended(pid)));
    QVERIFY2(manager.ended(pid).isEmpty(), qPrintable(manager.ended(pid)));
    // Restored, it is a new client, and asks again not to be restarted.
    QCOMPARE(manager.nextSave().value(QStringLiteral("RestartStyleHint")), NeverRestart);
}

void TestDesktop::sessionLetsNothingOfTheCallerIn()
{
    // What a developer's desktop terminal would pass on: its bus, its display,
    // its Qt and XDG settings.
    QStringList names = SessionEnvironment().keys();
    names.removeIf([](const QString &name) { // the sanitizer run's own settings
        return name == QLatin1String("ASAN_OPTIONS") || name == QLatin1String("LSAN_OPTIONS")
               || name == QLatin1String("UBSAN_OPTIONS");
    });
    names.sort();
    QCOMPARE(names.join(QLatin1Char(' ')), QStringLiteral("DISPLAY HOME LANG PATH XDG_RUNTIME_DIR"));
    QVERIFY(QDir::homePath() != QDir(QStringLiteral("/root")).absolutePath());
}

namespace {

// The end of a text file, for a failure message.
QString lastLines(const QString &path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("(%1 cannot be read)").arg(path);
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    return lines.mid(qMax(0, lines.size() - count)).join(QLatin1Char('\n'));
}

} // namespace

void TestDesktop::touchesNothingButTheDisplay_data()
{
    QTest::addColumn<bool>("sessionBus");

    QTest::newRow("no session bus") << false;
    // Qt's accessibility bridge looks for a screen reader there.
    QTest::newRow("a session bus") << true;
}

void TestDesktop::touchesNothingButTheDisplay()
{
    QFETCH(bool, sessionBus);

    const QString home = QDir::homePath();
    // A user's own file, never handed over; three that are, one each way,
    // each with its own mask.
    const auto write = [&home](const char *name, const QByteArray &text) {
        QFile file(home + u'/' + QLatin1String(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            qFatal("could not write %s", qPrintable(file.fileName()));
        return file.fileName();
    };
    write("notes.txt", "a user's own file\n");
    const QString named = write("named.cfg", "set g_forcePowerDisable 64\n");
    const QString pasted = write("pasted.cfg", "set g_forcePowerDisable 8256\n");
    const QString dropped = write("dropped.cfg", "set g_forcePowerDisable 1\n");
    const QString log = home + QStringLiteral("/.velkaris-strace.log");
    QProcess bus;
    QString busSocket;
    QStringList wrapper;
    if (sessionBus) {
        busSocket = QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(QStringLiteral("velkaris-test-bus"));
        const QString address = QStringLiteral("unix:path=") + busSocket;
        bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address=1"), QStringLiteral("--address=") + address});
        QVERIFY(bus.waitForReadyRead(10000)); // it prints its address once it listens
        wrapper << QStringLiteral("env") << QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + address;
    }
    {
        Velkaris velkaris(wrapper + QStringList{QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-e"),
                                                QStringLiteral("trace=%file,%network"), QStringLiteral("-o"), log,
                                                QStringLiteral(VELKARIS_BINARY), named},
                          {}, 96, false);
        QVERIFY(velkaris.isOpen());
        QTRY_COMPARE(copiedCommand(velkaris), command(QStringLiteral("64")));
        offerFiles({QUrl::fromLocalFile(pasted)});
        QTRY_COMPARE(offeredFiles(), QString::fromLatin1(QUrl::fromLocalFile(pasted).toEncoded()));
        velkaris.keys(QStringLiteral("Tab ctrl+v")); // from the command field to a power
        QTRY_COMPARE(copiedCommand(velkaris), command(QStringLiteral("8256")));
        DragSource source;
        source.dragOnto(velkaris, TeamHealCaption, droppedFile(QUrl::fromLocalFile(dropped)));
        QTRY_COMPARE(copiedCommand(velkaris), command(QStringLiteral("1")));
        velkaris.click(AllCentre);
        velkaris.keys(QStringLiteral("alt+F4"));
        if (!velkaris.process.waitForFinished(10000))
            QFAIL(qPrintable(QStringLiteral("still running 10 s after Alt+F4; the trace ends:\n") + lastLines(log, 30)));
        QCOMPARE(velkaris.process.exitCode(), 0);
    }
    bus.terminate();
    bus.waitForFinished(3000);
    QFile trace(log);
    QVERIFY(trace.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList calls = QString::fromUtf8(trace.readAll()).split(QLatin1Char('\n'));
    QVERIFY(calls.size() > 100);
    static const QRegularExpression quotedPath(QStringLiteral("\"(/[^\"]*)\""));
    int displayConnections = 0;
    int busConnections = 0;
    QMap<QString, int> handedOpens;
    for (const QString &call : calls) {
        if (call.contains(QLatin1String("execve(")))
            continue;
        QVERIFY2(!call.contains(QLatin1String("notes.txt")), qPrintable(call));
        // A handed file is opened once, to read, without waiting on it, and
        // nothing else is done with its name.
        const QString path = quotedPath.match(call).captured(1);
        if (path == named || path == pasted || path == dropped) {
            QVERIFY2(call.contains(QLatin1String("openat(AT_FDCWD, \"") + path
                                   + QLatin1String("\", O_RDONLY|O_NOCTTY|O_NONBLOCK|O_CLOEXEC) = ")),
                     qPrintable(call));
            ++handedOpens[path];
            continue;
        }
        if (call.contains(QLatin1String("socket(")))
            QVERIFY2(call.contains(QLatin1String("AF_UNIX")), qPrintable(call));
        if (call.contains(QLatin1String("connect("))) {
            if (call.contains(QLatin1String(".X11-unix/X")))
                ++displayConnections;
            else if (sessionBus && call.contains(QLatin1Char('"') + busSocket + QLatin1Char('"')))
                ++busConnections;
            else
                QFAIL(qPrintable(call));
        }
        if (call.contains(QRegularExpression(QStringLiteral("O_WRONLY|O_RDWR|O_CREAT"))))
            QVERIFY2(call.contains(QLatin1String("\"/dev/")), qPrintable(call));
        // In the home folder only the toolkit's hidden configuration is read.
        if (path.startsWith(home + QLatin1Char('/')))
            QVERIFY2(path.mid(home.size() + 1).startsWith(QLatin1Char('.')), qPrintable(call));
    }
    QCOMPARE(handedOpens, (QMap<QString, int>{{named, 1}, {pasted, 1}, {dropped, 1}}));
    QCOMPARE(displayConnections, 1);
    if (sessionBus)
        QVERIFY(busConnections >= 1); // the bus row shows something only if Qt goes there
}

void TestDesktop::screenshotMatchesDesign_data()
{
    QTest::addColumn<int>("dpi");

    QTest::newRow("96 dpi") << 96;
    QTest::newRow("144 dpi, 1.5x") << 144;
    QTest::newRow("192 dpi, 2x") << 192;
}

void TestDesktop::screenshotMatchesDesign()
{
    QFETCH(int, dpi);

    Velkaris velkaris(dpi);
    QVERIFY(velkaris.isOpen());
    const qreal s = velkaris.scale;
    // Mapped is not yet painted: wait for the first tick's command on screen.
    QTRY_VERIFY(design_checks::share(velkaris.screenshot(), {160, 195, 150, 13}, s, design_checks::bright) > 0.05);
    const QImage shot = velkaris.screenshot();
    QCOMPARE(shot.size(), (QSizeF(470, 216) * s).toSize());
    const QString missing = design_checks::mismatch(shot, s);
    if (!missing.isEmpty())
        shot.save(QStringLiteral("screenshot-%1dpi.png").arg(dpi));
    QVERIFY2(missing.isEmpty(), qPrintable(missing + QStringLiteral(" (saved screenshot-%1dpi.png)").arg(dpi)));
}

namespace {

using x11::offerClipboard;

// Text offered to another program, noting when that program fetches it.
class ServedText : public QMimeData
{
public:
    ServedText(const QString &text, bool &served) : served(served) { setText(text); }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        served = true;
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    bool &served;
};

const char *const ServerConfig = "seta sv_hostname \"duel\"\n"
                                 "set g_forcePowerDisable \"163837\"\n"
                                 "seta g_forcePowerDisable 8256 // Grip and Drain\n";

// server.cfg, holding ServerConfig, in `folder`: its path, or nothing where it could not be written.
QString WriteServerConfig(const QTemporaryDir &folder)
{
    QFile config(folder.filePath(QStringLiteral("server.cfg")));
    if (!config.open(QIODevice::WriteOnly) || config.write(ServerConfig) < 0)
        return {};
    return config.fileName();
}

} // namespace

void TestDesktop::keysOnTheWindow_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("clipboard"); // empty: left as it is
    QTest::addColumn<QString>("total");     // from Heal ticked

    QTest::newRow("Ctrl+V, the program's own command")
            << "ctrl+v" << "set g_forcePowerDisable \"8256\"" << "8256";
    QTest::newRow("Shift+Insert, a server configuration") << "shift+Insert" << ServerConfig << "8256";
    QTest::newRow("Ctrl+V, a plain number") << "ctrl+v" << "131072" << "131072";
    QTest::newRow("Ctrl+V, hex is refused") << "ctrl+v" << "0x40" << "1";
    QTest::newRow("Alt+A") << "alt+a" << "" << "262143";
    QTest::newRow("Alt+R") << "alt+r" << "" << "0";
    QTest::newRow("Alt+A, then Alt+R") << "alt+a alt+r" << "" << "0";
    QTest::newRow("Alt+R, then Alt+A") << "alt+r alt+a" << "" << "262143";
    QTest::newRow("Alt+R, then Ctrl+V: pasted after the reset") << "alt+r ctrl+v" << "8256" << "8256";
}

void TestDesktop::keysOnTheWindow()
{
    QFETCH(QString, keys);
    QFETCH(QString, clipboard);
    QFETCH(QString, total);

    Velkaris velkaris;
    QVERIFY(velkaris.isOpen());
    velkaris.click(HealBox); // the focus stays on Heal
    if (!clipboard.isEmpty()) {
        offerClipboard(clipboard);
        QTRY_COMPARE(Velkaris::selection(QStringLiteral("clipboard")), clipboard.trimmed());
    }
    velkaris.keys(keys); // 30 ms apart: each runs before the next arrives
    copyCommand(velkaris);
    QTRY_COMPARE(Velkaris::selection(QStringLiteral("clipboard")), command(total));
}

void TestDesktop::dropMask_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("total");

    QTest::newRow("the program's own command, dropped on Team heal")
            << "set g_forcePowerDisable \"8256\"" << "8256";
    QTest::newRow("hex, dropped on Team heal, is refused with a note") << "0x40" << "0";
}

void TestDesktop::dropMask()
{
    QFETCH(QString, text);
    QFETCH(QString, total);

    Velkaris velkaris;
    QVERIFY(velkaris.isOpen());
    bool served = false;
    const int windows = velkaris.visibleWindows();
    DragSource source;
    const Qt::DropAction done = source.dragOnto(velkaris, TeamHealCaption, new ServedText(text, served));
    QTRY_VERIFY(served);
    // A mask is taken as a copy. A refusal does not reach this source: Qt on
    // X11 returns the answer to the drag's last move, which goes by the
    // text's formats alone; the note says it instead.
    if (total == QLatin1String("0"))
        QTRY_COMPARE(velkaris.visibleWindows(), windows + 1);
    else
        QCOMPARE(done, Qt::CopyAction);
    // Velkaris may still be busy with the drag's end when the source's is over.
    QTRY_COMPARE(copiedCommand(velkaris), command(total));
}

void TestDesktop::refusedPasteShowsANote()
{
    Velkaris velkaris;
    QVERIFY(velkaris.isOpen());
    velkaris.click(HealBox);
    offerClipboard(QStringLiteral("0x40"));
    QTRY_COMPARE(Velkaris::selection(QStringLiteral("clipboard")), QStringLiteral("0x40"));
    const auto noteShare = [&velkaris] {
        return design_checks::share(velkaris.onScreen(), design_checks::WindowMiddle, velkaris.scale,
                                    design_checks::toolTipColour);
    };
    QVERIFY2(noteShare() < 0.01, qPrintable(QString::number(noteShare())));
    const int windows = velkaris.visibleWindows();

    velkaris.keys(QStringLiteral("ctrl+v"));
    QTRY_COMPARE(velkaris.visibleWindows(), windows + 1);
    QTRY_VERIFY(noteShare() > 0.6);
    qInfo("the note covers %.0f %% of the window's middle", noteShare() * 100);
    velkaris.keys(QStringLiteral("Escape"));
    QTRY_COMPARE(velkaris.visibleWindows(), windows);
    QTRY_VERIFY(noteShare() < 0.01);
    copyCommand(velkaris);
    QTRY_COMPARE(Velkaris::selection(QStringLiteral("clipboard")), command(QStringLiteral("1")));
}

namespace {

// A Qt text editor on the same desktop, holding `text` all selected.
struct TextEditor : x11::Program
{
    explicit TextEditor(const QString &text) : x11::Program(1)
    {
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.setProcessEnvironment(SessionEnvironment());
        process.start(QStringLiteral(TEXT_EDITOR_BINARY), {text});
        findWindow(QStringLiteral("Text editor"), true);
        // Clear of Velkaris, which the window manager puts near the middle.
        xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), window, QStringLiteral("40"),
                 QStringLiteral("1000")});
    }
    // What the editor holds once the drag is over.
    QString text()
    {
        process.closeWriteChannel();
        process.waitForFinished(5000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }
};

} // namespace

void TestDesktop::dragOutOfAnEditor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPointF>("over");    // where the drag lingers on Velkaris
    QTest::addColumn<bool>("letGoThere"); // else it goes on and is let go on the bare desktop
    QTest::addColumn<QString>("total");
    QTest::addColumn<bool>("note"); // a note says why, once let go

    const QString grip = QStringLiteral("set g_forcePowerDisable \"8256\"");
    const QString hex = QStringLiteral("0x40");
    QTest::newRow("a mask onto Team heal: ticked") << grip << TeamHealCaption << true << "8256" << false;
    QTest::newRow("hex onto Team heal: refused with a note at the drop")
            << hex << TeamHealCaption << true << "0" << true;
    QTest::newRow("a mask onto the banner: ticked") << grip << Banner << true << "8256" << false;
    QTest::newRow("a mask onto the command field: ticked") << grip << CommandField << true << "8256" << false;
    // Only a drop is read: a drag that passes by is no refusal.
    QTest::newRow("hex across Team heal, let go on the desktop: no note, nothing ticked")
            << hex << TeamHealCaption << false << "0" << false;
}

void TestDesktop::dragOutOfAnEditor()
{
    QFETCH(QString, text);
    QFETCH(QPointF, over);
    QFETCH(bool, letGoThere);
    QFETCH(QString, total);
    QFETCH(bool, note);

    Velkaris velkaris;
    QVERIFY(velkaris.isOpen());
    TextEditor editor(text);
    QVERIFY(editor.isOpen());
    const int windows = velkaris.visibleWindows();
    // Press on the selected text, pull it out of the editor, linger over Velkaris.
    editor.moveTo({30, 12});
    editor.xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (const QPointF step : {QPointF(45, 14), QPointF(60, 18), QPointF(90, 30)}) {
        editor.moveTo(step);
        QTest::qWait(50);
    }
    velkaris.moveTo(over - QPointF(20, 0));
    QTest::qWait(300);
    velkaris.moveTo(over);
    QTest::qWait(300);
    // Taken or not by its formats alone: nothing is read, so nothing is said, before a drop.
    QCOMPARE(velkaris.visibleWindows(), windows);
    if (!letGoThere) {
        // The screen's top right corner, far from both windows: the root window, where nothing takes a drop.
        velkaris.xdotool({QStringLiteral("mousemove"), QStringLiteral("1500"), QStringLiteral("100")});
        QTest::qWait(300);
    }
    velkaris.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    QTest::qWait(300);
    QCOMPARE(editor.text(), text); // a copy, never a move: the editor keeps what was dragged
    if (note)
        QTRY_COMPARE(velkaris.visibleWindows(), windows + 1);
    else
        QCOMPARE(velkaris.visibleWindows(), windows);
    copyCommand(velkaris);
    QTRY_COMPARE(Velkaris::selection(QStringLiteral("clipboard")), command(total));
}

namespace {

// A key with `keysym` on a keycode nothing uses, as on a keyboard that has
// that key; taken away again at the end.
class ExtraKey
{
public:
    explicit ExtraKey(const QString &keysym)
    {
        static const QRegularExpression spare(QStringLiteral("^keycode +(\\d+) =$"));
        const QStringList map = tool(QStringLiteral("xmodmap"), {QStringLiteral("-pke")}).split(QLatin1Char('\n'));
        for (auto line = map.crbegin(); line != map.crend() && keycode.isEmpty(); ++line)
            keycode = spare.match(line->trimmed()).captured(1);
        if (!keycode.isEmpty())
            xmodmap(QStringLiteral("keycode %1 = %2").arg(keycode, keysym));
    }
    ~ExtraKey()
    {
        if (!keycode.isEmpty())
            xmodmap(QStringLiteral("keycode %1 =").arg(keycode));
    }
    // What the keyboard's map now says of the keycode taken.
    QString mapping() const
    {
        const QStringList map = tool(QStringLiteral("xmodmap"), {QStringLiteral("-pke")}).split(QLatin1Char('\n'));
        for (const QString &line : map) {
            if (line.section(QLatin1Char('='), 0, 0).simplified() == QStringLiteral("keycode ") + keycode)
                return line.section(QLatin1Char('='), 1).simplified();
        }
        return {};
    }

private:
    static void xmodmap(const QString &expression)
    {
        tool(QStringLiteral("xmodmap"), {QStringLiteral("-e"), expression});
    }
    QString keycode;
};

} // namespace

void TestDesktop::pasteKeyAfterARefusal()
{
    // The Paste key of some keyboards, F18, with no modifier. Mapped before
    // the program starts, which reads the keyboard's map then: xdotool finds
    // the key and presses it as it is, where it would otherwise map it to a
    // spare keycode just for the press, racing Qt's reload of the map.
    const ExtraKey paste(QStringLiteral("F18"));
    QVERIFY2(paste.mapping().startsWith(QLatin1String("F18")), qPrintable(paste.mapping()));
    Velkaris velkaris;
    QVERIFY(velkaris.isOpen());
    velkaris.click(HealBox);
    const int windows = velkaris.visibleWindows();
    offerClipboard(QStringLiteral("0x40"));
    QTRY_COMPARE(Velkaris::selection(QStringLiteral("clipboard")), QStringLiteral("0x40"));
    velkaris.keys(QStringLiteral("ctrl+v"));
    QTRY_COMPARE(velkaris.visibleWindows(), windows + 1);
    offerClipboard(QStringLiteral("8256"));
    QTRY_COMPARE(Velkaris::selection(QStringLiteral("clipboard")), QStringLiteral("8256"));
    velkaris.keys(QStringLiteral("F18"));
    QTRY_COMPARE(velkaris.visibleWindows(), windows);
    QTRY_COMPARE(copiedCommand(velkaris), command(QStringLiteral("8256")));
}

void TestDesktop::noteLeavesWithItsWindow_data()
{
    QTest::addColumn<QString>("action"); // xdotool's
    QTest::addColumn<int>("left");       // the program's windows on screen afterwards, against before the note
    QTest::newRow("moved") << "windowmove" << 0;
    QTest::newRow("minimised") << "windowminimize" << -1;
}

void TestDesktop::noteLeavesWithItsWindow()
{
    QFETCH(QString, action);
    QFETCH(int, left);

    Velkaris velkaris;
    QVERIFY(velkaris.isOpen());
    velkaris.click(HealBox);
    offerClipboard(QStringLiteral("0x40"));
    QTRY_COMPARE(Velkaris::selection(QStringLiteral("clipboard")), QStringLiteral("0x40"));
    const int windows = velkaris.visibleWindows();
    velkaris.keys(QStringLiteral("ctrl+v"));
    QTRY_COMPARE(velkaris.visibleWindows(), windows + 1);
    QStringList arguments{action, velkaris.window};
    if (action == QLatin1String("windowmove"))
        arguments << QStringLiteral("300") << QStringLiteral("250");
    velkaris.xdotool(arguments);
    QTRY_COMPARE(velkaris.visibleWindows(), windows + left);
}

void TestDesktop::fileNamedAtStart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("note");     // a note over the window says the file could not be read
    QTest::addColumn<QString>("total"); // ticked once the file has been read, or not
    QTest::newRow("a server configuration: its mask ticked, no note") << "server.cfg" << false << "8256";
    QTest::newRow("a file that is not there: the window opens all the same, a note says so, nothing ticked")
            << "missing.cfg" << true << "0";
}

void TestDesktop::fileNamedAtStart()
{
    QFETCH(QString, name);
    QFETCH(bool, note);
    QFETCH(QString, total);

    QTemporaryDir folder;
    const QString config = WriteServerConfig(folder);
    QVERIFY(!config.isEmpty());
    Velkaris velkaris({QStringLiteral(VELKARIS_BINARY), folder.filePath(name)}, {});
    QVERIFY(velkaris.isOpen());
    // The file is read at the latest a second after the window shows; a note
    // then stays six seconds, until a click (the copy below) sends it away.
    if (note) {
        QTRY_COMPARE(velkaris.visibleWindows(), 2); // the window and its note
        QTRY_VERIFY(design_checks::share(velkaris.onScreen(), design_checks::WindowMiddle, velkaris.scale,
                                         design_checks::toolTipColour)
                    > 0.6);
    } else {
        QTest::qWait(1500); // past the latest moment the file is read
        QCOMPARE(velkaris.visibleWindows(), 1);
    }
    QTRY_COMPARE(copiedCommand(velkaris), command(total));
    QCOMPARE(velkaris.process.state(), QProcess::Running); // after all that, still
}

void TestDesktop::handedNamesReadNothing_data()
{
    QTest::addColumn<QString>("way");  // "named at start", "pasted" (a URL list) or "dropped"
    QTest::addColumn<QString>("name"); // DIR the test's folder, without its leading slash

    // A name is text: shown as markup, it would load the picture it names,
    // here a pipe, on which the window would wait for good. A name with a
    // slash is a path of folders, so a handed file's name spells them %2F.
    QTest::newRow("named at start, a picture that is a pipe") << "named at start" << "/DIR/nope/<img src=/DIR/pipe>";
    QTest::newRow("pasted, a picture that is a pipe") << "pasted" << "/DIR/nope/<img src=%2FDIR%2Fpipe>";
    QTest::newRow("dropped, a picture that is a pipe") << "dropped" << "/DIR/nope/<img src=%2FDIR%2Fpipe>";
    // Qt turns file://HOST/PATH into //HOST/PATH, which Windows fetches from
    // HOST; on Linux, //DIR is the test's folder.
    QTest::newRow("pasted, a file on another computer") << "pasted" << "file://DIR/server.cfg";
    QTest::newRow("dropped, a file on another computer") << "dropped" << "file://DIR/server.cfg";
}

// What a name handed over holds, or what it names on another computer, is
// never opened: a note says why nothing is read, the window goes on working,
// nothing is ticked.
void TestDesktop::handedNamesReadNothing()
{
    QFETCH(QString, way);
    QFETCH(QString, name);

    QTemporaryDir folder;
    const QString config = WriteServerConfig(folder);
    QVERIFY(!config.isEmpty());
    const QByteArray pipe = QFile::encodeName(folder.filePath(QStringLiteral("pipe")));
    QCOMPARE(mkfifo(pipe.constData(), 0600), 0);
    const QString dir = folder.path().mid(1);
    const bool url = name.startsWith(QLatin1String("file:"));
    QString handed = name;
    if (url) {
        handed.replace(QLatin1String("DIR"), dir);
    } else {
        const qsizetype img = handed.indexOf(QLatin1String("<img"));
        const QString inside = way == QLatin1String("named at start") ? dir : QString(dir).replace(u'/', QLatin1String("%2F"));
        handed = handed.left(img).replace(QLatin1String("DIR"), dir) + handed.mid(img).replace(QLatin1String("DIR"), inside);
    }

    QStringList commandLine{QStringLiteral(VELKARIS_BINARY)};
    if (way == QLatin1String("named at start"))
        commandLine << handed;
    Velkaris velkaris(commandLine, {});
    QVERIFY(velkaris.isOpen());
    const int windows = way == QLatin1String("named at start") ? 1 : velkaris.visibleWindows();
    const QUrl handedUrl = url ? QUrl(handed) : QUrl::fromLocalFile(handed);
    DragSource source;
    if (way == QLatin1String("pasted")) {
        offerFiles({handedUrl});
        QTRY_COMPARE(offeredFiles(), QString::fromLatin1(handedUrl.toEncoded()));
        velkaris.keys(QStringLiteral("ctrl+v"));
    } else if (way == QLatin1String("dropped")) {
        source.dragOnto(velkaris, TeamHealCaption, droppedFile(handedUrl));
    }
    QElapsedTimer clock;
    clock.start();
    bool opened = false;
    // A note says why: the window and its note. The pipe is looked at
    // meanwhile and for a while after, as a reader may come late.
    while ((velkaris.visibleWindows() != windows + 1 || clock.elapsed() < 1500) && clock.elapsed() < 10000 && !opened) {
        opened = pipeOpenedByAReader(pipe);
        QTest::qWait(50);
    }
    QVERIFY2(!opened, "the program opened the pipe that the name holds");
    QCOMPARE(velkaris.visibleWindows(), windows + 1);
    // Still answering, with nothing ticked: not the file's 8256.
    QTRY_COMPARE(copiedCommand(velkaris), command(QStringLiteral("0")));
    QVERIFY(!pipeOpenedByAReader(pipe));
}

namespace {

// The requests for the clipboard's data, its list of formats included, that
// reach this program as the clipboard's owner, answered or not.
class SelectionRequests : public QAbstractNativeEventFilter
{
public:
    SelectionRequests() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~SelectionRequests() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        // X11's SelectionRequest event, code 30, in the first byte of its 32
        // as xcb hands them on; the top bit marks an event sent by a client.
        if (type == "xcb_generic_event_t" && (static_cast<const quint8 *>(message)[0] & 0x7f) == 30)
            ++count;
        return false;
    }
    int count = 0;
};

} // namespace

void TestDesktop::pasteAsksOnce_data()
{
    QTest::addColumn<QString>("offered"); // "text", "UTF-16 bytes" or "a file"
    QTest::addColumn<bool>("answers");
    QTest::addColumn<int>("requests"); // the owner's formats, then what is read
    QTest::addColumn<QString>("total");

    QTest::newRow("text") << "text" << true << 2 << "8256";
    // Big-endian: Qt on X11 drops a last NUL from text, the high half of a
    // little-endian character.
    QTest::newRow("UTF-16 bytes without a mark, as some programs offer text")
            << "UTF-16 bytes" << true << 2 << "8256";
    QTest::newRow("a file, and its path as text, as a file manager offers it") << "a file" << true << 2 << "8256";
    // Asked for its formats, it never says: nothing more is asked.
    QTest::newRow("text, from an owner that stops answering") << "text" << false << 1 << "0";
}

// This test program owns the clipboard, as an editor or a file manager the
// user copied from would, and counts what Velkaris asks of it for a Ctrl+V.
void TestDesktop::pasteAsksOnce()
{
    QFETCH(QString, offered);
    QFETCH(bool, answers);
    QFETCH(int, requests);
    QFETCH(QString, total);

    QTemporaryDir folder;
    const QString config = WriteServerConfig(folder);
    QVERIFY(!config.isEmpty());
    Velkaris velkaris;
    QVERIFY(velkaris.isOpen());
    const int windows = velkaris.visibleWindows();
    auto *data = new QMimeData;
    if (offered == QLatin1String("UTF-16 bytes")) {
        data->setData(QStringLiteral("text/plain"), QByteArray("\0" "8\0" "2\0" "5\0" "6", 8));
    } else if (offered == QLatin1String("a file")) {
        data->setUrls({QUrl::fromLocalFile(config)});
        data->setText(config);
    } else {
        data->setText(QStringLiteral("8256"));
    }
    // The X server takes a new owner only with a time later than the last
    // owner's: this program's is that of its last event, which a click makes new.
    QWindow clicked;
    clicked.setGeometry(1300, 900, 50, 50);
    clicked.show();
    QVERIFY(QTest::qWaitForWindowExposed(&clicked));
    tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("1325"), QStringLiteral("925"),
                                     QStringLiteral("click"), QStringLiteral("1")});
    QTest::qWait(200);
    QGuiApplication::clipboard()->setMimeData(data);
    QVERIFY(QGuiApplication::clipboard()->ownsClipboard());
    clicked.hide();
    velkaris.xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), velkaris.window});
    SelectionRequests asked;
    velkaris.keys(QStringLiteral("ctrl+v"));
    if (!answers) {
        // Not a single event handled, as by a program that hangs; Qt's
        // clipboard waits five seconds for each answer.
        QThread::sleep(9);
        QTest::qWait(300); // the requests that came meanwhile, seen now
        QCOMPARE(asked.count, requests);
        QCOMPARE(velkaris.visibleWindows(), windows + 1); // the note says the clipboard held no mask
    } else {
        QTRY_VERIFY(asked.count >= requests);
        QTest::qWait(500); // any more would come now
        QCOMPARE(asked.count, requests);
        QCOMPARE(velkaris.visibleWindows(), windows);
    }
    QTRY_COMPARE(copiedCommand(velkaris), command(total));
}

namespace {

// The most memory the process has held at once, in KiB.
qint64 peakKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace

void TestDesktop::hugePasteHeldOnce_data()
{
    QTest::addColumn<QString>("target"); // the format xclip offers the text as

    QTest::newRow("200 MB of text as text/plain;charset=utf-8, as GTK programs and browsers offer it")
            << "text/plain;charset=utf-8";
    QTest::newRow("200 MB of text as UTF8_STRING alone, as xclip and Qt programs offer it") << "UTF8_STRING";
}

// Text far past what is read is refused; meanwhile the program holds it once
// at most, as the owner sent it.
void TestDesktop::hugePasteHeldOnce()
{
    QFETCH(QString, target);
#if defined(__SANITIZE_ADDRESS__)
    // Built with the tests: its quarantine keeps freed memory, its shadow adds to it.
    QSKIP("the program's peak memory means nothing under AddressSanitizer");
#endif

    constexpr qint64 Size = 200 * 1000 * 1000;
    QTemporaryDir folder;
    QFile huge(folder.filePath(QStringLiteral("huge.txt")));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    const QByteArray block(1000 * 1000, '7');
    for (qint64 written = 0; written < Size; written += block.size())
        QCOMPARE(huge.write(block), block.size());
    huge.close();
    Velkaris velkaris;
    QVERIFY(velkaris.isOpen());
    const int windows = velkaris.visibleWindows();
    tool(QStringLiteral("xclip"), {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                   QStringLiteral("-t"), target, huge.fileName()}, {}, 60000);
    QVERIFY(huge.remove()); // xclip holds it now
    const qint64 before = peakKiB(velkaris.process.processId());
    QElapsedTimer clock;
    clock.start();
    velkaris.keys(QStringLiteral("ctrl+v"));
    QTRY_COMPARE_WITH_TIMEOUT(velkaris.visibleWindows(), windows + 1, 30000); // the note: more than 4 MB
    const qint64 grown = peakKiB(velkaris.process.processId()) - before;
    qInfo("refused after %lld ms; the peak grew by %lld MB", clock.elapsed(), grown / 1024);
    if (target == QLatin1String("UTF8_STRING"))
        QEXPECT_FAIL("", "Qt's X11 clipboard hands UTF8_STRING text over only as a QString, converted back to bytes:"
                         " the bytes, twice their size as a QString, then the bytes again", Continue);
    // One copy, 195 MiB, and some room; a second copy would pass 380 MiB.
    QVERIFY2(grown < 260 * 1024, qPrintable(QStringLiteral("%1 MB").arg(grown / 1024)));
    QTRY_COMPARE(copiedCommand(velkaris), command(QStringLiteral("0")));
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    TestDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop.moc"
