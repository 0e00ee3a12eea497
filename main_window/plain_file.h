#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string>

// What reading a file handed over by name found. The file is opened first,
// without waiting on it, and what was opened is what is looked at: a name
// checked before opening may meanwhile name a pipe, which would block.
struct PlainFile
{
    enum class Found { Bytes, Folder, NotPlain, TooLong, Unreadable };
    Found found = Found::Unreadable;
    QByteArray bytes; // with Bytes: at most the limit
    QString error;    // with Unreadable: the system's words
    bool missing = false; // with Unreadable: no file has that name
};

// Reads the file at `path` if it is a plain file of at most `limit` bytes.
// One source file per operating system defines both.
PlainFile ReadPlainFile(const QString &path, qsizetype limit);

// Reads standard input to its end, at most `limit` bytes: there a pipe or a
// terminal is what the user handed over, and is read as a file is.
PlainFile ReadStandardInput(qsizetype limit);

// Has the memory that held a long text go back to the system as it is freed,
// for a program that keeps running after reading one: the window.
void GiveBackLongTexts();

// An empty string with room for `units` UTF-16 code units, to decode a long
// text into.
std::u16string RoomForText(std::size_t units);
