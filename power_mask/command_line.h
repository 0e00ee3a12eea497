#pragma once

#include "power_table.h"

#include <string>
#include <string_view>

// A field rewritten with the text it already holds loses its selection and
// caret on the desktop (QLineEdit::setText), and a field rewritten every
// millisecond could then never be copied from. This leaves it alone when it
// already holds `text`.
template <TextHolder Field>
void ReplaceText(Field &&field, std::u16string_view text)
{
    if (std::u16string_view(HeldText(field)) != text)
        field.setText(text);
}

// Joins prefix, separator, quote, total and quote into the console command
// and shows it in `field`. Runs on every timer tick.
template <TextHolder Label, TextHolder Field>
void RefreshCommandLine(const Label &prefix, const Label &separator, const Label &quote,
                        const Label &total, Field &&field)
{
    const auto prefixText = HeldText(prefix);
    const auto separatorText = HeldText(separator);
    const auto quoteText = HeldText(quote);
    const auto totalText = HeldText(total);
    const std::u16string_view pieces[] = {prefixText, separatorText, quoteText, totalText, quoteText};
    std::size_t length = 0;
    for (const std::u16string_view piece : pieces)
        length += piece.size();
    std::u16string line;
    line.reserve(length);
    for (const std::u16string_view piece : pieces)
        line += piece;
    ReplaceText(field, line);
}
