/*
 * Answers at a shell what the window would show, in both directions: from configuration text to
 * captions, and from power names to a mask or command. PrintPowers carries on past an input that
 * fails and returns the worst status met. PrintForNames replays its mask on plain local controls,
 * so the output needs no second formatter to keep in step with the window.
 */
#include "shell.h"

#include "bulk_commands.h"
#include "command_line.h"
#include "desktop_platform.h"
#include "handed_text.h"
#include "plain_controls.h"
#include "power_names.h"
#include "power_table.h"
#include "widget_text.h"
#include "window_design.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int Answered = 0;
constexpr int NoMask = 1;
constexpr int Trouble = 2;

using Box = PlainBox;
using Text = PlainText;

// A label's caption as the window's design gives it.
Text Caption(std::string_view name)
{
    for (const ControlDesign &design : Design) {
        if (design.name == name)
            return {QString::fromUtf8(design.caption).toStdU16String()};
    }
    return {};
}

struct Shown
{
    std::u16string total;   // Label3's caption
    std::u16string command; // Text1's text
};

// What the window shows with the mask's boxes ticked: its operations over its
// design's captions, the boxes ticked as a paste ticks them.
Shown TickedWindow(int mask)
{
    Text label2 = Caption("Label2");
    Text label3 = Caption("Label3");
    Text label4 = Caption("Label4");
    Text label5 = Caption("Label5");
    Text text1 = Caption("Text1");
    std::array<Box, PowerCount> boxes;
    std::array<Box *, PowerCount> pointers{};
    for (const ForcePower &power : PowerTable) {
        Box &box = boxes[power.bit];
        // The handler refers to this box and to label3, both local, so no box may be kept beyond
        // this call.
        box.changed = [&power, &box, &label3] { TogglePower(power, box, label3); };
        pointers[power.bit] = &box;
    }
    SetPowers(mask, std::span<Box *const>(pointers));
    RefreshCommandLine(label2, label5, label4, label3, text1);
    return {label3.value, text1.value};
}

void Say(const QString &problem)
{
    ShowStartText(StartText::Problem, QStringLiteral("velkaris: %1\n").arg(problem));
}

// The captions of the powers that the mask disables, one a line.
QString Captions(int mask)
{
    QString lines;
    for (const ForcePower &power : PowerTable) {
        // A mask of 65 is 64 + 1, so the powers of bits 0 and 6 match; 0 matches none and gives an
        // empty text.
        if (mask & (1 << power.bit))
            lines += QString::fromUtf8(power.caption) + u'\n';
    }
    return lines;
}

} // namespace

int PrintPowers(const QStringList &files)
{
    const QStringList named = files.isEmpty() ? QStringList{QStringLiteral("-")} : files;
    int status = Answered;
    bool printedOne = false;
    for (const QString &file : named) {
        const bool standardInput = file == QLatin1String("-");
        const HandedText handed = standardInput ? TextFromStandardInput() : TextFromFile(file, file);
        const std::optional<int> mask = MaskIn(handed);
        if (!mask) {
            Say(WhyNoMask(handed));
            // A later answer does not lower it: no mask, then an unread file, then an answer gives
            // 1, 2, 2.
            status = std::max(status, handed.unread ? Trouble : NoMask);
            continue;
        }
        QString answer;
        if (named.size() > 1) {
            const QString shownName = standardInput ? QStringLiteral("standard input") : file;
            // The blank line waits for a printed answer, so a failed first file leaves none at the
            // top. One arg() call fills both places, so a %1 within a file name stays as it is.
            answer = QStringLiteral("%1==> %2 <==\n").arg(printedOne ? QStringLiteral("\n") : QString(), shownName);
        }
        answer += Captions(*mask);
        if (!answer.isEmpty())
            ShowStartText(StartText::Answer, answer);
        printedOne = true;
    }
    return status;
}

int PrintForNames(const QStringList &names, Printed printed)
{
    std::vector<std::u16string_view> views;
    for (const QString &name : names)
        views.push_back(StdView(name));
    const NamedPowers named = MaskFromNames(views);
    // One unknown name refuses the whole list, and nothing goes to the standard output, so ">>
    // server.cfg" appends nothing.
    if (!named.mask) {
        Say(ToQString(UnknownPowerSentence(named.unknown)));
        return Trouble;
    }
    const Shown shown = TickedWindow(*named.mask);
    ShowStartText(StartText::Answer, ToQString(printed == Printed::Mask ? shown.total : shown.command) + u'\n');
    return Answered;
}
