/*
 * Converts between numbers and their decimal digits, and from UTF-16 to UTF-8. TogglePower reads
 * the running total with WholeNumberInRange, writes the new one with DecimalText, and uses Utf8 to
 * quote a total it cannot read in its warning.
 */
#include "power_table.h"

#include <charconv>

std::optional<double> WholeNumberInRange(std::u16string_view text)
{
    // Six digits are enough for 262143; a longer text is refused even when it only has leading
    // zeros.
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    double value = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    // Six digits reach 999999, so the length alone does not keep the value in range.
    if (value > FullMask)
        return std::nullopt;
    return value;
}

std::u16string DecimalText(unsigned long long value)
{
    char digits[20]; // the most an unsigned long long has
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::u16string(digits, end);
}

std::string Utf8(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00
            && text[i + 1] < 0xE000) {
            // Takes both halves of a pair, the low one through ++i: D83D DE00 gives 0x10000 +
            // 0xF400 + 0x200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            bytes += char(c);
        } else if (c < 0x800) {
            bytes += char(0xC0 | c >> 6);
            bytes += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes += char(0xE0 | c >> 12);
            bytes += char(0x80 | (c >> 6 & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        } else {
            bytes += char(0xF0 | c >> 18);
            bytes += char(0x80 | (c >> 12 & 0x3F));
            bytes += char(0x80 | (c >> 6 & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}
