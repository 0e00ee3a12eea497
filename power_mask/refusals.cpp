#include "refusals.h"

#include "pasted_mask.h"
#include "power_table.h"

#include <initializer_list>

namespace {

std::u16string Joined(std::initializer_list<std::u16string_view> pieces)
{
    std::u16string text;
    for (const std::u16string_view piece : pieces)
        text += piece;
    return text;
}

std::u16string LimitInMegabytes()
{
    return DecimalText(LongestMaskText / (1024 * 1024));
}

} // namespace

std::u16string QuotedName(std::u16string_view name)
{
    return Joined({u"\"", name, u"\""});
}

std::u16string NoMaskSentence(std::u16string_view holder, bool file)
{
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
    return Joined({u"A mask is read from one file at a time, not from ", DecimalText(files), u" files."});
}

std::u16string NotLocalSentence(std::u16string_view shownUrl)
{
    return Joined({QuotedName(shownUrl), u" is not a file on this computer; only local files are read."});
}

std::u16string OtherComputerSentence(std::u16string_view shownUrl, std::u16string_view host)
{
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
    return Joined({holder, u" could not be read: ", reason, u"."});
}

std::u16string FileNotTextSentence(std::u16string_view holder)
{
    return Joined({holder, u" is not text, so it holds no mask."});
}
