/*
 * Changes the power boxes as a group, leaving the total to their toggled signals except on reset.
 */
#include "bulk_commands.h"

#include <QAbstractButton>
#include <QLabel>

void SelectAllPowers(std::span<QAbstractButton *const> powerBoxes)
{
    for (QAbstractButton *box : powerBoxes)
        box->setChecked(true);
}

void ResetPowers(std::span<QAbstractButton *const> powerBoxes, QLabel &total)
{
    for (QAbstractButton *box : powerBoxes)
        box->setChecked(false);
    // TogglePower leaves a total it cannot read unchanged, so unticking alone would not bring it
    // back to 0.
    total.setText(QStringLiteral("0"));
}

void SetPowers(int mask, std::span<QAbstractButton *const> powerBoxes)
{
    for (size_t bit = 0; bit < powerBoxes.size(); ++bit)
        powerBoxes[bit]->setChecked(mask & (1 << bit));
}
