#include "controls.h"

#include "handed_text.h"
#include "window_design.h"

#include <QAccessible>
#include <QApplication>
#include <QDropEvent>
#include <QShortcutEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QToolTip>

bool PowerBox::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

CommandButton::CommandButton(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setFocusPolicy(Qt::NoFocus);
}

bool CommandButton::event(QEvent *event)
{
    // Qt's own handling animates the click and runs it after a delay; an
    // ambiguous shortcut still goes there.
    if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent *>(event)->isAmbiguous()) {
        click();
        return true;
    }
    return QAbstractButton::event(event);
}

void CommandButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    style()->drawItemText(&painter, rect(), Qt::AlignHCenter | Qt::AlignTop, palette(), isEnabled(),
                          text(), foregroundRole());
}

AccessibleCommandButton::AccessibleCommandButton(CommandButton *button)
    : QAccessibleWidget(button, QAccessible::Button)
{
}

CommandButton *AccessibleCommandButton::button() const
{
    return static_cast<CommandButton *>(widget());
}

QString AccessibleCommandButton::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name && button()->accessibleName().isEmpty())
        return button()->text();
    // Windows readers say a control's access key from this ("Alt+A").
    if (t == QAccessible::Accelerator)
        return button()->shortcut().toString(QKeySequence::NativeText);
    return QAccessibleWidget::text(t);
}

QAccessible::State AccessibleCommandButton::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.pressed = button()->isDown();
    return state;
}

QStringList AccessibleCommandButton::actionNames() const
{
    if (!button()->isEnabled())
        return {};
    return {pressAction()};
}

void AccessibleCommandButton::doAction(const QString &actionName)
{
    if (actionName == pressAction())
        button()->click(); // does nothing while disabled
    else
        QAccessibleWidget::doAction(actionName);
}

QStringList AccessibleCommandButton::keyBindingsForAction(const QString &actionName) const
{
    if (actionName == pressAction() && !button()->shortcut().isEmpty())
        return {button()->shortcut().toString()};
    return {};
}

AccessibleWindow::AccessibleWindow(QWidget *window, std::function<QList<QWidget *>()> readingOrder)
    : QAccessibleWidget(window, QAccessible::Window), controls(std::move(readingOrder))
{
}

int AccessibleWindow::childCount() const
{
    return int(controls().size());
}

QAccessibleInterface *AccessibleWindow::child(int index) const
{
    const QList<QWidget *> shown = controls();
    return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown.at(index)) : nullptr;
}

int AccessibleWindow::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child || !child->object() || !child->object()->isWidgetType())
        return -1;
    return int(controls().indexOf(static_cast<QWidget *>(child->object())));
}

MaskDrops::MaskDrops(QWidget *target) : QObject(target)
{
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

bool MaskDrops::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        // Formats only: a browser lets a page read a drag's text only at the
        // drop, and a file is read only once the user lets go of it.
        const QMimeData *data = drag->mimeData();
        if ((drag->possibleActions() & Qt::CopyAction) && (data->hasText() || data->hasUrls())) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const HandedText landed = TextFromMimeData(drop->mimeData(), HandedBy::Drop);
        if (const std::optional<int> mask = MaskIn(landed)) {
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            Q_EMIT dropped(*mask);
        } else {
            // Nothing was taken: the source keeps what it offered either way.
            drop->setDropAction(Qt::IgnoreAction);
            drop->ignore();
            Q_EMIT refused(WhyNoMask(landed));
        }
        return true;
    }
    default:
        return false;
    }
}

namespace {

constexpr int OwnDeactivation = 300;      // milliseconds after showing

} // namespace

Notice::Notice(QWidget *window)
    : QLabel(window, Qt::ToolTip | Qt::BypassGraphicsProxyWidget), expiry(new QTimer(this))
{
    setObjectName(QStringLiteral("Notice"));
    setPalette(QToolTip::palette());
    setFont(QToolTip::font());
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setMargin(8);
    setWordWrap(true);
    // The text quotes names from outside, a file's or a URL's: as markup, a
    // name could load pictures and files or forge the sentence.
    setTextFormat(Qt::PlainText);
    expiry->setSingleShot(true);
    expiry->setInterval(NoticeLifetime);
    connect(expiry, &QTimer::timeout, this, &QWidget::hide);
}

void Notice::showOverWindow(const QString &text)
{
    setText(text);
    setAccessibleName(text);
    resize(NoticeWidth, heightForWidth(NoticeWidth));
    const QWidget *window = parentWidget()->window();
    move(window->mapToGlobal(window->rect().center()) - rect().center());
    // Shown again, it is announced again.
    hide();
    show();
    // Qt tells screen readers of no tool tip window's showing; Orca reads one only when told.
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    qApp->installEventFilter(this);
    sinceShown.start();
    expiry->start();
}

bool Notice::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::Shortcut: // a key taken by a shortcut comes as this alone
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::Drop:
        hide();
        break;
    case QEvent::WindowDeactivate:
        // Sway takes the focus from the window as the note shows: that one is
        // the note's own doing, not the user's leaving.
        if (watched == parentWidget() && sinceShown.elapsed() > OwnDeactivation)
            hide();
        break;
    case QEvent::Move:
    case QEvent::WindowStateChange:
    case QEvent::Hide:
    case QEvent::Close:
        // A note over the middle of a window that has gone elsewhere would stand alone.
        if (watched == parentWidget())
            hide();
        break;
    default:
        break;
    }
    return false;
}

void Notice::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    expiry->stop();
    QLabel::hideEvent(event);
}

namespace {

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
