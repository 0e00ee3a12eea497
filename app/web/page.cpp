// Velkaris on the web: the operations, the power table and the mask reader,
// the desktop's own, over the page's elements (page_controls.h). The page
// shows the window before this runs; main() binds its events (page.js's
// bindEvents), and from then on the page calls in here.
#include "bulk_commands.h"
#include "command_line.h"
#include "page_controls.h"
#include "pasted_mask.h"
#include "power_table.h"
#include "refusals.h"
#include "text_bytes.h"
#include "window_design.h"

#include <emscripten/emscripten.h>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>

extern "C" {
void velkaris_handed_text(char16_t *buffer, std::size_t length);
void velkaris_handed_bytes(char *buffer);
void velkaris_bind_box(const char *id, int bit);
void velkaris_bind_events(int interval);
void velkaris_show_note(const char16_t *text, std::size_t length);
void velkaris_hide_note();
}

namespace {

std::array<PageBox, PowerCount> boxes = []<std::size_t... bit>(std::index_sequence<bit...>) {
    return std::array<PageBox, PowerCount>{PageBox(PowerTable[bit].box)...};
}(std::make_index_sequence<PowerCount>()); // in bit order
const std::array<PageBox *, PowerCount> powerBoxes = [] {
    std::array<PageBox *, PowerCount> pointers{};
    for (std::size_t bit = 0; bit < PowerCount; ++bit)
        pointers[bit] = &boxes[bit];
    return pointers;
}();

PageLabel Label2("Label2"); // command prefix
PageLabel Label3("Label3"); // running total
PageLabel Label4("Label4"); // quote
PageLabel Label5("Label5"); // separator
PageField Text1("Text1");   // console command

void ShowNote(const std::u16string &why)
{
    velkaris_show_note(why.data(), why.size());
}

std::u16string Handed(std::size_t length)
{
    std::u16string text(length, u'\0');
    velkaris_handed_text(text.data(), length);
    return text;
}

// As the desktop does: a mask ticks the boxes through the path "ALL" and
// "Reset" take, and any note about an earlier refusal goes; no mask says why.
void SetPowersFrom(std::u16string_view text, std::u16string_view holder, bool file)
{
    if (const std::optional<int> mask = MaskFromText(text)) {
        velkaris_hide_note();
        SetPowers<PageBox>(*mask, powerBoxes);
    } else {
        ShowNote(NoMaskSentence(holder, file));
    }
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void velkaris_toggle_power(int bit)
{
    TogglePower(PowerTable[std::size_t(bit)], boxes[std::size_t(bit)], Label3);
}

EMSCRIPTEN_KEEPALIVE void velkaris_select_all_powers()
{
    SelectAllPowers<PageBox>(powerBoxes);
}

EMSCRIPTEN_KEEPALIVE void velkaris_reset_powers()
{
    ResetPowers<PageBox>(powerBoxes, Label3);
}

EMSCRIPTEN_KEEPALIVE void velkaris_refresh_command_line()
{
    RefreshCommandLine(Label2, Label5, Label4, Label3, Text1);
}

EMSCRIPTEN_KEEPALIVE std::size_t velkaris_longest_text()
{
    return std::size_t(LongestMaskText);
}

// Text pasted (0) or dropped (1), of which the page hands over at most one
// unit more than is read: each unit is a byte of UTF-8 or more.
EMSCRIPTEN_KEEPALIVE void velkaris_text_handed(int way, std::size_t length)
{
    const std::u16string_view holder = way == 0 ? ClipboardHolder : DroppedTextHolder;
    const std::u16string text = Handed(length);
    if (LongerThanMaskText(text)) {
        ShowNote(TooLongSentence(holder));
        return;
    }
    SetPowersFrom(text, holder, false);
}

// A file's name and its first bytes, at most one more than is read.
EMSCRIPTEN_KEEPALIVE void velkaris_file_handed(std::size_t nameLength, std::size_t byteCount)
{
    const std::u16string holder = QuotedName(Handed(nameLength));
    if (byteCount > std::size_t(LongestMaskText)) {
        ShowNote(FileTooLongSentence(holder));
        return;
    }
    std::string bytes(byteCount, '\0');
    velkaris_handed_bytes(bytes.data());
    const std::optional<std::u16string> text = TextFromBytes(bytes);
    if (!text)
        ShowNote(FileNotTextSentence(holder));
    else if (LongerThanMaskText(*text)) // UTF-16 of more than the limit in UTF-8
        ShowNote(FileTooLongSentence(holder));
    else
        SetPowersFrom(*text, holder, true);
}

// A file that was not read: a folder, or one the browser could not read,
// for the reason that follows its name.
EMSCRIPTEN_KEEPALIVE void velkaris_file_refused(std::size_t nameLength, std::size_t reasonLength, bool folder)
{
    const std::u16string handed = Handed(nameLength + reasonLength);
    const std::u16string holder = QuotedName(std::u16string_view(handed).substr(0, nameLength));
    ShowNote(folder ? FolderSentence(holder)
                    : UnreadableSentence(holder, std::u16string_view(handed).substr(nameLength)));
}

EMSCRIPTEN_KEEPALIVE void velkaris_files_handed(std::size_t count)
{
    ShowNote(ManyFilesSentence(count));
}

// One URL in place of a file, as a text/uri-list holds it: a file: URL,
// which a page cannot open, or the URL of something not on this computer.
EMSCRIPTEN_KEEPALIVE void velkaris_url_handed(std::size_t length)
{
    const std::u16string url = Handed(length);
    std::u16string scheme = url.substr(0, 5);
    for (char16_t &c : scheme)
        c = c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
    if (scheme != u"file:") {
        ShowNote(NotLocalSentence(ShownUrl(url)));
        return;
    }
    // The file's name: the path's last segment.
    std::u16string_view name = std::u16string_view(url).substr(0, url.find_first_of(u"?#"));
    if (const std::size_t slash = name.rfind(u'/'); slash != std::u16string_view::npos)
        name.remove_prefix(slash + 1);
    ShowNote(UnreadableSentence(QuotedName(ShownUrl(name)),
                                u"a web page may read a file only when it is dropped or pasted as a file"));
}

} // extern "C"

int main()
{
    for (const ForcePower &power : PowerTable)
        velkaris_bind_box(power.box, power.bit);
    velkaris_bind_events(TimerInterval);
}
