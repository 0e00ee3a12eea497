/*
 * Turns the command line into either an exit status, with the answer or problem already shown, or
 * a file name for the window to read. The checks run in a fixed order: a parse error, the shell
 * options, a surplus argument, help, version, and last the plain start. Words after --powers,
 * --command or --mask stay positional arguments, so the one list holds file names in some cases
 * and power names in others.
 */
#include "options.h"

#include "desktop_platform.h"
#include "shell.h"

#include <QCommandLineParser>
#include <QStringList>

namespace {

// What command-line programs return for a wrong option, as getopt users do.
constexpr int UsageError = 2;

// The 65 is written out by hand, not computed, so it must be kept in step with the bits of the
// powers. The closing blank line sets off the sentence that MoreHelp() adds.
const char *const Usage =
        "Usage: velkaris [--help | --version] [FILE]\n"
        "       velkaris --powers [FILE...]\n"
        "       velkaris --command POWER... | --mask POWER...\n"
        "\n"
        "Shows a window with one box per force power; the powers ticked make the\n"
        "g_forcePowerDisable mask, and the field at the bottom shows the console\n"
        "command that sets it. Given a FILE, a server configuration, it ticks the\n"
        "powers that the file's last g_forcePowerDisable setting disables.\n"
        "\n"
        "At a shell, with no window and no display:\n"
        "  velkaris --powers server.cfg         the powers it disables, one a line\n"
        "  velkaris --command heal grip >> server.cfg\n"
        "                                       appends set g_forcePowerDisable \"65\"\n"
        "\n"
        "Keys in the window:\n"
        "  Alt+A                  tick every power (ALL)\n"
        "  Alt+R                  clear every power (Reset)\n"
        "  Ctrl+V, Shift+Insert   tick the powers of a mask on the clipboard\n"
        "  Ctrl+C                 copy the command (in a text field: its selection)\n"
        "\n"
        "Options:\n"
        "  -h, --help             show this help and exit\n"
        "  -v, --version          show the version and exit\n"
        "  --powers [FILE...]     print the powers that each FILE's mask disables\n"
        "                         (standard input without FILE, or for -)\n"
        "  --command POWER...     print the console command that disables the POWERs\n"
        "  --mask POWER...        print their mask alone\n"
        "\n"
        "A POWER is a box's caption in any case, with a space, - or _ between its\n"
        "words (team-heal), or all. Exit status: 0 with an answer, 1 where a FILE\n"
        "holds no mask, 2 for a FILE that cannot be read or a usage error.\n"
        "\n";

[[nodiscard]] int Refuse(const QString &problem)
{
    ShowStartText(StartText::Problem, QStringLiteral("velkaris: %1\nTry 'velkaris --help' for more information.\n").arg(problem));
    return UsageError;
}

// An X11 session manager restores a Qt program with the "-session ID" that
// Qt's session code gave it. The program keeps no state, so a restore is a
// plain start: the option and its ID are taken and ignored.
void IgnoreSessionToRestore(QCommandLineParser &parser)
{
    // The value name "id" is what makes the option take the next word: without it, the ID of
    // "-session ID" would be left over as a FILE.
    QCommandLineOption session(QStringLiteral("session"), QString(), QStringLiteral("id"));
    session.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(session);
}

} // namespace

StartOptions ReadOptions(int argc, char *argv[])
{
    const QStringList arguments = CommandLineArguments(argc, argv);
    QCommandLineParser parser;
    // "-style" is one unknown option, not five unknown letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption powers(QStringLiteral("powers"));
    const QCommandLineOption command(QStringLiteral("command"));
    const QCommandLineOption mask(QStringLiteral("mask"));
    parser.addOptions({help, version, powers, command, mask});
    IgnoreSessionToRestore(parser);

    // parse() only reports a failure, where process() would print its own message and end the
    // program itself.
    if (!parser.parse(arguments))
        return {Refuse(parser.errorText()), {}};
    const QStringList files = parser.positionalArguments();
    // At a shell, answered without a window, before any GUI object exists.
    const int shellOptions = int(parser.isSet(powers)) + int(parser.isSet(command)) + int(parser.isSet(mask));
    // Help and version win over the shell options: "--powers --help" shows the help and reads no
    // input.
    if (shellOptions > 0 && !parser.isSet(help) && !parser.isSet(version)) {
        // Each option counts once however often it is given: "--powers --mask" makes 1 + 0 + 1 = 2
        // and is refused, "--mask --mask heal" makes 1 and is answered.
        if (shellOptions > 1)
            return {Refuse(QStringLiteral("--powers, --command and --mask go one at a time")), {}};
        if (parser.isSet(powers))
            return {PrintPowers(files), {}};
        const QString option = parser.isSet(command) ? QStringLiteral("--command") : QStringLiteral("--mask");
        // Unlike --powers, which reads standard input when nothing is named, these two have
        // nothing to fall back on.
        if (files.isEmpty())
            return {Refuse(QStringLiteral("%1 needs the names of the powers to disable, or all").arg(option)), {}};
        return {PrintForNames(files, parser.isSet(command) ? Printed::Command : Printed::Mask), {}};
    }
    if (files.size() > 1)
        return {Refuse(QStringLiteral("unexpected argument '%1'").arg(files.at(1))), {}};
    if (parser.isSet(help)) {
        ShowStartText(StartText::Answer, QString::fromLatin1(Usage) + MoreHelp() + u'\n');
        // A status of 0 still counts as set: main tests whether there is a status, not its value,
        // and ends here.
        return {0, {}};
    }
    if (parser.isSet(version)) {
        ShowStartText(StartText::Answer, QStringLiteral("velkaris " VELKARIS_VERSION "\n"));
        return {0, {}};
    }
    // No status means that the window opens. value(0) gives an empty string when no file was
    // named, where at(0) would be out of range.
    return {std::nullopt, files.value(0)};
}
