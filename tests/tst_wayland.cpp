// The real program on Wayland, inside tests/wayland_session: sway tells what
// the desktop sees (swaymsg), takes keys (wtype), the clipboard (wl-clipboard)
// and screenshots (grim); weston, which leaves frames to the client, shows
// Qt's own frame; a private Xvfb beside sway shows which display Qt picks, and
// goes away, like weston, under the running program.
#include "design_checks.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>

namespace {

const QString AppId = QStringLiteral("org.velkaris.velkaris");

QString command(const QString &total)
{
    return QStringLiteral("set g_forcePowerDisable \"%1\"").arg(total);
}

// Runs a tool to its end and gives back what it printed.
QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(QLatin1Char(' '))),
                 process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}

QString swaymsg(const QStringList &arguments)
{
    return QString::fromUtf8(run(QStringLiteral("swaymsg"), arguments));
}

// A "key script" in xdotool's words, for one wtype call: "space", "Tab*14",
// "ctrl+a", "pause" (300 ms of timer ticks), 'text' typed as it stands.
QStringList wtypeArguments(const QString &script)
{
    QStringList arguments{QStringLiteral("-s"), QStringLiteral("150"), QStringLiteral("-d"), QStringLiteral("20")};
    for (const QString &token : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (token == QLatin1String("pause")) {
            arguments << QStringLiteral("-s") << QStringLiteral("300");
        } else if (token.startsWith(QLatin1Char('\''))) {
            arguments << token.mid(1, token.size() - 2);
        } else {
            const int times = token.contains(QLatin1Char('*')) ? token.section(QLatin1Char('*'), 1).toInt() : 1;
            QStringList chord = token.section(QLatin1Char('*'), 0, 0).split(QLatin1Char('+'));
            const QString key = chord.takeLast();
            for (int i = 0; i < times; ++i) {
                for (const QString &modifier : std::as_const(chord))
                    arguments << QStringLiteral("-M") << modifier;
                arguments << QStringLiteral("-k") << key;
                for (const QString &modifier : std::as_const(chord))
                    arguments << QStringLiteral("-m") << modifier;
            }
        }
    }
    return arguments;
}

// The program's toplevel as sway's tree shows it.
struct Toplevel
{
    QString appId;
    QString title;
    QString type;   // "floating_con" when it floats
    QRect area;     // its surface on the output, in logical pixels
    bool focused = false;
};

std::optional<Toplevel> findToplevel(qint64 pid, const QJsonObject &node)
{
    if (pid <= 0) // a process that has ended; sway's own nodes have no pid either
        return std::nullopt;
    if (node.value(QLatin1String("pid")).toInteger() == pid) {
        const QJsonObject rect = node.value(QLatin1String("rect")).toObject();
        const QJsonObject window = node.value(QLatin1String("window_rect")).toObject();
        const QJsonObject geometry = node.value(QLatin1String("geometry")).toObject();
        return Toplevel{node.value(QLatin1String("app_id")).toString(),
                        node.value(QLatin1String("name")).toString(),
                        node.value(QLatin1String("type")).toString(),
                        QRect(rect.value(QLatin1String("x")).toInt() + window.value(QLatin1String("x")).toInt(),
                              rect.value(QLatin1String("y")).toInt() + window.value(QLatin1String("y")).toInt(),
                              geometry.value(QLatin1String("width")).toInt(),
                              geometry.value(QLatin1String("height")).toInt()),
                        node.value(QLatin1String("focused")).toBool()};
    }
    for (const char *children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray()) {
            if (auto found = findToplevel(pid, child.toObject()))
                return found;
        }
    }
    return std::nullopt;
}

// One run of velkaris on the sway session, its output at a given scale.
class Velkaris
{
public:
    explicit Velkaris(qreal scale = 1) : scale(scale)
    {
        // Every run sets the scale, so a failed row never leaves its own behind.
        swaymsg({QStringLiteral("output"), QStringLiteral("*"), QStringLiteral("scale"), QString::number(scale)});
        run(QStringLiteral("wl-copy"), {QStringLiteral("--clear")});
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setWorkingDirectory(QDir::homePath());
        process.start(QStringLiteral(VELKARIS_BINARY), QStringList());
        process.waitForStarted();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000 && process.state() == QProcess::Running) {
            const auto found = toplevel();
            if (found && !found->area.isEmpty()) {
                swaymsg({QStringLiteral("[pid=%1]").arg(process.processId()), QStringLiteral("focus")});
                open = true;
                break;
            }
            QTest::qWait(50);
        }
    }
    ~Velkaris()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }

    std::optional<Toplevel> toplevel() const
    {
        const QByteArray tree = run(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
        return findToplevel(process.processId(), QJsonDocument::fromJson(tree).object());
    }
    QString criteria() const { return QStringLiteral("[pid=%1]").arg(process.processId()); }
    void keys(const QString &script) const { run(QStringLiteral("wtype"), wtypeArguments(script)); }
    static QString clipboard()
    {
        return QString::fromUtf8(run(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")}));
    }
    QImage screenshot() const
    {
        const QRect area = toplevel().value_or(Toplevel{}).area;
        const QString region = QStringLiteral("%1,%2 %3x%4").arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
        return QImage::fromData(run(QStringLiteral("grim"), {QStringLiteral("-s"), QString::number(scale),
                                                              QStringLiteral("-g"), region, QStringLiteral("-")}))
                .convertToFormat(QImage::Format_RGB32);
    }

    QProcess process;
    const qreal scale;
    bool open = false;
};

// Ctrl+A on the command field, a few hundred timer ticks, Ctrl+C.
const QString CopyCommand = QStringLiteral("ctrl+a pause ctrl+c");

// From Heal, where the window starts, to the command field.
const QString ToField = QStringLiteral("Tab*15");

} // namespace

class TestWayland : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void desktopSeesFixedWindow_data();
    void desktopSeesFixedWindow();
    void keyboardPaths_data();
    void keyboardPaths();
    void screenshotMatchesDesign_data();
    void screenshotMatchesDesign();
    void closingEndsProgram();
    void noGlDriverAndNothingSaid_data();
    void noGlDriverAndNothingSaid();
    void clientSideFrame_data();
    void clientSideFrame();
    void serverGoesAway_data();
    void serverGoesAway();
    void platformIsQtsChoice_data();
    void platformIsQtsChoice();
    void refusedPasteShowsANote();
};

void TestWayland::desktopSeesFixedWindow_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::newRow("scale 1") << 1.0;
    QTest::newRow("scale 1.5") << 1.5;
    QTest::newRow("scale 2") << 2.0;
}

void TestWayland::desktopSeesFixedWindow()
{
    QFETCH(qreal, scale);

    Velkaris velkaris(scale);
    QVERIFY(velkaris.open);
    auto toplevel = velkaris.toplevel();
    QVERIFY(toplevel);
    QCOMPARE(toplevel->appId, AppId);
    QCOMPARE(toplevel->title, QStringLiteral("Velkaris"));
    QCOMPARE(toplevel->type, QStringLiteral("floating_con")); // minimum = maximum: a dialog-like float
    QCOMPARE(toplevel->area.size(), QSize(470, 216));

    // sway grows the container as asked; the window keeps its size inside it.
    swaymsg({velkaris.criteria(), QStringLiteral("resize"), QStringLiteral("set"), QStringLiteral("800"),
             QStringLiteral("600")});
    QTest::qWait(300); // nothing to wait for: the window answers the compositor's configure, or not
    toplevel = velkaris.toplevel();
    QVERIFY(toplevel);
    QCOMPARE(toplevel->area.size(), QSize(470, 216));
}

void TestWayland::keyboardPaths_data()
{
    QTest::addColumn<QString>("clipboard"); // put on the clipboard first; empty: nothing
    QTest::addColumn<QString>("keys");      // a key script, see wtypeArguments()
    QTest::addColumn<QString>("copied");

    QTest::newRow("Space ticks Heal, the focused box")
            << "" << "space " + ToField + " " + CopyCommand << command("1");
    QTest::newRow("Space twice unticks Heal, Tab and Space tick Jump")
            << "" << "space space Tab space Tab*14 " + CopyCommand << command("2");
    QTest::newRow("Space, Tab, Space: Heal and Jump")
            << "" << "space Tab space Tab*14 " + CopyCommand << command("3");
    QTest::newRow("Shift+Tab wraps back to Pull, and on back to the field")
            << "" << "shift+Tab space shift+Tab*5 " + CopyCommand << command("16");
    QTest::newRow("text typed into the field is restored")
            << "" << "space " + ToField + " End BackSpace BackSpace '99' " + CopyCommand << command("1");
    QTest::newRow("text pasted into the field is restored")
            << "42 and more" << "space " + ToField + " ctrl+a ctrl+v " + CopyCommand << command("1");
    QTest::newRow("Ctrl+V on the window ticks a pasted console line's powers")
            << "set g_forcePowerDisable \"8256\"" << "ctrl+v " + ToField + " " + CopyCommand << command("8256");
    QTest::newRow("Shift+Insert on the window: a configuration's last setting")
            << "seta g_forcePowerDisable 5\nseta g_forcePowerDisable 24\nseta g_gametype 3"
            << "shift+Insert " + ToField + " " + CopyCommand << command("24");
    QTest::newRow("text with no mask in it changes nothing")
            << "0x10" << "space ctrl+v " + ToField + " " + CopyCommand << command("1");
    QTest::newRow("Alt+A runs ALL") << "" << "alt+a pause " + ToField + " " + CopyCommand << command("262143");
    QTest::newRow("Alt+R runs Reset after ALL")
            << "" << "space alt+a pause alt+r pause " + ToField + " " + CopyCommand << command("0");
}

void TestWayland::keyboardPaths()
{
    QFETCH(QString, clipboard);
    QFETCH(QString, keys);
    QFETCH(QString, copied);

    Velkaris velkaris;
    QVERIFY(velkaris.open);
    QTRY_VERIFY(velkaris.toplevel().value_or(Toplevel{}).focused);
    if (!clipboard.isEmpty()) {
        run(QStringLiteral("wl-copy"), {clipboard});
        QTRY_COMPARE(Velkaris::clipboard(), clipboard);
    }
    velkaris.keys(keys);
    QTRY_COMPARE(Velkaris::clipboard(), copied);
}

void TestWayland::refusedPasteShowsANote()
{
    Velkaris velkaris;
    QVERIFY(velkaris.open);
    QTRY_VERIFY(velkaris.toplevel().value_or(Toplevel{}).focused);
    run(QStringLiteral("wl-copy"), {QStringLiteral("0x40")});
    QTRY_COMPARE(Velkaris::clipboard(), QStringLiteral("0x40"));
    const auto noteShare = [&velkaris] {
        return design_checks::share(velkaris.screenshot(), design_checks::WindowMiddle, velkaris.scale,
                                    design_checks::toolTipColour);
    };
    QTRY_VERIFY(noteShare() < 0.01);

    velkaris.keys(QStringLiteral("ctrl+v"));
    QTRY_VERIFY(noteShare() > 0.6);
    qInfo("the note covers %.0f %% of the window's middle", noteShare() * 100);
    velkaris.keys(QStringLiteral("Escape"));
    QTRY_VERIFY(noteShare() < 0.01);
    velkaris.keys(ToField + QStringLiteral(" ") + CopyCommand);
    QTRY_COMPARE(Velkaris::clipboard(), command(QStringLiteral("0")));
}

void TestWayland::screenshotMatchesDesign_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<double>("slack");

    QTest::newRow("scale 1") << 1.0 << 0.0;
    QTest::newRow("scale 2") << 2.0 << 0.0;
    // At 1.5 the buttons' one-pixel frames fall on half pixels, whether Qt draws at 2
    // and sway shrinks that (Qt 6.4, whole scales only) or Qt draws at 1.5 itself
    // through the fractional-scale protocol (Qt 6.8): both need about 0.2 here.
    QTest::newRow("scale 1.5") << 1.5 << 0.3;
}

void TestWayland::screenshotMatchesDesign()
{
    QFETCH(qreal, scale);
    QFETCH(double, slack);

    Velkaris velkaris(scale);
    QVERIFY(velkaris.open);
    QImage shot;
    QTRY_COMPARE((shot = velkaris.screenshot()).size(), (QSizeF(470, 216) * scale).toSize());
    const QString missing = design_checks::mismatch(shot, scale, slack);
    if (!missing.isEmpty())
        shot.save(QStringLiteral("wayland-%1.png").arg(scale));
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
}

void TestWayland::closingEndsProgram()
{
    Velkaris velkaris;
    QVERIFY(velkaris.open);
    velkaris.keys(QStringLiteral("space"));
    swaymsg({velkaris.criteria(), QStringLiteral("kill")}); // the compositor's close
    QVERIFY(velkaris.process.waitForFinished(3000));
    QCOMPARE(velkaris.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(velkaris.process.exitCode(), 0);
}

namespace {

// GL drivers mapped into a process; the small dispatch libraries Qt links
// (libEGL.so.1, libGLX.so.0) pick no driver by themselves and are not counted.
QStringList glDriversMapped(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no maps for %1)").arg(pid)};
    static const QRegularExpression driver(
            QStringLiteral("/(libEGL_mesa|libGLX_mesa|[^/]*_dri|libglapi|libLLVM)[^/]*\\.so[^/]*$"));
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QString path = QString::fromUtf8(line.mid(line.indexOf('/')));
        if (driver.match(path).hasMatch() && !found.contains(path))
            found << path;
    }
    return found;
}

} // namespace

void TestWayland::noGlDriverAndNothingSaid_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("glDriver");

    // Qt 6.4 loads its EGL integration at start to learn whether it may draw
    // a frame, unless told not to draw one; Qt 6.8 loads it only to draw with
    // it, so there a user's own settings load no driver either.
    // Silence is promised on the program's own path only: with the user's
    // settings Qt draws in its own ways, and Qt 6.4's frame once warned
    // "QMutex: destroying locked mutex" on closing under load.
    const bool userSettingLoadsGl = QT_VERSION < QT_VERSION_CHECK(6, 8, 0);
    QTest::newRow("sway draws the frames: shared memory only") << QStringList() << false;
    QTest::newRow("the user's own buffer integration is kept")
            << QStringList{"QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=wayland-egl"} << userSettingLoadsGl;
    QTest::newRow("the user's own frame setting is kept")
            << QStringList{"QT_WAYLAND_DISABLE_WINDOWDECORATION=0"} << userSettingLoadsGl;
}

void TestWayland::noGlDriverAndNothingSaid()
{
    QFETCH(QStringList, environment);
    QFETCH(bool, glDriver);

    QProcess program;
    QProcessEnvironment programEnvironment = QProcessEnvironment::systemEnvironment();
    for (const QString &variable : std::as_const(environment))
        programEnvironment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    program.setProcessEnvironment(programEnvironment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(VELKARIS_BINARY), QStringList());
    QVERIFY(program.waitForStarted());
    const auto shown = [&] {
        const QByteArray tree = run(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
        const auto found = findToplevel(program.processId(), QJsonDocument::fromJson(tree).object());
        return found && !found->area.isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(shown(), 10000);

    const QStringList drivers = glDriversMapped(program.processId());
    QVERIFY2(drivers.isEmpty() != glDriver, qPrintable(drivers.join(QLatin1Char(' '))));
    swaymsg({QStringLiteral("[pid=%1]").arg(program.processId()), QStringLiteral("kill")});
    QVERIFY(program.waitForFinished(3000));
    QCOMPARE(program.exitCode(), 0);
    if (environment.isEmpty())
        QCOMPARE(program.readAll(), QByteArray());
}

namespace {

// A display server of the test's own, which it may stop under the program:
// weston's headless backend (frames left to the client) or Xvfb.
class PrivateServer
{
public:
    enum Kind { Weston, Xvfb };

    explicit PrivateServer(Kind kind, int scale = 1) : kind(kind), scale(scale)
    {
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("HOME"), QDir::homePath());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
            if (qEnvironmentVariableIsSet(name))
                environment.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
        }
        server.setProcessEnvironment(environment);
        server.setWorkingDirectory(folder.path());
        if (kind == Weston)
            startWeston();
        else
            startXvfb();
    }
    ~PrivateServer()
    {
        for (QProcess *process : {&program, &server}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate(); // weston then removes its socket
                if (!process->waitForFinished(3000)) {
                    process->kill();
                    process->waitForFinished(3000);
                }
            }
        }
    }

    bool startProgram()
    {
        if (!ready) {
            qWarning("%s did not come up within 10 s", kind == Weston ? "weston" : "Xvfb");
            return false;
        }
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        program.start(QStringLiteral(VELKARIS_BINARY), QStringList());
        return program.waitForStarted();
    }
    // Weston: the whole output, where the window's frame is looked for.
    QImage screenshot()
    {
        QDir dir(folder.path());
        for (const QString &old : dir.entryList({QStringLiteral("wayland-screenshot-*.png")}))
            dir.remove(old);
        QProcess shooter;
        shooter.setProcessEnvironment(environment);
        shooter.setWorkingDirectory(folder.path());
        shooter.start(QStringLiteral("weston-screenshooter"), QStringList());
        if (!shooter.waitForFinished(10000))
            return {};
        const QStringList shots = dir.entryList({QStringLiteral("wayland-screenshot-*.png")});
        return shots.isEmpty() ? QImage() : QImage(dir.filePath(shots.first())).convertToFormat(QImage::Format_RGB32);
    }
    // The window as the user sees it: anything on the screen that is not the background.
    QRect windowOnScreen(const QImage &screen) const
    {
        QRect found;
        for (int y = 0; y < screen.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
            for (int x = 0; x < screen.width(); ++x) {
                if (!design_checks::near(QColor(line[x]), Background))
                    found |= QRect(x, y, 1, 1);
            }
        }
        return found;
    }
    bool windowShown()
    {
        if (kind == Weston)
            return !windowOnScreen(screenshot()).isEmpty();
        return succeeds(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                    QStringLiteral("--name"), QStringLiteral("^Velkaris$")});
    }
    void stop(int signal) const { ::kill(pid_t(server.processId()), signal); }

    static inline const QColor Background{0, 255, 0};
    const Kind kind;
    const int scale;
    QTemporaryDir folder;
    QProcessEnvironment environment;
    QProcess server;
    QProcess program;

private:
    bool ready = false; // the server tells its display or socket, so a program can connect
    // Runs a desktop tool against this server; true when it ends with status 0.
    bool succeeds(const QString &tool, const QStringList &arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(tool, arguments);
        return process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit
                && process.exitCode() == 0;
    }
    void startWeston()
    {
        // A name of its own: a killed weston leaves its socket file behind.
        static int started = 0;
        const QString socket = QStringLiteral("weston-%1-%2").arg(QCoreApplication::applicationPid()).arg(++started);
        QFile config(folder.filePath(QStringLiteral("weston.ini")));
        if (config.open(QIODevice::WriteOnly))
            config.write("[core]\nidle-time=0\n[shell]\nbackground-color=0xff00ff00\npanel-position=none\n"
                         "locking=false\nanimation=none\nstartup-animation=none\n");
        config.close();
        server.start(QStringLiteral("weston"),
                     {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--use-pixman"),
                      QStringLiteral("--debug"), // lets weston-screenshooter take pictures
                      QStringLiteral("--socket=") + socket, QStringLiteral("--config=") + config.fileName(),
                      QStringLiteral("--width=%1").arg(800 * scale), QStringLiteral("--height=%1").arg(500 * scale),
                      QStringLiteral("--scale=%1").arg(scale), QStringLiteral("--log=") + folder.filePath("weston.log")});
        server.waitForStarted();
        const QString path = QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(socket);
        QElapsedTimer clock;
        clock.start();
        while (!QFileInfo::exists(path) && clock.elapsed() < 10000 && server.state() == QProcess::Running)
            QTest::qWait(20);
        ready = QFileInfo::exists(path);
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
    }
    void startXvfb()
    {
        // -displayfd picks a free display and tells its number. -noreset: by
        // default an X server resets when its last client leaves, and refuses the
        // program if it connects just then (after a window search, say), as no
        // desktop's server does while a window manager stays connected.
        server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                                              QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                              QStringLiteral("-screen"), QStringLiteral("0"),
                                              QStringLiteral("800x600x24")});
        server.waitForStarted();
        QElapsedTimer clock;
        clock.start();
        while (!server.canReadLine() && clock.elapsed() < 10000 && server.state() == QProcess::Running)
            server.waitForReadyRead(100);
        const QString display = QString::fromLatin1(server.readLine()).trimmed();
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + display);
        // Xvfb tells its display before it answers there: wait until the root window can be read.
        while (!display.isEmpty() && !(ready = succeeds(QStringLiteral("xprop"), {QStringLiteral("-root")}))
               && clock.elapsed() < 10000 && server.state() == QProcess::Running)
            QTest::qWait(50);
    }
};

} // namespace

void TestWayland::clientSideFrame_data()
{
    QTest::addColumn<int>("scale");
    QTest::newRow("weston at scale 1") << 1;
    QTest::newRow("weston at scale 2") << 2;
}

void TestWayland::clientSideFrame()
{
    QFETCH(int, scale);

    PrivateServer weston(PrivateServer::Weston, scale);
    QVERIFY(weston.startProgram());
    // Qt's frame: 3 pixels on the sides and bottom, a 30-pixel title bar.
    const QSize framed = QSize(476, 249) * scale;
    QImage screen;
    QRect frame;
    const auto clientArea = [&] {
        return screen.copy(QRect(frame.topLeft() + QPoint(3, 30) * scale, QSize(470, 216) * scale));
    };
    // Mapped is not yet painted: wait for the first tick's command too.
    const bool mapped = QTest::qWaitFor([&] {
        frame = weston.windowOnScreen(screen = weston.screenshot());
        return frame.size() == framed
                && design_checks::share(clientArea(), {160, 195, 150, 13}, scale, design_checks::bright) > 0.05;
    }, 10000);
    const auto keep = [&](bool ok) {
        if (!ok && screen.save(QStringLiteral("weston-scale%1.png").arg(scale)))
            qWarning("saved weston-scale%d.png", scale);
        return ok;
    };
    QVERIFY2(keep(mapped), "frame around 470 x 216");
    const QString missing = design_checks::mismatch(clientArea(), scale);
    QVERIFY2(keep(missing.isEmpty()), qPrintable(missing));

    // In the title bar, in frame pixels: what differs from the bar's own colour.
    const QImage bar = screen.copy(QRect(frame.topLeft(), QSize(476, 30) * scale));
    const QColor barColour = bar.pixelColor(QPoint(120, 15) * scale);
    const auto drawn = [&](QRectF where) {
        return design_checks::share(bar, where, scale, [&](QColor c) { return !design_checks::near(c, barColour); });
    };
    const auto black = [](QColor c) { return design_checks::near(c, Qt::black); };
    QVERIFY2(keep(design_checks::share(bar, {8, 4, 22, 22}, scale, black) > 0.3), "the window's icon");
    QVERIFY2(keep(drawn({200, 6, 76, 18}) > 0.05), "the title");
    QVERIFY2(keep(drawn({450, 6, 18, 18}) > 0.05), "the close button");
    QVERIFY2(keep(drawn({40, 6, 150, 18}) == 0), "nothing between the icon and the title");
    QEXPECT_FAIL("", "Qt's frame (6.4 and 6.8 alike) draws maximize and minimize whatever the window's flags", Continue);
    QVERIFY2(drawn({404, 6, 41, 18}) == 0, "no maximize or minimize button");
}

// The status the program ends with when its compositor goes away is Qt's: Qt 6.4's
// Wayland platform calls exit(1), Qt 6.8's _exit(-1), which leaves no room to change it.
constexpr int WaylandLostStatus = QT_VERSION >= QT_VERSION_CHECK(6, 8, 0) ? 255 : 1;

void TestWayland::serverGoesAway_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("signal");

    QTest::newRow("weston stopped") << int(PrivateServer::Weston) << SIGTERM;
    QTest::newRow("weston killed") << int(PrivateServer::Weston) << SIGKILL;
    QTest::newRow("Xvfb stopped") << int(PrivateServer::Xvfb) << SIGTERM;
    QTest::newRow("Xvfb killed") << int(PrivateServer::Xvfb) << SIGKILL;
}

void TestWayland::serverGoesAway()
{
    QFETCH(int, kind);
    QFETCH(int, signal);

    PrivateServer server{PrivateServer::Kind(kind)};
    QVERIFY(server.startProgram());
    QVERIFY(QTest::qWaitFor([&] { return server.windowShown(); }, 10000));
    QElapsedTimer clock;
    clock.start();
    server.stop(signal);
    QVERIFY2(server.program.waitForFinished(5000), "still running 5 s after its display went away");
    qInfo("ended %lld ms after its display", clock.elapsed());
    QCOMPARE(server.program.exitStatus(), QProcess::NormalExit); // no abort, no core dump
    QCOMPARE(server.program.exitCode(), kind == PrivateServer::Weston ? WaylandLostStatus : 1);
}

void TestWayland::platformIsQtsChoice_data()
{
    QTest::addColumn<QStringList>("environment"); // beside WAYLAND_DISPLAY and DISPLAY
    QTest::addColumn<bool>("wayland");

    QTest::newRow("both displays: Wayland") << QStringList() << true;
    QTest::newRow("both displays in a GNOME Wayland session: Wayland")
            << QStringList{"XDG_CURRENT_DESKTOP=GNOME", "XDG_SESSION_TYPE=wayland"} << true;
    QTest::newRow("both displays, QT_QPA_PLATFORM=xcb: X11") << QStringList{"QT_QPA_PLATFORM=xcb"} << false;
    QTest::newRow("both displays, QT_QPA_PLATFORM=wayland: Wayland")
            << QStringList{"QT_QPA_PLATFORM=wayland"} << true;
}

void TestWayland::platformIsQtsChoice()
{
    QFETCH(QStringList, environment);
    QFETCH(bool, wayland);

    PrivateServer xvfb{PrivateServer::Xvfb};
    xvfb.environment.insert(QStringLiteral("WAYLAND_DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"));
    for (const QString &variable : std::as_const(environment))
        xvfb.environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    QVERIFY(xvfb.startProgram());
    const auto onSway = [&] {
        const QByteArray tree = run(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
        return findToplevel(xvfb.program.processId(), QJsonDocument::fromJson(tree).object()).has_value();
    };
    const auto ended = [&] { return xvfb.program.state() == QProcess::NotRunning; };
    QVERIFY(QTest::qWaitFor([&] { return ended() || onSway() || xvfb.windowShown(); }, 10000));
    QVERIFY2(!ended(), qPrintable(QStringLiteral("ended with status %1: %2")
                                          .arg(xvfb.program.exitCode())
                                          .arg(QString::fromLocal8Bit(xvfb.program.readAllStandardError()))));
    QCOMPARE(onSway(), wayland);
    QCOMPARE(xvfb.windowShown(), !wayland);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TestWayland test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wayland.moc"
