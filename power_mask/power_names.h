#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// Powers named on the command line: each by its caption in any ASCII case,
// with one space, '-' or '_' between its words ("Team heal", "team-heal",
// "TEAM_HEAL"), or "all" for every power.
inline constexpr std::u16string_view AllPowersName = u"all";

// The bit of the power that `name` names; nothing for any other name.
std::optional<int> PowerBitNamed(std::u16string_view name);

// The mask that disables the named powers, a power named twice once; or
// else the first name that names no power.
struct NamedPowers
{
    std::optional<int> mask;
    std::u16string_view unknown; // with no mask
};
NamedPowers MaskFromNames(std::span<const std::u16string_view> names);

// How the shell writes a power's caption, with no quotes needed: "team-heal".
std::u16string ShellName(const char *caption);

// What the refusal of an unknown name says: the name, then every name there is.
std::u16string UnknownPowerSentence(std::u16string_view name);
