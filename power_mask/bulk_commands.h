#pragma once

#include <span>

class QAbstractButton;
class QLabel;

// Both commands only set the boxes' states, in bit order; every box that
// changes runs its own TogglePower through its toggled signal before the next
// box is set, so the running total follows one weight at a time.
void SelectAllPowers(std::span<QAbstractButton *const> powerBoxes);
void ResetPowers(std::span<QAbstractButton *const> powerBoxes, QLabel &total);
// Gives box n the state of bit n of `mask`, so the total ends equal to the mask.
void SetPowers(int mask, std::span<QAbstractButton *const> powerBoxes);
