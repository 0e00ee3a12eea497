#pragma once

// The page's elements as the operations see them: a power box, a label's
// caption and a text field's text, each over the element's id. The page's
// side of each call is in page_library.js.
#include <string>
#include <string_view>

extern "C" {
bool velkaris_box_checked(const char *id);
void velkaris_box_set(const char *id, bool state);
void velkaris_box_raise_change(const char *id);
std::size_t velkaris_text_length(const char *id);
void velkaris_text_copy(char16_t *buffer);
void velkaris_text_set(const char *id, const char16_t *text, std::size_t length);
void velkaris_watch_edits(const char *id, bool *edited);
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

// What a label or field holds as the operations read it: a view of the text
// its control keeps, so a tick copies nothing. It lasts until the control's
// next setText, which no operation reads past.
class KeptText
{
public:
    explicit KeptText(const std::u16string &text) : text(text) { }
    operator std::u16string_view() const { return text; }
    operator std::u16string() const { return text; }

private:
    const std::u16string &text;
};

// The text of a page element, copied across from the page.
inline std::u16string PageTextOf(const char *id)
{
    std::u16string text(velkaris_text_length(id), u'\0');
    velkaris_text_copy(text.data());
    return text;
}

// A label's caption (its textContent). Only the program writes a label, so
// the caption is read from the page once and is from then on what the
// program last wrote: the timer's tick reads four labels without a call
// into the page.
class PageLabel
{
public:
    explicit PageLabel(const char *id) : id(id) { }

    KeptText text() const
    {
        if (!read) {
            kept = PageTextOf(id);
            read = true;
        }
        return KeptText(kept);
    }
    void setText(std::u16string_view text)
    {
        kept.assign(text);
        read = true;
        velkaris_text_set(id, text.data(), text.size());
    }

private:
    const char *id;
    mutable std::u16string kept;
    mutable bool read = false;
};

// A text field's value, which the user can change as well. The page sets
// `edited` at each change the user makes, and only then is the text copied
// across: a tick where nothing changed makes no call into the page.
class PageField
{
public:
    explicit PageField(const char *id) : id(id) { }

    KeptText text() const
    {
        if (!watched) {
            velkaris_watch_edits(id, &edited);
            watched = true;
            edited = true;
        }
        if (edited) {
            edited = false;
            kept = PageTextOf(id);
        }
        return KeptText(kept);
    }
    void setText(std::u16string_view text)
    {
        kept.assign(text);
        velkaris_text_set(id, text.data(), text.size());
    }

private:
    const char *id;
    mutable std::u16string kept;
    mutable bool watched = false;
    mutable bool edited = false;
};
