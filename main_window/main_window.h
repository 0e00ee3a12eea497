#pragma once

#include "power_table.h"

#include <QWidget>

#include <array>

class CommandButton;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QTimer;

// The one window: 18 power boxes, the "Reset" and "ALL" commands and the
// console command field. Every piece of state lives in its controls.
class Form1 : public QWidget
{
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);

    // Reads the file's mask into the boxes, as a dropped file's, once the
    // window shows.
    void readFileOnceShown(const QString &path);

    // Its controls by tab position, labels included: the order in which
    // screen readers walk the window.
    QList<QWidget *> controlsInTabOrder() const;

Q_SIGNALS:
    void fileHandedOver(const QString &path);
    // A note over the window has just shown `text`, saying why nothing was
    // ticked: for whatever a platform tells screen readers beyond the tool
    // tip's showing.
    void noteShown(QWidget *note, const QString &text);

private:
    void buildControls();
    void bindEvents();

    template <typename Control>
    Control *control(const char *name) const;

    std::array<QAbstractButton *, PowerCount> powerBoxes{}; // in bit order
    CommandButton *label1 = nullptr; // "Reset"
    CommandButton *label6 = nullptr; // "ALL"
    QLabel *label2 = nullptr;       // command prefix
    QLabel *label3 = nullptr;       // running total
    QLabel *label4 = nullptr;       // quote
    QLabel *label5 = nullptr;       // separator
    QLineEdit *text1 = nullptr;     // console command
    QTimer *timer1 = nullptr;
};
