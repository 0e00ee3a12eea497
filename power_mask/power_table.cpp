#include "power_table.h"

#include <QAbstractButton>
#include <QLabel>
#include <QtGlobal>

#include <optional>

namespace {

// The total is only ever plain decimal digits; anything else means something
// outside the program wrote it, and guessing a value would hand the server a wrong mask.
std::optional<double> wholeNumberInRange(const QString &text)
{
    if (text.isEmpty() || text.size() > 6)
        return std::nullopt;
    double value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value > FullMask)
        return std::nullopt;
    return value;
}

} // namespace

void TogglePower(const ForcePower &power, const QAbstractButton &box, QLabel &total)
{
    const QString before = total.text();
    const std::optional<double> current = wholeNumberInRange(before);
    if (!current) {
        qWarning("Velkaris: the running total \"%s\" is not a whole number from 0 to 262143;"
                 " %s left it unchanged.",
                 qUtf8Printable(before), power.caption);
        return;
    }
    const double next = box.isChecked() ? *current + power.weight : *current - power.weight;
    if (next < 0 || next > FullMask) {
        qWarning("Velkaris: %s would take the running total %s out of the range 0 to 262143;"
                 " left it unchanged.",
                 power.caption, qUtf8Printable(before));
        return;
    }
    total.setText(QString::number(next, 'f', 0));
}
