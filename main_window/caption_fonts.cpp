/*
 * Measures the captions of a window's direct children as they stand at the call and writes them to
 * a log category. LogCaptionFonts checks the category first, then CaptionFonts gathers a row per
 * caption and asks CaptionRoom for the space beside it. A caption is clipped when its needed width
 * exceeds its room.
 */
#include "caption_fonts.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace {

// Info messages stay off until a logging rule enables them.
Q_LOGGING_CATEGORY(lcFonts, "velkaris.fonts", QtWarningMsg)

} // namespace

int CaptionRoom(const QWidget &control)
{
    int room = control.width();
    if (auto *box = qobject_cast<const QCheckBox *>(&control)) {
        const QStyle *style = box->style();
        // Asked of the box's own style: with ControlStyle, a 57 px box leaves 57 - (13 + 3) = 41
        // px.
        room -= style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box)
                + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
    } else if (auto *field = qobject_cast<const QLineEdit *>(&control)) {
        const QMargins margins = field->textMargins();
        room -= margins.left() + margins.right() + 4; // QLineEdit's own 2 px each side
    }
    return room;
}

QList<CaptionFont> CaptionFonts(const QWidget &window)
{
    QList<CaptionFont> captions;
    for (const QWidget *control : window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Read as a property, so labels, buttons and fields need no casts; a widget without one
        // yields an empty string and is skipped.
        const QString caption = control->property("text").toString();
        if (caption.trimmed().isEmpty() || control->isHidden())
            continue;
        const QFontInfo info(control->font());
        captions.append({control->objectName(), caption, info.family(), info.pixelSize(), info.bold(),
                         info.italic(), QFontDatabase::isSmoothlyScalable(info.family()),
                         QFontMetrics(control->font()).horizontalAdvance(caption), CaptionRoom(*control)});
    }
    return captions;
}

void LogCaptionFonts(const QWidget &window)
{
    // Spares the font lookups when nobody listens.
    if (!lcFonts().isInfoEnabled())
        return;
    for (const CaptionFont &caption : CaptionFonts(window)) {
        qCInfo(lcFonts).noquote().nospace()
                << caption.control << " \"" << caption.caption << "\": " << caption.family << ", "
                << caption.pixelSize << " px" << (caption.bold ? " bold" : "")
                << (caption.italic ? " italic" : "") << ", " << (caption.outline ? "outline" : "bitmap") << "; "
                << caption.needed << " of " << caption.room << " px";
    }
}
