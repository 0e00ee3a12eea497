#pragma once

#include "power_table.h"

#include <cstddef>
#include <span>

// Both commands only set the boxes' states, in bit order; every box that
// changes runs its own TogglePower through its change handler before the next
// box is set, so the running total follows one weight at a time.
template <Checkable Box>
void SelectAllPowers(std::span<Box *const> boxes)
{
    for (Box *box : boxes)
        box->setChecked(true);
}

template <Checkable Box, TextHolder Caption>
void ResetPowers(std::span<Box *const> boxes, Caption &&total)
{
    for (Box *box : boxes)
        box->setChecked(false);
    total.setText(u"0");
}

// Gives box n the state of bit n of `mask`, so the total ends equal to the mask.
template <Checkable Box>
void SetPowers(int mask, std::span<Box *const> boxes)
{
    for (std::size_t bit = 0; bit < boxes.size(); ++bit)
        boxes[bit]->setChecked(mask & (1 << bit));
}
