#pragma once

// The page's elements as the operations see them: a power box and a text
// holder (a label's caption or a text field's text), each a value over the
// element's id. The page's side of each call is in page_library.js.
#include <string>
#include <string_view>

extern "C" {
bool velkaris_box_checked(const char *id);
void velkaris_box_set(const char *id, bool state);
void velkaris_box_raise_change(const char *id);
std::size_t velkaris_text_length(const char *id);
void velkaris_text_copy(char16_t *buffer);
void velkaris_text_set(const char *id, const char16_t *text, std::size_t length);
}

// A check box on the page. Setting it raises its change at once, on a real
// change only, as the desktop's toggled does: the page's own element raises
// none when code sets it.
class PageBox
{
public:
    explicit constexpr PageBox(const char *id) : id(id) { }

    bool isChecked() const { return velkaris_box_checked(id); }
    void setChecked(bool state)
    {
        if (state == isChecked())
            return;
        velkaris_box_set(id, state);
        velkaris_box_raise_change(id);
    }

private:
    const char *id;
};

// A label's caption (its textContent) or a text field's value.
class PageText
{
public:
    explicit constexpr PageText(const char *id) : id(id) { }

    std::u16string text() const
    {
        std::u16string text(velkaris_text_length(id), u'\0');
        velkaris_text_copy(text.data());
        return text;
    }
    void setText(std::u16string_view text) { velkaris_text_set(id, text.data(), text.size()); }

private:
    const char *id;
};
