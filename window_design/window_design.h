#pragma once

// The window's design as plain data, read by both windows' builders: the
// desktop's (main_window/main_window.cpp, with Qt) and the web page's
// (app/web's page_export, which writes the page's elements at build time).
#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>

enum class Kind { CheckBox, TextField, Label, Shape, Line, Timer };

enum class Look {
    PowerBox,     // white caption on black, window font
    Banner,       // cyan italics on menu-text black, no border
    Instruction,  // bold menu-background grey on menu-text black, no border
    CommandField, // white on dark grey, centred, bordered
    CommandLabel, // bold white caption at the top of a dark-grey face
    Frame,        // 3 px white outline over the label beneath
    HiddenPiece,  // holds a piece of the command; never displayed
    Separator,    // 3 px white rule
    NotDrawn,
};

struct ControlDesign
{
    const char *name;
    Kind kind;
    const char *caption; // UTF-8
    int left, top, width, height; // twips from the client area's top-left corner
    Look look;
    int tab; // tab position; -1 for controls that have none
};

// In stacking order: check boxes and text fields lie above labels, shapes and
// lines, and within each layer a row lies above every row after it.
// Line1 runs from (left, top) to (left + width, top).
inline constexpr ControlDesign Design[] = {
    {"Check5",  Kind::CheckBox,  "Pull",           120, 2160, 1095, 255, Look::PowerBox, 26},
    {"Text3",   Kind::TextField, "Velkaris",       840,    0, 5535, 555, Look::Banner, 25},
    {"Text2",   Kind::TextField, "Select the force powers you want to disable.",
                                                  1560,  720, 3855, 255, Look::Instruction, 24},
    {"Check18", Kind::CheckBox,  "Saber Throw",   4920, 1680, 1215, 255, Look::PowerBox, 23},
    {"Check17", Kind::CheckBox,  "Saber Defense", 4920, 1440, 1575, 255, Look::PowerBox, 22},
    {"Timer1",  Kind::Timer,     "",                 0,    0,    0,   0, Look::NotDrawn, -1},
    {"Text1",   Kind::TextField, "",               120, 2880, 6855, 285, Look::CommandField, 19},
    {"Check16", Kind::CheckBox,  "Saber Offense", 4920, 1200, 1455, 255, Look::PowerBox, 14},
    {"Check15", Kind::CheckBox,  "Sense",         3360, 2160, 1335, 255, Look::PowerBox, 13},
    {"Check14", Kind::CheckBox,  "Drain",         3360, 1920, 1095, 255, Look::PowerBox, 12},
    {"Check13", Kind::CheckBox,  "Team Force",    3360, 1680, 1335, 255, Look::PowerBox, 11},
    {"Check12", Kind::CheckBox,  "Team heal",     3360, 1440, 1095, 255, Look::PowerBox, 10},
    {"Check11", Kind::CheckBox,  "Absorb",        3360, 1200,  855, 255, Look::PowerBox, 9},
    {"Check10", Kind::CheckBox,  "Protect",       1800, 2160, 1095, 255, Look::PowerBox, 8},
    {"Check9",  Kind::CheckBox,  "Rage",          1800, 1920, 1095, 255, Look::PowerBox, 7},
    {"Check8",  Kind::CheckBox,  "Lightning",     1800, 1680, 1215, 255, Look::PowerBox, 6},
    {"Check7",  Kind::CheckBox,  "Grip",          1800, 1440, 1095, 255, Look::PowerBox, 5},
    {"Check6",  Kind::CheckBox,  "Mind Trick",    1800, 1200, 1095, 255, Look::PowerBox, 4},
    {"Check4",  Kind::CheckBox,  "Push",           120, 1920, 1095, 255, Look::PowerBox, 3},
    {"Check3",  Kind::CheckBox,  "Speed",          120, 1680, 1095, 255, Look::PowerBox, 2},
    {"Check2",  Kind::CheckBox,  "Jump",           120, 1440, 1095, 255, Look::PowerBox, 1},
    {"Check1",  Kind::CheckBox,  "Heal",           120, 1200, 1095, 255, Look::PowerBox, 0},
    {"Shape2",  Kind::Shape,     "",              5880, 2400,  855, 255, Look::Frame, -1},
    {"Label6",  Kind::Label,     "ALL",           5880, 2400,  855, 255, Look::CommandLabel, 21},
    {"Label5",  Kind::Label,     " ",             2400, 3840,  255, 375, Look::HiddenPiece, 20},
    {"Label4",  Kind::Label,     "\"",            2760, 3840,  255, 255, Look::HiddenPiece, 18},
    {"Label3",  Kind::Label,     "0",             3120, 3840, 1455, 255, Look::HiddenPiece, 17},
    {"Label2",  Kind::Label,     "set g_forcePowerDisable",
                                                   120, 3840, 2175, 255, Look::HiddenPiece, 16},
    {"Shape1",  Kind::Shape,     "",              4920, 2400,  855, 255, Look::Frame, -1},
    {"Label1",  Kind::Label,     "Reset",         4920, 2400,  855, 255, Look::CommandLabel, 15},
    {"Line1",   Kind::Line,      "",                 0, 2760, 7080,   0, Look::Separator, -1},
};

// The keys that run "ALL" and "Reset" from anywhere in the window, with Alt.
struct AltKey
{
    const char *control;
    char key; // an upper-case letter
};
inline constexpr AltKey AltKeys[] = {{"Label6", 'A'}, {"Label1", 'R'}};

// What screen readers say of the window beside its title.
inline constexpr const char *WindowDescription =
        "Paste a mask, a console line or a server configuration with Ctrl+V or Shift+Insert"
        " outside the text fields, or drop it onto the window, to tick its powers."
        " Ctrl+C outside the text fields copies the console command."
        " Alt+A runs ALL, Alt+R runs Reset.";

// The note over the window's middle that says why nothing was ticked.
inline constexpr int NoticeWidth = 340;     // pixels, inside the 470-pixel window
inline constexpr int NoticeLifetime = 6000; // milliseconds: long enough to read it twice

inline constexpr int ClientWidth = 7050;  // twips
inline constexpr int ClientHeight = 3240; // twips
inline constexpr int OutlineWidth = 3;    // pixels, not twips: a frame's and the line's
inline constexpr int TimerInterval = 1;   // milliseconds

// 1440 twips to the inch at 96 dpi; Qt and browsers scale these
// device-independent pixels for denser screens.
constexpr int Pixels(int twips)
{
    return twips * 96 / 1440;
}

struct Placement
{
    int left, top, width, height; // pixels at 96 dpi
};

// Where a control lies in pixels. A line is centred on its y, as thick as its pen.
Placement PlacementOf(const ControlDesign &design);

struct Rgb
{
    int red, green, blue;
};

inline constexpr Rgb Black{0, 0, 0};
inline constexpr Rgb White{255, 255, 255};
inline constexpr Rgb DarkGrey{64, 64, 64};
inline constexpr Rgb Cyan{0, 192, 192};
// The menu colours, as the standard desktop schemes give them.
inline constexpr Rgb MenuText = Black;
inline constexpr Rgb MenuBackground{212, 208, 200};

// The classic narrow sans-serif metrics first: wider faces clip the captions.
// Windows' "MS Sans Serif" is bitmap-only: it has few fixed sizes, too large
// for these captions, and scales into blocks at 125 % and above.
// "Microsoft Sans Serif" is the same face in outline.
inline constexpr std::array<std::string_view, 4> FontFamilies{
    "Microsoft Sans Serif", "Liberation Sans", "Arimo", "Nimbus Sans"};

enum class Alignment { Left, Centre };

// How a look draws its control's caption or text.
struct LookDesign
{
    int fontPixels; // 0: the control draws no text
    bool bold;
    bool italic;
    Rgb text;
    Rgb face;
    Alignment alignment;
    bool border;
    const char *accessibleName; // for a field whose text is not its name; nullptr otherwise
};

LookDesign LookOf(Look look);

// Check boxes and text fields lie above labels, shapes and lines.
constexpr bool InUpperLayer(Kind kind)
{
    return kind == Kind::CheckBox || kind == Kind::TextField;
}

// std::count_if, not std::ranges': emscripten's libc++ 14 has no ranges::count_if.
inline constexpr std::size_t DrawnCount = std::count_if(std::begin(Design), std::end(Design),
        [](const ControlDesign &design) { return design.kind != Kind::Timer; });
inline constexpr std::size_t TabbedCount = std::count_if(
        std::begin(Design), std::end(Design), [](const ControlDesign &design) { return design.tab >= 0; });

// The drawn controls from the bottom of the stack to its top.
std::array<const ControlDesign *, DrawnCount> StackedFromBottom();

// The controls that have a tab position, by it, labels included: the order
// in which the keyboard's focus and screen readers walk the window.
std::array<const ControlDesign *, TabbedCount> ByTabPosition();
