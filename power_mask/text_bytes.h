#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text that bytes from a file, a clipboard or a drop hold, decoded as a
// text editor saves it: UTF-8 or UTF-16, big- or little-endian, each with or
// without a byte-order mark (UTF-16 without one where every other byte is NUL,
// as an editor writes mostly-ASCII text). Bytes that are no valid UTF-8 but
// hold no NUL are read as UTF-8 all the same: an older 8-bit configuration
// still gives its digits. Gives nothing for bytes that are not text at all.
// Decodes as Qt's QStringDecoder does, so every platform reads the same text.
// The text is written into `room`'s memory (emptied first) where it has room
// enough: memory the caller set aside for a long text.
std::optional<std::u16string> TextFromBytes(std::string_view bytes, std::u16string room = {});
