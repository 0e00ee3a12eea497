#include "pasted_mask.h"

#include "power_table.h"

#include <QRegularExpression>

namespace {

// Far beyond any server configuration; a stray paste of a whole file is refused unread.
constexpr qsizetype LongestText = 64 * 1024;

std::optional<int> DecimalMask(QStringView digits)
{
    bool ok = false;
    const int mask = digits.toInt(&ok, 10);
    if (!ok || mask < 0 || mask > int(FullMask))
        return std::nullopt;
    return mask;
}

} // namespace

std::optional<int> MaskFromText(QStringView text)
{
    if (text.size() > LongestText)
        return std::nullopt;

    // [0-9], not \d: Qt matches Unicode digits with \d, which the server never reads.
    static const QRegularExpression plainDecimal(QStringLiteral("^[0-9]+$"));
    const QStringView trimmed = text.trimmed();
    if (plainDecimal.match(trimmed).hasMatch())
        return DecimalMask(trimmed);

    // Any line break ends a line; \h and [^\r\n] keep each match on its own line.
    static const QRegularExpression setting(
            QStringLiteral("(*ANYCRLF)^\\h*[/\\\\]?(?:rcon\\h+)?(?:set[asu]?\\h+)?"
                           "g_forcePowerDisable\\h+([^\\s][^\\r\\n]*)$"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QRegularExpressionMatch last;
    for (const QRegularExpressionMatch &match : setting.globalMatch(text))
        last = match;
    if (!last.hasMatch())
        return std::nullopt;

    static const QRegularExpression value(
            QStringLiteral("^(?:\"([0-9]+)\"|([0-9]+))\\h*;?\\h*(?://.*)?$"));
    const QRegularExpressionMatch parsed = value.match(last.capturedView(1));
    if (!parsed.hasMatch())
        return std::nullopt;
    return DecimalMask(parsed.hasCaptured(1) ? parsed.capturedView(1) : parsed.capturedView(2));
}
