/*
 * Builds the console command from label texts, writes it to the field only when it differs, and
 * copies it from there.
 */
#include "command_line.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStringBuilder>

void RefreshCommandLine(const QLabel &prefix, const QLabel &separator, const QLabel &quote,
                        const QLabel &total, QLineEdit &field)
{
    ReplaceText(field, prefix.text() % separator.text() % quote.text() % total.text()
                           % quote.text());
}

void CopyCommandLine(const QLineEdit &field)
{
    // Copies the command as last refreshed; a total changed since then is not in it yet.
    QGuiApplication::clipboard()->setText(field.text());
}

void ReplaceText(QLineEdit &field, const QString &text)
{
    if (field.text() != text)
        field.setText(text);
}
