/*
 * Builds the sentences that say why text, a file or a URL gave no mask, and makes a URL fit to be
 * shown in them. ShownUrl first drops the password through WithoutPassword, then decodes what can
 * be decoded without changing the meaning. The sentences that take a shown URL only put quotes
 * around it, so a URL has to go through ShownUrl before it is handed to them. Those that take a
 * holder insert it as it stands, so a file's name needs QuotedName first.
 */
#include "refusals.h"

#include "pasted_mask.h"
#include "power_table.h"

#include <algorithm>
#include <initializer_list>

namespace {

std::u16string Joined(std::initializer_list<std::u16string_view> pieces)
{
    std::u16string text;
    for (const std::u16string_view piece : pieces)
        text += piece;
    return text;
}

// Whole division: 4 * 1024 * 1024 bytes give "4", and a limit between two megabytes would be shown
// rounded down.
std::u16string LimitInMegabytes()
{
    return DecimalText(LongestMaskText / (1024 * 1024));
}

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// The byte that a %XX at `at` encodes, if it is one.
int EncodedByte(std::u16string_view url, std::size_t at)
{
    // The length is tested first because ShownUrl also asks about positions past the end; a
    // cut-off "%4" gives -1 like any other text that is no triplet.
    if (at + 2 >= url.size() || url[at] != u'%' || HexDigit(url[at + 1]) < 0 || HexDigit(url[at + 2]) < 0)
        return -1;
    return HexDigit(url[at + 1]) * 16 + HexDigit(url[at + 2]);
}

bool ShownDecoded(char32_t c)
{
    if (c >= 0x80)
        return true;
    // ASCII outside this list stays encoded because decoding could change what the URL says:
    // "%2541" would turn into "%41", which reads as an encoded 'A'.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
           || c == u'.' || c == u'_' || c == u'~' || c == u' ';
}

// The URL without the password of its authority: "user:secret@host" becomes "user@host".
std::u16string WithoutPassword(std::u16string_view url)
{
    // Counts the characters of the scheme: a letter first, then also digits, '+', '-' and '.'.
    std::size_t scheme = 0;
    while (scheme < url.size()
           && ((url[scheme] >= u'a' && url[scheme] <= u'z') || (url[scheme] >= u'A' && url[scheme] <= u'Z')
               || (scheme > 0 && ((url[scheme] >= u'0' && url[scheme] <= u'9') || url[scheme] == u'+'
                                  || url[scheme] == u'-' || url[scheme] == u'.'))))
        ++scheme;
    if (scheme == 0 || url.substr(scheme, 3) != u"://")
        return std::u16string(url);
    const std::size_t start = scheme + 3;
    // With no '/', '?' or '#' the search gives npos, which min turns into the end of the URL.
    const std::size_t end = std::min(url.find_first_of(u"/?#", start), url.size());
    const std::u16string_view authority = url.substr(start, end - start);
    const std::size_t at = authority.rfind(u'@');
    if (at == std::u16string_view::npos)
        return std::u16string(url);
    const std::size_t colon = authority.substr(0, at).find(u':');
    if (colon == std::u16string_view::npos)
        return std::u16string(url);
    return Joined({url.substr(0, start + colon), url.substr(start + at)});
}

} // namespace

std::u16string ShownUrl(std::u16string_view url)
{
    // Holds the characters that `text` views, so it has to live as long as the loop below.
    const std::u16string bare = WithoutPassword(url);
    const std::u16string_view text = bare;
    std::u16string shown;
    shown.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const int lead = EncodedByte(text, i);
        if (lead < 0) {
            shown += text[i++];
            continue;
        }
        // One character's bytes, each %XX: a lead byte and its continuation bytes.
        std::size_t length = 0;
        char32_t c = 0;
        char32_t least = 0;
        // The lead byte gives the length of the sequence, its own payload bits and the least value
        // that needs that length. Bytes that can start no sequence, 0x80 to 0xC1 and 0xF5 upwards,
        // leave the length at 0, which makes the sequence invalid.
        if (lead < 0x80)
            length = 1, c = char32_t(lead);
        else if (lead >= 0xC2 && lead < 0xE0)
            length = 2, c = lead & 0x1F, least = 0x80;
        else if (lead >= 0xE0 && lead < 0xF0)
            length = 3, c = lead & 0x0F, least = 0x800;
        else if (lead >= 0xF0 && lead < 0xF5)
            length = 4, c = lead & 0x07, least = 0x10000;
        bool valid = length > 0;
        for (std::size_t k = 1; valid && k < length; ++k) {
            // Each encoded byte takes three characters of the URL, hence 3 * k. "%C3%A9" starts
            // with c = 3 and ends with 3 << 6 | 0x29 = 0xE9, an 'é'.
            const int next = EncodedByte(text, i + 3 * k);
            valid = next >= 0 && (next & 0xC0) == 0x80;
            c = c << 6 | char32_t(next & 0x3F);
        }
        // `least` refuses overlong forms: "%E0%80%AF" comes to 0x2F, below 0x800. Surrogates and
        // values past U+10FFFF are no characters either.
        valid = valid && c >= least && (c < 0xD800 || c >= 0xE000) && c <= 0x10FFFF && ShownDecoded(c);
        if (!valid) {
            // Only the first triplet is copied as it stands; the next one is judged anew, so
            // "%E2%41" is shown as "%E2A".
            shown += text.substr(i, 3);
            i += 3;
            continue;
        }
        if (c < 0x10000) {
            shown += char16_t(c);
        } else {
            // Past U+FFFF the character needs two UTF-16 units, ten bits of c - 0x10000 in each.
            shown += char16_t(0xD800 + ((c - 0x10000) >> 10));
            shown += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        i += 3 * length;
    }
    return shown;
}

std::u16string QuotedName(std::u16string_view name)
{
    return Joined({u"\"", name, u"\""});
}

std::u16string NoMaskSentence(std::u16string_view holder, bool file)
{
    // The range is written out here, so it has to change along with PowerCount, from which
    // FullMask is computed.
    const std::u16string_view readable = u"a number from 0 to 262143, a console line that sets"
                                         u" g_forcePowerDisable, or a server configuration.";
    if (file)
        return Joined({holder, u" holds no mask. A mask is read from ", readable});
    return Joined({holder, u" holds no mask. Paste or drop ", readable});
}

std::u16string TooLongSentence(std::u16string_view holder)
{
    const std::u16string limit = LimitInMegabytes();
    return Joined({holder, u" holds more than ", limit, u" MB of text; a mask is read from ", limit,
                   u" MB at most."});
}

std::u16string NotTextSentence(HandedOver way)
{
    if (way == HandedOver::Clipboard)
        return u"What the clipboard holds is not text, so it gives no mask.";
    return u"What was dropped is not text, so it gives no mask.";
}

std::u16string ManyFilesSentence(std::size_t files)
{
    // The string from DecimalText lives until the whole expression ends, so the view of it in the
    // list is still valid while Joined copies it.
    return Joined({u"A mask is read from one file at a time, not from ", DecimalText(files), u" files."});
}

std::u16string NotLocalSentence(std::u16string_view shownUrl)
{
    return Joined({QuotedName(shownUrl), u" is not a file on this computer; only local files are read."});
}

std::u16string OtherComputerSentence(std::u16string_view shownUrl, std::u16string_view host)
{
    // The host gets its own quotes here, so it is handed over without any.
    return Joined({QuotedName(shownUrl), u" is a file on the computer ", QuotedName(host),
                   u", not on this one; only local files are read."});
}

std::u16string NetworkPathSentence(std::u16string_view shownUrl)
{
    return Joined({QuotedName(shownUrl), u" is a file on another computer, not on this one; only local files are read."});
}

std::u16string FolderSentence(std::u16string_view holder)
{
    return Joined({holder, u" is a folder, not a server configuration."});
}

std::u16string NotPlainFileSentence(std::u16string_view holder)
{
    return Joined({holder, u" is not a plain file, so it is not read."});
}

std::u16string FileTooLongSentence(std::u16string_view holder)
{
    const std::u16string limit = LimitInMegabytes();
    return Joined({holder, u" holds more than ", limit, u" MB; a mask is read from ", limit, u" MB at most."});
}

std::u16string FileNameNotUtf8Sentence(std::u16string_view holder)
{
    return Joined({holder, u" could not be read: its name is not valid in this system's encoding of file"
                           u" names, UTF-8."});
}

std::u16string UnreadableSentence(std::u16string_view holder, std::u16string_view reason)
{
    // The full stop is added here, so `reason` should come without one.
    return Joined({holder, u" could not be read: ", reason, u"."});
}

std::u16string FileNotTextSentence(std::u16string_view holder)
{
    return Joined({holder, u" is not text, so it holds no mask."});
}
