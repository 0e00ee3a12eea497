/*
 * Turns the names of powers into bits and masks, and writes captions back in a form that can be
 * typed as a name. MaskFromNames asks PowerBitNamed about each name, which compares it with the
 * captions of PowerTable through SameName. UnknownPowerSentence lists the same table, so the names
 * it offers are names that the lookup accepts.
 */
#include "power_names.h"

#include "power_table.h"

namespace {

char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

bool IsWordSeparator(char16_t c)
{
    return c == u' ' || c == u'-' || c == u'_';
}

// ASCII case only, as the console compares names: a Kelvin sign is no 'k'.
bool SameName(std::u16string_view name, std::string_view caption)
{
    if (name.size() != caption.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t wanted = Lower(char16_t(caption[i]));
        // A space in the caption accepts one separator of any kind; "teamheal" has already failed
        // on its length.
        if (wanted == u' ' ? !IsWordSeparator(name[i]) : Lower(name[i]) != wanted)
            return false;
    }
    return true;
}

} // namespace

std::optional<int> PowerBitNamed(std::u16string_view name)
{
    for (const ForcePower &power : PowerTable) {
        if (SameName(name, power.caption))
            return power.bit;
    }
    return std::nullopt;
}

NamedPowers MaskFromNames(std::span<const std::u16string_view> names)
{
    int mask = 0;
    for (const std::u16string_view name : names) {
        if (SameName(name, "all")) {
            // The loop goes on after "all", so an unknown name later in the list still refuses the
            // whole list.
            mask = int(FullMask);
        } else if (const std::optional<int> bit = PowerBitNamed(name)) {
            // Or, not a sum: "heal jump heal" gives 1 | 2 | 1 = 3.
            mask |= 1 << *bit;
        } else {
            return {std::nullopt, name};
        }
    }
    return {mask, {}};
}

std::u16string ShellName(const char *caption)
{
    std::u16string name;
    for (const char *c = caption; *c; ++c)
        name += *c == ' ' ? u'-' : Lower(char16_t(*c));
    return name;
}

std::u16string UnknownPowerSentence(std::u16string_view name)
{
    std::u16string sentence = u"no power is named '";
    sentence += name;
    sentence += u"'; the powers are ";
    for (const ForcePower &power : PowerTable) {
        sentence += ShellName(power.caption);
        sentence += u", ";
    }
    sentence += u"or all for every one of them.";
    return sentence;
}
