// The program at a shell, as an administrator runs it over SSH: the real
// executable with no display, reading files and standard input, printing
// for a person or a script; and its answers against the window's own.
#include "shown_window.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A configuration as administrators keep them: the mask set three times, the
// last time after another command on its line, then once more commented out.
const char *const ServerConfig = "// Duel server\n"
                                 "seta sv_hostname \"Velkaris; duel // arena\"\n"
                                 "set g_forcePowerDisable \"163837\"\n"
                                 "seta g_maxForceRank 7; seta g_forcePowerDisable 8256 // Grip and Drain only\n"
                                 "// set g_forcePowerDisable 1\n"
                                 "seta g_gametype 3\n";

// Begins with a space because the tests put the subject in front, either a quoted file name or
// "The standard input", and add the line end after it.
const QString NoMask = QStringLiteral(" holds no mask. A mask is read from a number from 0 to 262143, a console"
                                      " line that sets g_forcePowerDisable, or a server configuration.");

// Widens ASCII text to UTF-16 by giving each character a zero byte, after it for little-endian and
// before it for big-endian: "64" becomes 36 00 34 00 or 00 36 00 34. It adds no byte-order mark,
// so a caller that wants one puts FF FE in front.
QByteArray Utf16(const char *text, bool littleEndian)
{
    QByteArray bytes;
    for (const char *c = text; *c; ++c)
        bytes += littleEndian ? QByteArray(1, *c) + '\0' : QByteArray(1, '\0') + *c;
    return bytes;
}

// The files a test reads, in a folder of its own that is the program's
// working folder, so sentences name them as given.
struct Files
{
    // The folder is deleted with this object, so a Files must outlive the Run that works in it.
    QTemporaryDir dir;

    Files()
    {
        write(QStringLiteral("mask.txt"), "8256\n");
        // Quotes and a Windows line end around 65, which is Heal's 1 plus Grip's 64.
        write(QStringLiteral("line.txt"), "set g_forcePowerDisable \"65\"\r\n");
        write(QStringLiteral("server.cfg"), ServerConfig);
        // Notepad's "Unicode", and an editor's UTF-16 with no mark.
        write(QStringLiteral("notepad.cfg"), "\xFF\xFE" + Utf16("set g_forcePowerDisable 2048\r\n", true));
        // With no mark, the zero bytes are the only hint of the encoding; the expected answer is
        // Grip, from 64.
        write(QStringLiteral("no-mark.cfg"), Utf16("64\r\n", true));
        write(QStringLiteral("big-endian.cfg"), Utf16("131072", false));
        // A set mask of 0 is an answer with no powers, unlike motd.txt below, which holds no mask
        // at all.
        write(QStringLiteral("zero.cfg"), "set g_forcePowerDisable 0\n");
        write(QStringLiteral("motd.txt"), "Welcome to the duel server\n");
        // The length is given because the bytes contain zeros; without it the array would end at
        // the first one and lose the rest of the header.
        write(QStringLiteral("icon.png"), QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
        // A valid setting follows 5 MB of line ends, past the 4 MB limit. The expected error is
        // about the size, so the program may neither accept this setting nor report that there is
        // no mask.
        write(QStringLiteral("huge.cfg"), QByteArray(5 * 1024 * 1024, '\n') + "set g_forcePowerDisable 1\n");
        // The folder and the FIFO exist but are not plain files. No process writes to the FIFO, so
        // opening it for reading in the usual way would block.
        QDir(dir.path()).mkdir(QStringLiteral("configs"));
        ::mkfifo(QFile::encodeName(path(QStringLiteral("pipe"))).constData(), 0600);
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
};

// One run of the program to its end, as from an SSH session: no display, no
// platform chosen. `wrapper` runs it (strace, setpriv).
struct Run
{
    // Does the whole run in the constructor: it sets up the environment, starts the program, feeds
    // its input and waits, so the fields below are final once the object exists. It blocks the
    // test for up to 20 seconds.
    Run(const QStringList &arguments, const QByteArray &input = {}, const QString &folder = QDir::tempPath(),
        const QStringList &wrapper = {}, const QMap<QString, QString> &changes = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The test's own session may have a display or a platform set, and QtTest sets the last
        // variable for its own process. The child would inherit them and no longer run as over
        // SSH.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_QTESTLIB_RUNNING"})
            environment.remove(QString::fromLatin1(name));
        // Applied after the removals, so a test can put DISPLAY back with a value of its own.
        for (auto it = changes.begin(); it != changes.end(); ++it)
            environment.insert(it.key(), it.value());
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder);
        // The first entry is what gets started. With a wrapper that is strace or setpriv, and the
        // program and its arguments follow as the wrapper's arguments; without one it is the
        // program itself.
        const QStringList commandLine = wrapper + QStringList{QStringLiteral(VELKARIS_BINARY)} + arguments;
        process.start(commandLine.first(), commandLine.mid(1));
        process.write(input);
        // Gives the program end of file once the input has been written. Without it, --powers
        // reading standard input would go on waiting until the time runs out.
        process.closeWriteChannel();
        // False if the program did not start or did not end in time.
        finished = process.waitForFinished(20000);
        // Standard output stays as bytes so that tests can compare it exactly, line ends included;
        // the error text is decoded for comparison with QStrings.
        output = process.readAllStandardOutput();
        error = QString::fromUtf8(process.readAllStandardError());
    }
    // A crash gives -1, which is none of the statuses the tests expect. A program that never
    // started would still read as 0, so finished has to be checked first.
    int status() const { return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1; }

    QProcess process;
    bool finished = false;
    QByteArray output;
    QString error;
};

// The captions of the ticked boxes in bit order, one a line, as --powers prints them.
QByteArray TickedCaptions(const ShownWindow &window)
{
    // Box numbers run one ahead of the bits, so counting up gives bit order: box 7 is Grip, bit 6.
    // With no box ticked the result is empty, just as --powers prints nothing for a mask of 0.
    QByteArray lines;
    for (int number = 1; number <= 18; ++number) {
        if (window.box(number)->isChecked())
            lines += window.box(number)->text().toUtf8() + '\n';
    }
    return lines;
}

} // namespace

// Runs the built program through Run and checks its output, error text and exit status. The
// statuses expected here are 0 for an answer, 1 for input that holds no mask, and 2 for input that
// cannot be read or arguments that cannot be used. The last two tests also open the real window
// and hold the program's answers against it.
class TestShell : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void powers_data();
    void powers();
    void unreadableFile();
    void names_data();
    void names();
    void noDisplayServerNoPlatform_data();
    void noDisplayServerNoPlatform();
    void sameMaskAsAPaste_data();
    void sameMaskAsAPaste();
    void sameCommandAsTheField_data();
    void sameCommandAsTheField();
};

void TestShell::powers_data()
{
    QTest::addColumn<QStringList>("arguments"); // after --powers
    QTest::addColumn<QByteArray>("input");      // on standard input
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("error");
    // One status covers the whole call, and the worst input decides it: 2 before 1 before 0.
    QTest::addColumn<int>("status");

    // 8256 is 8192 + 64, Drain and Grip. The output follows bit order, so Grip comes first.
    QTest::newRow("a mask") << QStringList{"mask.txt"} << QByteArray() << QByteArray("Grip\nDrain\n") << "" << 0;
    QTest::newRow("a console line") << QStringList{"line.txt"} << QByteArray() << QByteArray("Heal\nGrip\n") << "" << 0;
    // 8256 replaces the earlier 163837, and the 1 after the comment marks is passed over. The host
    // name holds a semicolon and slashes inside its quotes, which must not disturb the lines after
    // it.
    QTest::newRow("a configuration: the last setting, chained, counts; a commented one not")
            << QStringList{"server.cfg"} << QByteArray() << QByteArray("Grip\nDrain\n") << "" << 0;
    QTest::newRow("UTF-16 with a byte-order mark")
            << QStringList{"notepad.cfg"} << QByteArray() << QByteArray("Team heal\n") << "" << 0;
    QTest::newRow("UTF-16 without one") << QStringList{"no-mark.cfg"} << QByteArray() << QByteArray("Grip\n") << "" << 0;
    QTest::newRow("UTF-16 big-endian without one")
            << QStringList{"big-endian.cfg"} << QByteArray() << QByteArray("Saber Throw\n") << "" << 0;
    // Nothing is printed, so the status 0 is what tells this apart from input with no mask.
    QTest::newRow("a mask of 0: an answer with no power") << QStringList{"zero.cfg"} << QByteArray() << QByteArray()
                                                          << "" << 0;
    QTest::newRow("standard input, no file named")
            << QStringList{} << QByteArray("8256\n") << QByteArray("Grip\nDrain\n") << "" << 0;
    QTest::newRow("standard input as -") << QStringList{"-"} << QByteArray(ServerConfig)
                                         << QByteArray("Grip\nDrain\n") << "" << 0;
    QTest::newRow("standard input in UTF-16")
            << QStringList{} << QByteArray("\xFF\xFE" + Utf16("262143", true))
            << QByteArray("Heal\nJump\nSpeed\nPush\nPull\nMind Trick\nGrip\nLightning\nRage\nProtect\nAbsorb\n"
                          "Team heal\nTeam Force\nDrain\nSense\nSaber Offense\nSaber Defense\nSaber Throw\n")
            << "" << 0;
    QTest::newRow("standard input with no mask")
            << QStringList{} << QByteArray("hello\n") << QByteArray()
            << QStringLiteral("velkaris: The standard input") + NoMask + u'\n' << 1;
    // The input also holds no mask, but the expected status is 2: being too long is reported in
    // place of finding nothing.
    QTest::newRow("5 MB on standard input")
            << QStringList{"-"} << QByteArray(5 * 1024 * 1024, '\n') << QByteArray()
            << "velkaris: The standard input holds more than 4 MB; a mask is read from 4 MB at most.\n" << 2;
    // Headings appear when more than one input is named, with an empty line between two sections.
    // A single input prints its powers bare.
    QTest::newRow("two files, each under its name")
            << QStringList{"mask.txt", "line.txt"} << QByteArray()
            << QByteArray("==> mask.txt <==\nGrip\nDrain\n\n==> line.txt <==\nHeal\nGrip\n") << "" << 0;
    // "-" takes its place among the files in the order given, and its heading reads "standard
    // input" instead of the dash. The input "4" has no line end and still counts, as Speed.
    QTest::newRow("a file and standard input")
            << QStringList{"line.txt", "-"} << QByteArray("4")
            << QByteArray("==> line.txt <==\nHeal\nGrip\n\n==> standard input <==\nSpeed\n") << "" << 0;
    // A refused file gets no heading and leaves no empty line before the next section. The second
    // file is still answered, but its success does not lift the status back to 0.
    QTest::newRow("two files, the first with no mask")
            << QStringList{"motd.txt", "mask.txt"} << QByteArray() << QByteArray("==> mask.txt <==\nGrip\nDrain\n")
            << QStringLiteral("velkaris: \"motd.txt\"") + NoMask + u'\n' << 1;
    // The same pair in the other order, so the result cannot hang on whichever file came last.
    QTest::newRow("two files, the second with no mask")
            << QStringList{"mask.txt", "motd.txt"} << QByteArray() << QByteArray("==> mask.txt <==\nGrip\nDrain\n")
            << QStringLiteral("velkaris: \"motd.txt\"") + NoMask + u'\n' << 1;
    QTest::newRow("a file with no mask") << QStringList{"motd.txt"} << QByteArray() << QByteArray()
                                         << QStringLiteral("velkaris: \"motd.txt\"") + NoMask + u'\n' << 1;
    QTest::newRow("a file that is no text") << QStringList{"icon.png"} << QByteArray() << QByteArray()
                                            << "velkaris: \"icon.png\" is not text, so it holds no mask.\n" << 1;
    QTest::newRow("a folder") << QStringList{"configs"} << QByteArray() << QByteArray()
                              << "velkaris: \"configs\" is a folder, not a server configuration.\n" << 2;
    QTest::newRow("a FIFO, never waited on") << QStringList{"pipe"} << QByteArray() << QByteArray()
                                             << "velkaris: \"pipe\" is not a plain file, so it is not read.\n" << 2;
    // /dev/zero has no end, so it has to be refused for its kind; reading on to the end would not
    // finish.
    QTest::newRow("a device") << QStringList{"/dev/zero"} << QByteArray() << QByteArray()
                              << "velkaris: \"/dev/zero\" is not a plain file, so it is not read.\n" << 2;
    QTest::newRow("a 5 MB file") << QStringList{"huge.cfg"} << QByteArray() << QByteArray()
                                 << "velkaris: \"huge.cfg\" holds more than 4 MB; a mask is read from 4 MB at most.\n"
                                 << 2;
    QTest::newRow("a file that is not there")
            << QStringList{"gone.cfg"} << QByteArray() << QByteArray()
            << "velkaris: \"gone.cfg\" could not be read: No such file or directory.\n" << 2;
    // One input for each status: 1, 2, then 0. The sentences come in the order of the arguments,
    // line.txt is still answered after two failures, and its heading stays because three inputs
    // were named.
    QTest::newRow("trouble outranks no mask")
            << QStringList{"motd.txt", "configs", "line.txt"} << QByteArray() << QByteArray("==> line.txt <==\nHeal\nGrip\n")
            << QStringLiteral("velkaris: \"motd.txt\"") + NoMask
                       + "\nvelkaris: \"configs\" is a folder, not a server configuration.\n"
            << 2;
    // "--" ends the options, so "-x" is looked up as a file. The missing-file sentence, and not
    // one about an unknown option, shows that it was.
    QTest::newRow("a name that looks like an option, after --")
            << QStringList{"--", "-x"} << QByteArray() << QByteArray()
            << "velkaris: \"-x\" could not be read: No such file or directory.\n" << 2;
}

void TestShell::powers()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QFETCH(QString, error);
    QFETCH(int, status);

    // Made before the run and destroyed after it, so the folder is there for as long as the
    // program works in it.
    const Files files;
    const Run run(QStringList{QStringLiteral("--powers")} + arguments, input, files.dir.path());
    QVERIFY(run.finished);
    QCOMPARE(run.output, output);
    QCOMPARE(run.error, error);
    QCOMPARE(run.status(), status);
}

// A file its reader may not open. Permissions bind no root, so there the
// program runs as nobody.
void TestShell::unreadableFile()
{
    QTemporaryDir dir;
    // QTemporaryDir makes a folder that its owner alone may enter. Opening the way through for
    // others lets nobody reach the file; otherwise the folder would refuse with the same text, and
    // the file's own permissions would go untested.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                      | QFile::ExeGroup | QFile::ExeOther));
    const QString name = dir.filePath(QStringLiteral("server.cfg"));
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("8256\n");
    file.close();
    // Takes read permission from the owner as well, which is what stops the program when the test
    // is not run by root. It comes after the writing, when the file is closed.
    QVERIFY(file.setPermissions(QFile::WriteOwner));
    // The numeric ids are nobody's, and clearing the groups drops root's extra ones, which might
    // still grant access. Changing ids like this itself needs root, so other users run the program
    // directly.
    const QStringList wrapper = ::geteuid() == 0
            ? QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                          QStringLiteral("--clear-groups")}
            : QStringList();
    // Runs in "/", since nobody may have no access to the test's own working folder. The file is
    // given by its full path, and the sentence must repeat that path.
    const Run run({QStringLiteral("--powers"), name}, {}, QStringLiteral("/"), wrapper);
    QVERIFY(run.finished);
    QCOMPARE(run.output, QByteArray());
    QCOMPARE(run.error, QStringLiteral("velkaris: \"%1\" could not be read: Permission denied.\n").arg(name));
    QCOMPARE(run.status(), 2);
}

void TestShell::names_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("error"); // its start, where not empty
    QTest::addColumn<int>("status");

    // Begins at the semicolon because it is joined on after the quoted name that was refused.
    const QString listed = QStringLiteral(
            "; the powers are heal, jump, speed, push, pull, mind-trick, grip, lightning, rage, protect, absorb,"
            " team-heal, team-force, drain, sense, saber-offense, saber-defense, saber-throw, or all for every one"
            " of them.\n");
    QTest::newRow("Heal and Grip") << QStringList{"--command", "heal", "grip"}
                                   << QByteArray("set g_forcePowerDisable \"65\"\n") << "" << 0;
    QTest::newRow("their mask") << QStringList{"--mask", "heal", "grip"} << QByteArray("65\n") << "" << 0;
    // Four spellings in one call: 2048 + 4096 + 131072 + 32 = 137248. The order of the names makes
    // no difference to the sum.
    QTest::newRow("captions in any case, words apart by a space, - or _")
            << QStringList{"--command", "Team heal", "team-force", "SABER_THROW", "mind trick"}
            << QByteArray("set g_forcePowerDisable \"137248\"\n") << "" << 0;
    QTest::newRow("all") << QStringList{"--command", "all"} << QByteArray("set g_forcePowerDisable \"262143\"\n")
                         << "" << 0;
    QTest::newRow("all, as a mask") << QStringList{"--mask", "ALL"} << QByteArray("262143\n") << "" << 0;
    QTest::newRow("options after the names") << QStringList{"drain", "--mask"} << QByteArray("8192\n") << "" << 0;
    // heal is valid, yet nothing goes to standard output: a script must not receive a command for
    // only part of its names.
    QTest::newRow("an unknown name, named with the names there are")
            << QStringList{"--command", "heal", "hael"} << QByteArray()
            << QStringLiteral("velkaris: no power is named 'hael'") + listed << 2;
    QTest::newRow("an unknown name, for a mask")
            << QStringList{"--mask", "teamheal"} << QByteArray()
            << QStringLiteral("velkaris: no power is named 'teamheal'") + listed << 2;
    // Wrong use of the options adds a second line pointing to --help, which an unknown power name
    // does not.
    QTest::newRow("no names") << QStringList{"--command"} << QByteArray()
                              << "velkaris: --command needs the names of the powers to disable, or all\n"
                                 "Try 'velkaris --help' for more information.\n"
                              << 2;
    QTest::newRow("no names, for a mask") << QStringList{"--mask"} << QByteArray()
                                          << "velkaris: --mask needs the names of the powers to disable, or all\n"
                                             "Try 'velkaris --help' for more information.\n"
                                          << 2;
    // The sentence names the three options in a fixed order, whichever of them were given.
    QTest::newRow("two directions at once") << QStringList{"--mask", "--powers", "heal"} << QByteArray()
                                            << "velkaris: --powers, --command and --mask go one at a time\n"
                                               "Try 'velkaris --help' for more information.\n"
                                            << 2;
    // The output column is left empty here and is not compared, because names() checks just the
    // start of the help text.
    QTest::newRow("--help answers first") << QStringList{"--command", "heal", "--help"} << QByteArray()
                                            << "" << 0;
}

void TestShell::names()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, output);
    QFETCH(QString, error);
    QFETCH(int, status);

    const Run run(arguments);
    QVERIFY(run.finished);
    // Matching only the first words leaves the help text free to change. The error text and status
    // are still compared in full below.
    if (arguments.contains(QLatin1String("--help")))
        QVERIFY2(run.output.startsWith("Usage: velkaris"), run.output.constData());
    else
        QCOMPARE(run.output, output);
    QCOMPARE(run.error, error);
    QCOMPARE(run.status(), status);
}

void TestShell::noDisplayServerNoPlatform_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("displaysNamed"); // DISPLAY and WAYLAND_DISPLAY set, as an SSH session with X forwarding has

    // Each command runs in both kinds of session, and the session's name in the title keeps the
    // row names apart.
    for (const bool named : {false, true}) {
        const char *session = named ? "with displays named" : "over SSH";
        QTest::addRow("--powers, %s", session) << QStringList{"--powers", "mask.txt"} << named;
        // Reads the "8256" that the test supplies on standard input. The other rows get the same
        // input and have no use for it.
        QTest::addRow("--powers from standard input, %s", session) << QStringList{"--powers"} << named;
        QTest::addRow("--powers refusing, %s", session) << QStringList{"--powers", "motd.txt"} << named;
        QTest::addRow("--command, %s", session) << QStringList{"--command", "heal"} << named;
        QTest::addRow("--mask, %s", session) << QStringList{"--mask", "all"} << named;
        QTest::addRow("an unknown name, %s", session) << QStringList{"--mask", "hael"} << named;
    }
}

// strace sees every socket the program makes and every file it opens: no
// socket at all, no Qt plugin (a platform, an input method), no display's
// socket and none of what a GUI reads as it starts (keymaps, fonts). The
// libraries the program links are the loader's, loaded as it starts.
void TestShell::noDisplayServerNoPlatform()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, displaysNamed);

    const Files files;
    // The log lies in the temporary folder, so it goes away with the other files.
    const QString log = files.path(QStringLiteral("strace.log"));
    QMap<QString, QString> changes;
    // Run has taken both variables out by then; these changes put them back, so the program is
    // tempted with displays it must not contact.
    if (displaysNamed) {
        changes.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
        changes.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    }
    // -f follows threads and child processes, -qq silences strace's own notes, and -o keeps the
    // trace out of the program's error output. strace ends with the exit status of the program it
    // traced, so run.status() is still the program's.
    const Run run(arguments, "8256", files.dir.path(),
                  {QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-qq"),
                   QStringLiteral("-e"), QStringLiteral("trace=socket,connect,open,openat"),
                   QStringLiteral("-o"), log},
                  changes);
    QVERIFY(run.finished);
    // The rows mix answers and refusals, so any of the three regular statuses will do. Another
    // value points to a crash or to strace failing.
    QVERIFY2(run.status() == 0 || run.status() == 1 || run.status() == 2, qPrintable(run.error));
    QFile traced(log);
    QVERIFY(traced.open(QIODevice::ReadOnly));
    const QStringList calls = QString::fromUtf8(traced.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // An empty log would contain no forbidden call and let the test pass without proof. Loading
    // the linked libraries alone should give more than ten lines.
    QVERIFY2(calls.size() > 10, "strace saw next to nothing");
    // Matches either a socket or connect call, or a telling path in an open call. strace logs
    // calls that fail as well, so a mere attempt to open a font file or a display's socket is
    // caught.
    static const QRegularExpression displayOrPlatform(QStringLiteral(
            "\\b(socket|connect)\\(|/plugins/|X11-unix|/wayland-|/X11/xkb|/etc/fonts|\\.Xauthority"));
    for (const QString &call : calls)
        QVERIFY2(!displayOrPlatform.match(call).hasMatch(), qPrintable(call));
    // Looks for a complaint about a display, which could be printed even when the calls above look
    // right.
    QVERIFY2(!run.error.contains(QLatin1String("display")), qPrintable(run.error));
}

void TestShell::sameMaskAsAPaste_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("a mask") << QByteArray("8256\n");
    // 131137 is 131072 + 64 + 1, so Saber Throw, Grip and Heal, behind a console prefix and inside
    // quotes.
    QTest::newRow("a console line") << QByteArray("/rcon seta g_forcePowerDisable \"131137\"");
    QTest::newRow("a configuration with chained and commented settings") << QByteArray(ServerConfig);
    QTest::newRow("UTF-16 with a byte-order mark") << QByteArray("\xFF\xFE" + Utf16("set g_forcePowerDisable 2048", true));
    // 6 is 4 + 2, Speed and Jump.
    QTest::newRow("UTF-16 without one") << Utf16("6\r\n", true);
    QTest::newRow("the full mask") << QByteArray("262143");
}

// The same bytes pasted onto the window and read from standard input tick
// the same powers.
void TestShell::sameMaskAsAPaste()
{
    QFETCH(QByteArray, bytes);

    ShownWindow window;
    QVERIFY(window.open());
    // The clipboard takes ownership of the data in setMimeData, so it is not deleted here.
    auto *data = new QMimeData;
    // Set as raw bytes and not with setText, so the window has to work out the encoding itself, as
    // the program does with its standard input.
    data->setData(QStringLiteral("text/plain"), bytes);
    QApplication::clipboard()->setMimeData(data);
    QTest::keyClick(window.form.windowHandle(), Qt::Key_V, Qt::ControlModifier);
    const QByteArray pasted = TickedCaptions(window);
    // A refused paste would leave every box unticked and compare an empty list. This is why the
    // rows hold masks other than 0.
    QVERIFY(!pasted.isEmpty());

    const Run run({QStringLiteral("--powers")}, bytes);
    QVERIFY(run.finished);
    QCOMPARE(run.status(), 0);
    QCOMPARE(run.output, pasted);
}

void TestShell::sameCommandAsTheField_data()
{
    // Box numbers count from 1 while bits count from 0: box 7 is Grip, bit 6, weight 64.
    QTest::addColumn<QList<int>>("ticked"); // box numbers
    QTest::addColumn<QStringList>("names");

    QTest::newRow("Heal") << QList<int>{1} << QStringList{"heal"};
    QTest::newRow("Heal and Grip") << QList<int>{1, 7} << QStringList{"heal", "grip"};
    // Boxes 12 and 18 give 2048 + 131072 = 133120. The names mix a hyphenated form with a caption
    // as written on its box.
    QTest::newRow("Team heal, Saber Throw") << QList<int>{12, 18} << QStringList{"team-heal", "Saber Throw"};
    QTest::newRow("every box") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}
                               << QStringList{"all"};
}

// The command printed is byte for byte the field's text for the same boxes,
// and the mask the total the window holds.
void TestShell::sameCommandAsTheField()
{
    QFETCH(QList<int>, ticked);
    QFETCH(QStringList, names);

    ShownWindow window;
    QVERIFY(window.open());
    window.tick(ticked);
    // Leaves the field time to take up the new total; read at once, it could still hold the
    // command for the earlier one.
    QVERIFY(window.waitTicks(2));
    const QString field = window.field(1)->text();

    // This local hides the helper command() that other window tests use, so the expected text here
    // comes from the field itself.
    const Run command(QStringList{QStringLiteral("--command")} + names);
    QVERIFY(command.finished);
    QCOMPARE(command.status(), 0);
    QCOMPARE(command.output, field.toUtf8() + '\n');
    // Needs a run of its own, because --command and --mask are refused when given together.
    const Run mask(QStringList{QStringLiteral("--mask")} + names);
    QCOMPARE(mask.output, window.total().toUtf8() + '\n');
}

// The test itself needs a QApplication for the window and the clipboard, even though the programs
// it starts are given no display by default.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
