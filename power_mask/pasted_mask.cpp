#include "pasted_mask.h"

#include "power_table.h"

#include <QRegularExpression>

namespace {

std::optional<int> DecimalMask(QStringView digits)
{
    bool ok = false;
    const int mask = digits.toInt(&ok, 10);
    if (!ok || mask < 0 || mask > int(FullMask))
        return std::nullopt;
    return mask;
}

// Splits text as the server's console does: a line break or a ';' outside
// double quotes ends a command, and '//' outside quotes comments out the rest
// of its line. Calls `take` with each command, in order.
template <typename Take>
void ForEachCommand(QStringView text, Take take)
{
    qsizetype start = 0;
    bool quoted = false;
    bool comment = false;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const QChar c = i < text.size() ? text[i] : QChar(u'\n');
        const bool lineEnd = c == u'\n' || c == u'\r';
        if (lineEnd) {
            if (!comment)
                take(text.sliced(start, i - start));
            quoted = comment = false;
            start = i + 1;
        } else if (comment) {
            continue;
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == u';') {
            take(text.sliced(start, i - start));
            start = i + 1;
        } else if (c == u'/' && i + 1 < text.size() && text[i + 1] == u'/') {
            take(text.sliced(start, i - start));
            comment = true;
        }
    }
}

} // namespace

std::optional<int> MaskFromText(QStringView handed)
{
    if (handed.size() > LongestMaskText)
        return std::nullopt;
    QString withoutMarks = handed.toString();
    withoutMarks.remove(QChar(0xFEFF));
    const QStringView text = withoutMarks;

    // [0-9], not \d: Qt matches Unicode digits with \d, which the server never reads.
    static const QRegularExpression plainDecimal(QStringLiteral("^[0-9]+$"));
    const QStringView trimmed = text.trimmed();
    // Matched as QString: matching a view has a different name from Qt 6.5 on.
    if (plainDecimal.match(trimmed.toString()).hasMatch())
        return DecimalMask(trimmed);

    static const QRegularExpression setting(
            QStringLiteral("^[/\\\\]?(?:rcon\\h+)?(?:set[asu]?\\h+)?g_forcePowerDisable\\h+(\\S.*)$"),
            QRegularExpression::CaseInsensitiveOption);
    std::optional<QString> lastValue;
    ForEachCommand(text, [&lastValue](QStringView command) {
        // Most lines of a long configuration set something else: no regular expression for them.
        if (!command.contains(u"g_forcePowerDisable", Qt::CaseInsensitive))
            return;
        const QRegularExpressionMatch match = setting.match(command.trimmed().toString());
        if (match.hasMatch())
            lastValue = match.captured(1);
    });
    if (!lastValue)
        return std::nullopt;

    static const QRegularExpression value(QStringLiteral("^(?:\"([0-9]+)\"|([0-9]+))$"));
    const QRegularExpressionMatch parsed = value.match(lastValue->trimmed());
    if (!parsed.hasMatch())
        return std::nullopt;
    return DecimalMask(parsed.hasCaptured(1) ? parsed.capturedView(1) : parsed.capturedView(2));
}
