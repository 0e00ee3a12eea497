// Writes the web page's window from the window's design, at build time:
// page_export PAGE.html STYLE.css OUT_DIR writes OUT_DIR/index.html, the page
// with its line "@VELKARIS_WINDOW@" replaced by the window's elements (and
// "@VELKARIS_DESCRIPTION@" by what screen readers say of the window), and
// OUT_DIR/velkaris.css, the style sheet with the places, colours and fonts
// of every control after it. The page shows the window before any script runs.
#include "window_design.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

namespace {

std::string Escaped(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string Css(Rgb rgb)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", rgb.red, rgb.green, rgb.blue);
    return hex;
}

// A length of the window's design, in the page's unit for it (--px, page.css):
// one CSS pixel, or more where a user's minimum font size draws the whole
// window larger, so that its text keeps its size against the boxes.
std::string Px(int pixels)
{
    return pixels == 0 ? "0" : "calc(" + std::to_string(pixels) + " * var(--px))";
}

int SmallestFontPixels()
{
    int smallest = 0;
    for (const ControlDesign &design : Design) {
        const int pixels = LookOf(design.look).fontPixels;
        if (pixels > 0 && (smallest == 0 || pixels < smallest))
            smallest = pixels;
    }
    return smallest;
}

std::string FontFamilyList()
{
    std::string list;
    for (const std::string_view family : FontFamilies)
        list.append("\"").append(family).append("\", ");
    return list + "sans-serif";
}

// A box's label is its whole rectangle, so a click anywhere in it toggles the
// box, as on the desktop; its caption names it. Labels ("Reset", "ALL") are
// clicked but take no focus; the hidden pieces are clipped away and never read.
// No element keeps its state over a reload (autocomplete="off"): Firefox
// would give the boxes their earlier states, which no change brings into the
// total.
std::string Element(const ControlDesign &design)
{
    const std::string id(design.name);
    const std::string caption = Escaped(design.caption);
    const LookDesign look = LookOf(design.look);
    const std::string named = look.accessibleName ? " aria-label=\"" + Escaped(look.accessibleName) + "\"" : "";
    switch (design.kind) {
    case Kind::CheckBox:
        return "<label for=\"" + id + "\"><input type=\"checkbox\" id=\"" + id + "\"" +
               (design.tab == 0 ? " autofocus" : "") + " autocomplete=\"off\">" + caption + "</label>";
    case Kind::TextField:
        return "<input type=\"text\" id=\"" + id + "\" value=\"" + caption + "\"" + named +
               " spellcheck=\"false\" autocomplete=\"off\">";
    case Kind::Label:
        if (design.look == Look::CommandLabel) {
            std::string keys;
            for (const AltKey &alt : AltKeys) {
                if (id == alt.control)
                    keys = " aria-keyshortcuts=\"Alt+" + std::string(1, alt.key) + "\"";
            }
            return "<div id=\"" + id + "\" role=\"button\"" + keys + ">" + caption + "</div>";
        }
        return "<div id=\"" + id + "\" aria-hidden=\"true\">" + caption + "</div>";
    case Kind::Shape:
    case Kind::Line:
        return "<div id=\"" + id + "\" aria-hidden=\"true\"></div>";
    case Kind::Timer:
        break;
    }
    return {};
}

std::string Elements()
{
    // In tab order, which is the order of the keyboard's focus and of
    // reading; the drawn boxes, which have no tab position, after them.
    std::string html;
    for (const ControlDesign *design : ByTabPosition())
        html += Element(*design) + "\n";
    for (const ControlDesign &design : Design) {
        if (design.tab < 0 && design.kind != Kind::Timer)
            html += Element(design) + "\n";
    }
    // The note, which page.js shows for as long as the desktop's shows.
    return html + "<div id=\"Notice\" aria-hidden=\"true\" data-lifetime=\"" + std::to_string(NoticeLifetime) +
           "\" hidden></div>\n";
}

std::string Rule(const ControlDesign &design, int layer)
{
    const Placement place = PlacementOf(design);
    // Under #Form1, to outweigh the page's rule for all its controls.
    const std::string selector =
            design.kind == Kind::CheckBox ? "#Form1 > label[for=\"" + std::string(design.name) + "\"]"
                                          : "#Form1 > #" + std::string(design.name);
    std::string rule = selector + " { left: " + Px(place.left) + "; top: " + Px(place.top) +
                       "; width: " + Px(place.width) + "; height: " + Px(place.height) +
                       "; z-index: " + std::to_string(layer) + ";";
    const LookDesign look = LookOf(design.look);
    if (look.fontPixels > 0) {
        rule += " font-size: " + Px(look.fontPixels) + ";";
        if (look.bold)
            rule += " font-weight: bold;";
        if (look.italic)
            rule += " font-style: italic;";
        rule += " color: " + Css(look.text) + "; background: " + Css(look.face) + ";";
        if (look.alignment == Alignment::Centre)
            rule += " text-align: center;";
        // The border is the toolkit's on the desktop: Fusion's, drawn alike.
        if (look.border)
            rule += " border: " + Px(1) + " solid #2e2e2e; border-radius: " + Px(2) + ";";
    }
    switch (design.look) {
    case Look::Frame:
        rule += " border: " + Px(OutlineWidth) + " solid " + Css(look.text) + ";";
        break;
    case Look::Separator:
        rule += " background: " + Css(look.text) + ";";
        break;
    default:
        break;
    }
    return rule + " }\n";
}

std::string Style()
{
    const std::string width = Px(Pixels(ClientWidth));
    const std::string height = Px(Pixels(ClientHeight));
    // page.js scales the window by the user's minimum font size over the smallest of the window's.
    std::string css = "#fit { width: calc(" + width + " * var(--fit, 1)); height: calc(" + height +
                      " * var(--fit, 1)); }\n#Form1 { width: " + width + "; height: " + height +
                      "; background: " + Css(Black) + "; font-family: " + FontFamilyList() +
                      "; font-size: " + Px(LookOf(Look::PowerBox).fontPixels) +
                      "; --smallest-font: " + std::to_string(SmallestFontPixels()) + "; }\n";
    int layer = 1;
    for (const ControlDesign *design : StackedFromBottom())
        css += Rule(*design, layer++);
    return css + "#Form1 > #Notice { width: " + Px(NoticeWidth) + "; z-index: " + std::to_string(layer) + "; }\n";
}

bool Read(const char *path, std::string &text)
{
    std::ifstream in(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
    return bool(in) || in.eof();
}

bool Write(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out.flush());
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PAGE.html STYLE.css OUT_DIR\n", argv[0]);
        return 2;
    }
    std::string page, style;
    if (!Read(argv[1], page) || !Read(argv[2], style)) {
        std::fprintf(stderr, "%s: cannot read %s or %s\n", argv[0], argv[1], argv[2]);
        return 1;
    }
    const std::string marker = "@VELKARIS_WINDOW@\n";
    const std::size_t at = page.find(marker);
    if (at == std::string::npos) {
        std::fprintf(stderr, "%s: %s has no line %s", argv[0], argv[1], marker.c_str());
        return 1;
    }
    page.replace(at, marker.size(), Elements());
    const std::string description = "@VELKARIS_DESCRIPTION@";
    if (const std::size_t place = page.find(description); place != std::string::npos)
        page.replace(place, description.size(), Escaped(WindowDescription));
    const std::string out = argv[3];
    if (!Write(out + "/index.html", page) || !Write(out + "/velkaris.css", style + Style())) {
        std::fprintf(stderr, "%s: cannot write into %s\n", argv[0], argv[3]);
        return 1;
    }
    return 0;
}
