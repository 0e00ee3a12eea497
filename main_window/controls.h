#pragma once

#include <QCheckBox>
#include <QLabel>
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

// A label that works as a button for the mouse: a left press and release that
// both fall inside it make one click. Screen readers see it as a button.
class CommandLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

public Q_SLOTS:
    void click();

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool pressed = false;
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
