#pragma once

#include <array>

class QAbstractButton;
class QLabel;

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

// Adds the power's weight to the running total held as `total`'s caption when
// `box` is ticked, subtracts it when unticked. Runs once per change of the box.
void TogglePower(const ForcePower &power, const QAbstractButton &box, QLabel &total);
