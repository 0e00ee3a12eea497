// The operations over controls that are no Qt widgets, as the page's are: a
// box whose change handler the box itself runs, on a real change only, and
// text holders that give std::u16string. Built with the standard library
// alone, natively and with emscripten, so the page's build runs it too.
#include "bulk_commands.h"
#include "command_line.h"
#include "pasted_mask.h"
#include "plain_controls.h"
#include "power_table.h"
#include "refusals.h"
#include "text_bytes.h"

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

int failures = 0;

void Check(bool passed, const char *what)
{
    if (!passed) {
        std::printf("FAIL: %s\n", what);
        ++failures;
    }
}

// As a page element: code that sets it raises its change only when the state changes.
using Box = PlainBox;

// Counts its writes, which the step-by-step checks read.
struct Text : PlainText
{
    int writes = 0;

    void setText(std::u16string_view text)
    {
        PlainText::setText(text);
        ++writes;
    }
};

struct WarnedText : Text
{
    mutable std::vector<std::string> warnings;
    void warn(const std::string &line) const { warnings.push_back(line); }
};

// The window's part that the operations touch, bound as the page binds it;
// every total TogglePower leaves is kept in `totals`.
struct Window
{
    std::array<Box, PowerCount> boxes;
    std::array<Box *, PowerCount> pointers{};
    Text label2{{u"set g_forcePowerDisable"}};
    Text label3{{u"0"}};
    Text label4{{u"\""}};
    Text label5{{u" "}};
    Text text1;
    std::vector<std::u16string> totals;

    Window()
    {
        for (const ForcePower &power : PowerTable) {
            Box &box = boxes[power.bit];
            pointers[power.bit] = &box;
            box.changed = [this, &power, &box] {
                TogglePower(power, box, label3);
                totals.push_back(label3.value);
            };
        }
    }
    std::span<Box *const> all() const { return pointers; }
    void tick() { RefreshCommandLine(label2, label5, label4, label3, text1); }
};

std::vector<std::u16string> Totals(std::initializer_list<const char16_t *> texts)
{
    return {texts.begin(), texts.end()};
}

void BulkCommandsStepByStep()
{
    Window window;
    SelectAllPowers(window.all());
    Check(window.totals
                  == Totals({u"1", u"3", u"7", u"15", u"31", u"63", u"127", u"255", u"511", u"1023", u"2047",
                             u"4095", u"8191", u"16383", u"32767", u"65535", u"131071", u"262143"}),
          "ALL from nothing adds one weight a box, in bit order");
    window.totals.clear();
    SelectAllPowers(window.all());
    Check(window.totals.empty(), "ALL a second time changes no box");
    ResetPowers(window.all(), window.label3);
    Check(window.totals
                  == Totals({u"262142", u"262140", u"262136", u"262128", u"262112", u"262080", u"262016",
                             u"261888", u"261632", u"261120", u"260096", u"258048", u"253952", u"245760",
                             u"229376", u"196608", u"131072", u"0"}),
          "Reset after ALL takes one weight a box off, in bit order");
    Check(window.label3.value == u"0" && window.label3.writes == 37, "Reset writes 0 once more at its end");
    SetPowers(8256, window.all());
    Check(window.label3.value == u"8256" && window.boxes[6].checked && window.boxes[13].checked,
          "a pasted mask ticks Grip and Drain");
}

void CommandLineOnlyWhenItDiffers()
{
    Window window;
    window.tick();
    Check(window.text1.value == u"set g_forcePowerDisable \"0\"", "the first tick writes the command");
    window.tick();
    Check(window.text1.writes == 1, "a tick with the same total leaves the field alone");
    window.boxes[17].setChecked(true);
    window.tick();
    Check(window.text1.value == u"set g_forcePowerDisable \"131072\"" && window.text1.writes == 2,
          "the tick after a change rewrites the field once");
}

void UnreadableTotalIsLeftAlone()
{
    Box box;
    box.checked = true;
    WarnedText total;
    total.value = u"1.5";
    TogglePower(PowerTable[2], box, total);
    Check(total.value == u"1.5" && total.writes == 0, "a total that is no whole number stays");
    Check(total.warnings
                  == std::vector<std::string>{"Velkaris: the running total \"1.5\" is not a whole number from 0 to"
                                              " 262143; Speed left it unchanged."},
          "and one warning says so");
    total.value = u"262143";
    TogglePower(PowerTable[0], box, total);
    Check(total.value == u"262143" && total.warnings.size() == 2, "a total past the full mask is refused");
}

// The page reads with the same reader and decoder as the desktop; these few
// show that the WebAssembly build reads alike.
void ReadsAsTheDesktop()
{
    Check(MaskFromText(u"// Duel\nseta g_forcePowerDisable \"163837\"\nset g_forcePowerDisable 8256 // Grip\n")
                  == 8256,
          "a configuration's last setting counts");
    Check(!MaskFromText(u"set\u00A0g_forcePowerDisable\u00A08256"), "a no-break space is no blank");
    Check(!MaskFromText(u"0x40"), "hex is refused");
    const std::optional<std::u16string> utf16 = TextFromBytes(std::string_view("\xFF\xFE" "8\0" "2\0" "5\0" "6\0", 10));
    Check(utf16 && MaskFromText(*utf16) == 8256, "a UTF-16 file as Notepad saves it");
    Check(TextFromBytes("\xE2\x82" "A") == u"\uFFFD\uFFFD" u"A", "each byte that starts nothing valid is one U+FFFD");
    Check(!TextFromBytes(std::string_view("\x89PNG\r\n\x1A\n\0\0", 10)), "a picture is not text");
    Check(NoMaskSentence(ClipboardHolder, false)
                  == u"The clipboard holds no mask. Paste or drop a number from 0 to 262143, a console line"
                     u" that sets g_forcePowerDisable, or a server configuration.",
          "the note for a paste with no mask");
    Check(FileTooLongSentence(QuotedName(u"server.cfg"))
                  == u"\"server.cfg\" holds more than 4 MB; a mask is read from 4 MB at most.",
          "the note for a file too long");
}

} // namespace

int main()
{
    BulkCommandsStepByStep();
    CommandLineOnlyWhenItDiffers();
    UnreadableTotalIsLeftAlone();
    ReadsAsTheDesktop();
    std::printf("%s\n", failures == 0 ? "all passed" : "failed");
    return failures == 0 ? 0 : 1;
}
