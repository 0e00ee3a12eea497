#pragma once

#include <functional>
#include <string>
#include <string_view>

// Controls that are no widgets, for the operations run without a window:
// a box that runs its change handler itself, on a real change only, as a
// widget's toggled and a page element's change do, and a holder of text.
struct PlainBox
{
    bool checked = false;
    std::function<void()> changed;

    bool isChecked() const { return checked; }
    void setChecked(bool state)
    {
        if (state == checked)
            return;
        checked = state;
        changed();
    }
};

struct PlainText
{
    std::u16string value;

    std::u16string text() const { return value; }
    void setText(std::u16string_view text) { value = text; }
};
