#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <string>
#include <string_view>

class QLineEdit;

// QString and the operations' text are both UTF-16: views cost no copy.
inline std::u16string_view StdView(QStringView text)
{
    return {text.utf16(), std::size_t(text.size())};
}

// Every code unit as it stands: QString::fromStdU16String reads a leading
// U+FEFF or U+FFFE as a byte-order mark, dropping it or swapping every byte.
inline QString ToQString(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

// A widget's text as an operation reads it: shares the widget's string, and
// views as std::u16string_view while it lives.
class SharedText
{
public:
    explicit SharedText(QString text) : text(std::move(text)) {}
    operator std::u16string_view() const { return StdView(text); }
    operator std::u16string() const { return text.toStdU16String(); }

private:
    QString text;
};

// A QLabel's caption or a QLineEdit's text as the operations hold text. Passed
// by value: it only refers to the widget.
template <typename Widget>
class WidgetText
{
public:
    explicit WidgetText(Widget &widget) : widget(widget) {}

    SharedText text() const { return SharedText(widget.text()); }
    void setText(std::u16string_view text) { widget.setText(ToQString(text)); }
    // Through Qt's messages: they reach a debugger on Windows, where a windowed
    // program has no standard error, and tests can expect them.
    void warn(const std::string &line) const { qWarning("%s", line.c_str()); }

private:
    Widget &widget;
};

// Puts the command that `field` shows on the clipboard, for the Copy keys
// pressed anywhere in the window but inside a text field, which copies its own
// selection.
void CopyCommandLine(const QLineEdit &field);
