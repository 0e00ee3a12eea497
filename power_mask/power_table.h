#pragma once

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

// One force power: the box that stands for it, its caption, and the bit it owns
// in the server's g_forcePowerDisable mask.
struct ForcePower
{
    const char *box;
    const char *caption;
    int bit;
    double weight; // 2^bit, exact in double precision
};

inline constexpr int PowerCount = 18;

// The powers in bit order, from Heal (bit 0) to Saber Throw (bit 17).
inline constexpr std::array<ForcePower, PowerCount> PowerTable{{
    {"Check1", "Heal", 0, 1},
    {"Check2", "Jump", 1, 2},
    {"Check3", "Speed", 2, 4},
    {"Check4", "Push", 3, 8},
    {"Check5", "Pull", 4, 16},
    {"Check6", "Mind Trick", 5, 32},
    {"Check7", "Grip", 6, 64},
    {"Check8", "Lightning", 7, 128},
    {"Check9", "Rage", 8, 256},
    {"Check10", "Protect", 9, 512},
    {"Check11", "Absorb", 10, 1024},
    {"Check12", "Team heal", 11, 2048},
    {"Check13", "Team Force", 12, 4096},
    {"Check14", "Drain", 13, 8192},
    {"Check15", "Sense", 14, 16384},
    {"Check16", "Saber Offense", 15, 32768},
    {"Check17", "Saber Defense", 16, 65536},
    {"Check18", "Saber Throw", 17, 131072},
}};

// The mask with every power disabled: the sum of all 18 weights.
inline constexpr double FullMask = (1 << PowerCount) - 1;

// The concepts say "convertible" with a type trait, not <concepts>: Qt 6.4's
// moc reads this header through main_window.h and cannot parse <concepts>.

// A power box: QAbstractButton on the desktop, the page's check box on the web.
// setChecked runs the box's change handler (TogglePower) before it returns, on
// a real change only.
template <typename T>
concept Checkable = requires(T box, const T cbox, bool state) {
    requires std::is_convertible_v<decltype(cbox.isChecked()), bool>;
    box.setChecked(state);
};

// A caption or a text field's text, as UTF-16.
template <typename T>
concept TextHolder = requires(T holder, const T cholder, std::u16string_view text) {
    requires std::is_convertible_v<decltype(cholder.text()), std::u16string>;
    holder.setText(text);
};

// A holder's text in a form that views as std::u16string_view: the holder's own
// result where it does (the desktop's shares the widget's string, so a tick
// copies no caption), else a std::u16string made of it.
template <TextHolder Holder>
auto HeldText(const Holder &holder)
{
    auto text = holder.text();
    if constexpr (std::is_convertible_v<const decltype(text) &, std::u16string_view>)
        return text;
    else
        return std::u16string(std::move(text));
}

// The total is only ever plain decimal digits; anything else means something
// outside the program wrote it, and guessing a value would hand the server a wrong mask.
std::optional<double> WholeNumberInRange(std::u16string_view text);
// A whole number's plain decimal digits.
std::u16string DecimalText(unsigned long long value);
// UTF-8 for a warning line; a lone surrogate becomes U+FFFD.
std::string Utf8(std::u16string_view text);

// A holder that routes warnings elsewhere has warn(line): the desktop's sends
// them through Qt's messages, which reach a debugger on Windows, where a
// windowed program has no standard error. Others write to standard error.
template <typename Holder>
void WarnAbout(const Holder &holder, const std::string &line)
{
    if constexpr (requires { holder.warn(line); }) {
        holder.warn(line);
    } else {
        std::fputs(line.c_str(), stderr);
        std::fputc('\n', stderr);
    }
}

// Adds the power's weight to the running total held as `total`'s caption when
// `box` is ticked, subtracts it when unticked. Runs once per change of the box.
template <Checkable Box, TextHolder Caption>
void TogglePower(const ForcePower &power, const Box &box, Caption &&total)
{
    const auto before = HeldText(total);
    const std::optional<double> current = WholeNumberInRange(before);
    if (!current) {
        WarnAbout(total, "Velkaris: the running total \"" + Utf8(before)
                                 + "\" is not a whole number from 0 to 262143; " + power.caption
                                 + " left it unchanged.");
        return;
    }
    const double next = box.isChecked() ? *current + power.weight : *current - power.weight;
    if (next < 0 || next > FullMask) {
        WarnAbout(total, std::string("Velkaris: ") + power.caption + " would take the running total "
                                 + Utf8(before) + " out of the range 0 to 262143; left it unchanged.");
        return;
    }
    total.setText(DecimalText(static_cast<unsigned long long>(next))); // a whole number in range
}
