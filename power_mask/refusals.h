#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The sentences of the note that says why handed-over text ticked nothing,
// the same on every platform. A holder names where the text came from: one of
// the three below, or a file's name as QuotedName gives it.
inline constexpr std::u16string_view ClipboardHolder = u"The clipboard";
inline constexpr std::u16string_view DroppedTextHolder = u"The dropped text";
inline constexpr std::u16string_view StandardInputHolder = u"The standard input";
std::u16string QuotedName(std::u16string_view name);

enum class HandedOver { Clipboard, Drop };

// Text, handed over or read, that gives no mask.
std::u16string NoMaskSentence(std::u16string_view holder, bool file);
std::u16string TooLongSentence(std::u16string_view holder);
std::u16string NotTextSentence(HandedOver way);

// A URL as the sentences show it, from its encoded form (a line of a
// text/uri-list): without its password, which a note would show to anyone
// near the screen, and with what is percent-encoded decoded where that
// changes nothing it says: letters, digits, "-._~", spaces and valid UTF-8;
// delimiters, '%' and control characters stay encoded. As Qt's
// QUrl::toDisplayString shows a URL that it has read.
std::u16string ShownUrl(std::u16string_view url);

// Files that are not read.
std::u16string ManyFilesSentence(std::size_t files);
std::u16string NotLocalSentence(std::u16string_view shownUrl);
// A file URL that names another computer, by its host or as a network path.
std::u16string OtherComputerSentence(std::u16string_view shownUrl, std::u16string_view host);
std::u16string NetworkPathSentence(std::u16string_view shownUrl);
std::u16string FolderSentence(std::u16string_view holder);
std::u16string NotPlainFileSentence(std::u16string_view holder);
std::u16string FileTooLongSentence(std::u16string_view holder);
std::u16string FileNameNotUtf8Sentence(std::u16string_view holder);
std::u16string UnreadableSentence(std::u16string_view holder, std::u16string_view reason);
std::u16string FileNotTextSentence(std::u16string_view holder);
