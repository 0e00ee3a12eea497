#include "text_bytes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

using Bytes = std::string_view;

enum class Utf16 { LittleEndian, BigEndian };

// Little- or big-endian UTF-16 without a byte-order mark: the high byte of
// each character, the odd byte (LE) or even byte (BE), is NUL for nearly all
// of it, and no low byte is.
std::optional<Utf16> Utf16WithoutMark(Bytes bytes)
{
    if (bytes.size() < 2 || bytes.size() % 2 != 0)
        return std::nullopt;
    const std::size_t characters = bytes.size() / 2;
    const auto mostly = [characters](std::size_t count) { return count * 10 >= characters * 9; };
    std::size_t nulAtEven = 0;
    std::size_t nulAtOdd = 0;
    // A block at a time, and no more once the rest could not make either
    // order hold: UTF-8 shows as much in its first block.
    constexpr std::size_t Block = 4096;
    for (std::size_t block = 0; block < bytes.size(); block += Block) {
        const std::size_t end = std::min(bytes.size(), block + Block);
        for (std::size_t i = block; i < end; i += 2) {
            nulAtEven += bytes[i] == '\0';
            nulAtOdd += bytes[i + 1] == '\0';
        }
        const std::size_t unseen = (bytes.size() - end) / 2;
        if (!(nulAtEven == 0 && mostly(nulAtOdd + unseen)) && !(nulAtOdd == 0 && mostly(nulAtEven + unseen)))
            return std::nullopt;
    }
    if (nulAtEven == 0 && mostly(nulAtOdd))
        return Utf16::LittleEndian;
    if (nulAtOdd == 0 && mostly(nulAtEven))
        return Utf16::BigEndian;
    return std::nullopt;
}

// Every code unit as it stands, lone surrogates too; a leading byte-order
// mark is dropped and an odd last byte, half a character, is left out.
std::u16string FromUtf16(Bytes bytes, Utf16 order, std::u16string text)
{
    text.clear();
    text.reserve(bytes.size() / 2);
    const int high = order == Utf16::LittleEndian ? 1 : 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text += char16_t(static_cast<unsigned char>(bytes[i + high]) << 8
                         | static_cast<unsigned char>(bytes[i + 1 - high]));
    }
    if (!text.empty() && text.front() == u'\uFEFF')
        text.erase(0, 1);
    return text;
}

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

void AppendCodePoint(std::u16string &text, char32_t c)
{
    if (c < 0x10000) {
        text += char16_t(c);
    } else {
        text += char16_t(0xD800 + ((c - 0x10000) >> 10));
        text += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

// The ASCII bytes from `i` on, at most a block of them, appended: room made
// once a block (zeroed while it is in the cache), widened in place eight at a
// time, with no check of capacity per character. Gives where they end.
// Configurations are nearly all ASCII.
std::size_t AppendAscii(Bytes bytes, std::size_t i, std::u16string &text)
{
    constexpr std::size_t Block = 4096;
    constexpr std::uint64_t HighBits = 0x8080808080808080u;
    const std::size_t start = text.size();
    const std::size_t most = std::min(Block, bytes.size() - i);
    text.resize(start + most);
    char16_t *out = text.data() + start;
    const auto at = [bytes, i](std::size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
    std::size_t k = 0;
    for (std::uint64_t eight = 0; k + 8 <= most; k += 8) {
        std::memcpy(&eight, bytes.data() + i + k, 8);
        if (eight & HighBits)
            break;
        for (std::size_t j = 0; j < 8; ++j)
            out[k + j] = char16_t(at(k + j));
    }
    for (; k < most && at(k) < 0x80; ++k)
        out[k] = char16_t(at(k));
    text.resize(start + k);
    return i + k;
}

// UTF-8 as Qt decodes it in one go: a leading byte-order mark dropped; a byte
// that starts no valid sequence (an overlong form, a surrogate, past U+10FFFF,
// a stray continuation byte) becomes one U+FFFD and decoding goes on at the
// next byte; a sequence cut off by the end is left out.
std::u16string FromUtf8(Bytes bytes, std::u16string text)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    text.clear();
    text.reserve(bytes.size());
    const auto at = [bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (at(i) < 0x80) {
            i = AppendAscii(bytes, i, text);
            continue;
        }
        const unsigned char lead = at(i++);
        std::size_t length = 0;
        char32_t c = 0;
        char32_t least = 0;
        if (lead < 0xC2) {
            text += u'\uFFFD';
            continue;
        } else if (lead < 0xE0) {
            length = 2, c = lead & 0x1F, least = 0x80;
        } else if (lead < 0xF0) {
            length = 3, c = lead & 0x0F, least = 0x800;
        } else if (lead < 0xF5) {
            length = 4, c = lead & 0x07, least = 0x10000;
        } else {
            text += u'\uFFFD';
            continue;
        }
        const std::size_t left = bytes.size() - i;
        if (left < length - 1) {
            const bool broken = (left > 0 && !IsContinuation(at(i)))
                                || (left > 1 && !IsContinuation(at(i + 1)));
            if (!broken)
                break;
            text += u'\uFFFD';
            continue;
        }
        bool valid = true;
        for (std::size_t k = 0; valid && k < length - 1; ++k) {
            valid = IsContinuation(at(i + k));
            c = c << 6 | (at(i + k) & 0x3F);
        }
        if (!valid || c < least || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) {
            text += u'\uFFFD';
            continue;
        }
        AppendCodePoint(text, c);
        i += length - 1;
    }
    return text;
}

} // namespace

std::optional<std::u16string> TextFromBytes(Bytes bytes, std::u16string room)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return FromUtf8(bytes, std::move(room));
    if (bytes.starts_with("\xFF\xFE"))
        return FromUtf16(bytes, Utf16::LittleEndian, std::move(room));
    if (bytes.starts_with("\xFE\xFF"))
        return FromUtf16(bytes, Utf16::BigEndian, std::move(room));
    if (const std::optional<Utf16> order = Utf16WithoutMark(bytes))
        return FromUtf16(bytes, *order, std::move(room));
    // No text editor writes NUL into UTF-8 or an 8-bit encoding; images,
    // archives and programs are full of them.
    if (bytes.find('\0') != Bytes::npos)
        return std::nullopt;
    return FromUtf8(bytes, std::move(room));
}
