#include "pasted_mask.h"

#include "power_table.h"

#include <initializer_list>
#include <string>

namespace {

using Text = std::u16string_view;

// The server's own blanks between words. U+00A0 and the other Unicode spaces
// are no blanks to it, and a reader that took them would guess.
bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

bool IsAsciiSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// What a trimmed text loses at its ends: Unicode's spaces and line breaks, so
// that a number copied out of a web page with a no-break space after it still
// reads. Only between words do they count for nothing.
bool IsSpace(char16_t c)
{
    return IsAsciiSpace(c) || c == u'\u0085' || c == u'\u00A0' || c == u'\u1680'
           || (c >= u'\u2000' && c <= u'\u200A') || c == u'\u2028' || c == u'\u2029'
           || c == u'\u202F' || c == u'\u205F' || c == u'\u3000';
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

Text Trimmed(Text text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Takes `word` (lower-case ASCII) off the front of `text` in any ASCII case,
// as the server compares names; a Kelvin sign is no 'k' to it.
bool TakeWord(Text &text, std::string_view word)
{
    if (text.size() < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z')
            c += u'a' - u'A';
        if (c != char16_t(word[i]))
            return false;
    }
    text.remove_prefix(word.size());
    return true;
}

// Takes one or more blanks off the front of `text`.
bool TakeBlanks(Text &text)
{
    std::size_t count = 0;
    while (count < text.size() && IsBlank(text[count]))
        ++count;
    text.remove_prefix(count);
    return count > 0;
}

// A word followed by blanks, taken only if both are there.
bool TakeWordAndBlanks(Text &text, std::string_view word)
{
    Text rest = text;
    if (!TakeWord(rest, word) || !TakeBlanks(rest))
        return false;
    text = rest;
    return true;
}

// "set", "seta", "sets" or "setu", followed by blanks.
void TakeSetAndBlanks(Text &text)
{
    Text rest = text;
    if (!TakeWord(rest, "set"))
        return;
    for (const std::string_view variant : {"a", "s", "u"}) {
        if (TakeWord(rest, variant))
            break;
    }
    if (TakeBlanks(rest))
        text = rest;
}

std::optional<int> DecimalMask(Text digits)
{
    if (digits.empty())
        return std::nullopt;
    int mask = 0;
    for (const char16_t c : digits) {
        if (!IsDigit(c))
            return std::nullopt;
        mask = mask * 10 + (c - u'0');
        if (mask > int(FullMask))
            return std::nullopt;
    }
    return mask;
}

// The value of a command that sets g_forcePowerDisable, as written after the
// name; nothing for any other command. The forms: an optional '/' or '\',
// "rcon", "set", "seta", "sets" or "setu", the name, blanks, the value.
std::optional<Text> SettingValue(Text command)
{
    command = Trimmed(command);
    if (!command.empty() && (command.front() == u'/' || command.front() == u'\\'))
        command.remove_prefix(1);
    TakeWordAndBlanks(command, "rcon");
    TakeSetAndBlanks(command);
    if (!TakeWord(command, "g_forcepowerdisable") || !TakeBlanks(command))
        return std::nullopt;
    // The value starts with no ASCII space: a line with a form feed there sets nothing.
    if (command.empty() || IsAsciiSpace(command.front()))
        return std::nullopt;
    return command;
}

// Splits text as the server's console does: a line break or a ';' outside
// double quotes ends a command, and '//' outside quotes comments out the rest
// of its line. Calls `take` with each command, in order.
template <typename Take>
void ForEachCommand(Text text, Take take)
{
    std::size_t start = 0;
    bool quoted = false;
    bool comment = false;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char16_t c = i < text.size() ? text[i] : u'\n';
        const bool lineEnd = c == u'\n' || c == u'\r';
        if (lineEnd) {
            if (!comment)
                take(text.substr(start, i - start));
            quoted = comment = false;
            start = i + 1;
        } else if (comment) {
            continue;
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == u';') {
            take(text.substr(start, i - start));
            start = i + 1;
        } else if (c == u'/' && i + 1 < text.size() && text[i + 1] == u'/') {
            take(text.substr(start, i - start));
            comment = true;
        }
    }
}

} // namespace

bool LongerThanMaskText(Text text)
{
    // Each unit takes at least one byte, so a longer text needs no count.
    if (text.size() > std::size_t(LongestMaskText))
        return true;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < text.size() && bytes <= std::size_t(LongestMaskText); ++i) {
        const char16_t c = text[i];
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes > std::size_t(LongestMaskText);
}

std::optional<int> MaskFromText(Text handed)
{
    if (LongerThanMaskText(handed))
        return std::nullopt;
    // Copied only when it holds a byte-order mark.
    std::u16string withoutMarks;
    Text text = handed;
    if (handed.find(u'\uFEFF') != Text::npos) {
        withoutMarks.reserve(handed.size());
        for (const char16_t c : handed) {
            if (c != u'\uFEFF')
                withoutMarks += c;
        }
        text = withoutMarks;
    }

    const Text trimmed = Trimmed(text);
    bool plainDecimal = !trimmed.empty();
    for (std::size_t i = 0; plainDecimal && i < trimmed.size(); ++i)
        plainDecimal = IsDigit(trimmed[i]);
    if (plainDecimal)
        return DecimalMask(trimmed);

    std::optional<Text> lastValue;
    ForEachCommand(text, [&lastValue](Text command) {
        if (const std::optional<Text> value = SettingValue(command))
            lastValue = value;
    });
    if (!lastValue)
        return std::nullopt;

    const Text value = Trimmed(*lastValue);
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
        return DecimalMask(value.substr(1, value.size() - 2));
    return DecimalMask(value);
}
