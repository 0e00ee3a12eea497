/*
 * Copies a line edit's whole text, whatever its selection, to the system clipboard.
 */
#include "widget_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

void CopyCommandLine(const QLineEdit &field)
{
    QGuiApplication::clipboard()->setText(field.text());
}
