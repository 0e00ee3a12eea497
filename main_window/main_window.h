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

Q_SIGNALS:
    void fileHandedOver(const QString &path);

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
