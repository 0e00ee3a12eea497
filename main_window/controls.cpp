#include "controls.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>

bool PowerBox::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

CommandButton::CommandButton(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setFocusPolicy(Qt::NoFocus);
}

void CommandButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    style()->drawItemText(&painter, rect(), Qt::AlignHCenter | Qt::AlignTop, palette(), isEnabled(),
                          text(), foregroundRole());
}

TextDrops::TextDrops(QWidget *target) : QObject(target)
{
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

bool TextDrops::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (drag->mimeData()->hasText())
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!drop->mimeData()->hasText())
            return false;
        drop->acceptProposedAction();
        Q_EMIT dropped(drop->mimeData()->text());
        return true;
    }
    default:
        return false;
    }
}

namespace {

constexpr int OutlineWidth = 3;

class PowerBoxStyle : public QProxyStyle
{
public:
    PowerBoxStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) { }

    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
            return 13;
        case PM_CheckBoxLabelSpacing:
            return 3;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

} // namespace

FrameShape::FrameShape(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FrameShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect r = rect();
    const QColor white = Qt::white;
    painter.fillRect(QRect(r.left(), r.top(), r.width(), OutlineWidth), white);
    painter.fillRect(QRect(r.left(), r.bottom() - OutlineWidth + 1, r.width(), OutlineWidth), white);
    painter.fillRect(QRect(r.left(), r.top(), OutlineWidth, r.height()), white);
    painter.fillRect(QRect(r.right() - OutlineWidth + 1, r.top(), OutlineWidth, r.height()), white);
}

LineShape::LineShape(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LineShape::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Qt::white);
}

QStyle *ControlStyle()
{
    // Owned by the application, so it outlives every window that uses it.
    static QPointer<QStyle> style;
    if (!style) {
        style = new PowerBoxStyle;
        style->setParent(qApp);
    }
    return style;
}
