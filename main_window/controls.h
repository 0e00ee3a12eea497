#pragma once

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QWidget>

#include <functional>

class QStyle;
class QTimer;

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
// mouse, the keyboard's shortcuts and screen readers. Its shortcut and a
// screen reader's "Press" click at once, where Qt's buttons click 100 ms
// later: keys typed ahead then run in the order they were typed.
class CommandButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CommandButton(const QString &text, QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

// What a screen reader sees of a CommandButton: a button named by its
// caption, whose "Press" action has its shortcut as key binding.
class AccessibleCommandButton : public QAccessibleWidget
{
public:
    explicit AccessibleCommandButton(CommandButton *button);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

private:
    CommandButton *button() const;
};

// What a screen reader sees of the window: a frame whose children are its
// controls, in the order `readingOrder` gives, which readers walk as they
// read the window out. The drawn outlines and the rule are paint, not
// controls: offered as children, they would be read out as empty groupings.
class AccessibleWindow : public QAccessibleWidget
{
public:
    AccessibleWindow(QWidget *window, std::function<QList<QWidget *>()> readingOrder);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

private:
    std::function<QList<QWidget *>()> controls;
};

// Takes drops onto `target`, or onto any of its children that take none of
// their own, of text or files: as copies only, so that the source never
// deletes what it offered. Whether it may take a drag is decided from its
// formats alone as it enters, so a drag that only crosses the window reads
// nothing and says nothing; what it holds is read, ticked or refused with a
// reason only when it lands.
class MaskDrops : public QObject
{
    Q_OBJECT
public:
    explicit MaskDrops(QWidget *target);

Q_SIGNALS:
    void dropped(int mask);
    void refused(const QString &why);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// A short note over the middle of its window, in the desktop's tool tip
// colours, that goes by itself after a few seconds, at the next key, click,
// shortcut or drop, and as soon as its window is moved, minimised,
// deactivated or closed. Screen readers present it as a tool tip when it shows.
class Notice : public QLabel
{
    Q_OBJECT
public:
    explicit Notice(QWidget *window);

    void showOverWindow(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *expiry = nullptr;
    QElapsedTimer sinceShown;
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
