#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// Reads a g_forcePowerDisable mask out of text a user pastes or drops:
// a plain decimal mask, a console line that sets the variable, or a whole
// server configuration, where the last command that sets it counts, read as
// the server reads them: one per line or ';', '//' comments dropped, words
// apart by spaces and tabs, names in any ASCII case. Gives nothing for
// anything else, so that no guess ever reaches the boxes.
// A byte-order mark (U+FEFF), wherever it stands, is not text: files joined
// one after the other carry one at the start of each.
std::optional<int> MaskFromText(std::u16string_view text);

// The longest text read for a mask, in bytes of UTF-8, as a file or the
// clipboard holds it on every platform (a file's limit in its own bytes):
// some fifty times the largest server configurations, and read in about
// 20 ms (bench/mask_reading). Longer text gives nothing.
inline constexpr std::ptrdiff_t LongestMaskText = 4 * 1024 * 1024;

// Whether `text` takes more than LongestMaskText bytes in UTF-8 (a lone
// surrogate as the three of U+FFFD). Counts no further than the limit.
bool LongerThanMaskText(std::u16string_view text);
