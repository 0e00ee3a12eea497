/*
 * Turns the static Design table into what a window builder needs: pixel rectangles, drawing
 * attributes and two orderings of the controls. The functions share no mutable state and can run
 * in any order; the returned arrays point into the table rather than copying its rows.
 */
#include "window_design.h"

Placement PlacementOf(const ControlDesign &design)
{
    // Line1 has height 0, so the pen supplies the thickness: 2760 twips is pixel 184, less 3 / 2 =
    // 1, which covers rows 183 to 185.
    if (design.kind == Kind::Line)
        return {Pixels(design.left), Pixels(design.top) - OutlineWidth / 2, Pixels(design.width), OutlineWidth};
    return {Pixels(design.left), Pixels(design.top), Pixels(design.width), Pixels(design.height)};
}

LookDesign LookOf(Look look)
{
    switch (look) {
    case Look::PowerBox:
        return {11, false, false, White, Black, Alignment::Left, false, nullptr};
    case Look::Banner:
        return {32, false, true, Cyan, MenuText, Alignment::Left, false, "Title"};
    case Look::Instruction:
        return {11, true, false, MenuBackground, MenuText, Alignment::Left, false, "Instructions"};
    case Look::CommandField:
        return {11, false, false, White, DarkGrey, Alignment::Centre, true, "Console command"};
    case Look::CommandLabel:
        return {13, true, false, White, DarkGrey, Alignment::Centre, false, nullptr};
    case Look::HiddenPiece:
        return {11, false, false, White, Black, Alignment::Left, false, nullptr};
    case Look::Frame:
    case Look::Separator:
        return {0, false, false, White, Black, Alignment::Left, false, nullptr};
    case Look::NotDrawn:
        break;
    }
    // Reached for NotDrawn; with no default case, compilers can warn about an unhandled Look.
    return {0, false, false, Black, Black, Alignment::Left, false, nullptr};
}

std::array<const ControlDesign *, DrawnCount> StackedFromBottom()
{
    // The table lists each layer from its top down: lower layer first, each
    // read from its last row up.
    std::array<const ControlDesign *, DrawnCount> stack{};
    std::size_t next = 0;
    for (const bool upperLayer : {false, true}) {
        for (auto it = std::rbegin(Design); it != std::rend(Design); ++it) {
            // Must select the same rows as DrawnCount: more would overrun the array, fewer would
            // leave null pointers at its end.
            if (it->kind != Kind::Timer && InUpperLayer(it->kind) == upperLayer)
                stack[next++] = &*it;
        }
    }
    return stack;
}

std::array<const ControlDesign *, TabbedCount> ByTabPosition()
{
    std::array<const ControlDesign *, TabbedCount> byTab{};
    std::size_t next = 0;
    for (const ControlDesign &design : Design) {
        if (design.tab >= 0)
            byTab[next++] = &design;
    }
    // Tab numbers may have gaps but should be unique, since std::sort leaves the order of equal
    // ones unspecified.
    std::sort(byTab.begin(), byTab.end(),
              [](const ControlDesign *a, const ControlDesign *b) { return a->tab < b->tab; });
    return byTab;
}
