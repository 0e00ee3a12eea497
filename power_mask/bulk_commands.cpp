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
    total.setText(QStringLiteral("0"));
}
