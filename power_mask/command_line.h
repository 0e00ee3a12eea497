#pragma once

class QLabel;
class QLineEdit;
class QString;

// Joins prefix, separator, quote, total and quote into the console command
// and shows it in `field`. Runs on every timer tick.
void RefreshCommandLine(const QLabel &prefix, const QLabel &separator, const QLabel &quote,
                        const QLabel &total, QLineEdit &field);

// Puts the command that `field` shows on the clipboard, for the Copy keys
// pressed anywhere in the window but inside a text field, which copies its own
// selection.
void CopyCommandLine(const QLineEdit &field);

// QLineEdit::setText drops the selection and moves the caret even when the
// text is the same; a field rewritten every millisecond could then never be
// copied from. This leaves the field alone when it already holds `text`.
void ReplaceText(QLineEdit &field, const QString &text);
