#include "controls.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>

bool PowerBox::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void CommandLabel::click()
{
    Q_EMIT clicked();
}

void CommandLabel::mousePressEvent(QMouseEvent *event)
{
    pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void CommandLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool completesClick = pressed && event->button() == Qt::LeftButton
                                && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (completesClick)
        Q_EMIT clicked();
}

namespace {

constexpr int OutlineWidth = 3;

// The command labels act on a click, so assistive technology must offer them
// as buttons that can be found and pressed, not as static text.
class CommandLabelAccessible : public QAccessibleWidget
{
public:
    explicit CommandLabelAccessible(CommandLabel *label)
        : QAccessibleWidget(label, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<CommandLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            static_cast<CommandLabel *>(widget())->click();
    }
};

QAccessibleInterface *AccessibleControl(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("CommandLabel"))
        return new CommandLabelAccessible(static_cast<CommandLabel *>(object));
    // Qt presents a plain top-level QWidget as a filler; the main window is
    // the application's frame.
    if (className == QLatin1String("Form1"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

void InstallAccessibleControls()
{
    QAccessible::installFactory(AccessibleControl);
}
Q_CONSTRUCTOR_FUNCTION(InstallAccessibleControls)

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
