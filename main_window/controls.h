#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QWidget>

class QStyle;

// A check box whose whole rectangle, caption and blank space included, takes
// the click, not just the indicator and the text.
class PowerBox : public QCheckBox
{
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint &pos) const override;
};

// "ALL" and "Reset": labels in the window's design, so painted as one (a bold
// caption at the top of a flat face) and never a tab stop, but buttons for the
// mouse, the keyboard's shortcuts and screen readers.
class CommandButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CommandButton(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Passes on plain text dropped onto `target` or onto any of its children that
// take no drops of their own.
class TextDrops : public QObject
{
    Q_OBJECT
public:
    explicit TextDrops(QWidget *target);

Q_SIGNALS:
    void dropped(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// A 3 px outline painted along the inside of its rectangle over whatever lies
// below; clicks pass through to the control underneath.
class FrameShape : public QWidget
{
    Q_OBJECT
public:
    explicit FrameShape(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A horizontal rule, as thick as the widget is high.
class LineShape : public QWidget
{
    Q_OBJECT
public:
    explicit LineShape(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Fusion, whatever the desktop or a -style argument asks for, with the small
// check box indicator that lets every caption fit beside it.
QStyle *ControlStyle();
