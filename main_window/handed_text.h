#pragma once

#include <QString>

#include <optional>
#include <string>

class QMimeData;

// Text the user handed to the window, by the clipboard, a drop or a file
// named on the command line, with the words that name where it came from;
// or, where nothing can be read, the sentence that says why.
struct HandedText
{
    std::u16string text; // as decoded: read as it stands, never copied into a QString
    QString holder;  // "The clipboard", "The dropped text", "\"server.cfg\""
    QString problem; // empty when there is text to read
    bool file = false; // read from a file, not handed over as text
    bool unread = false; // a file that could not be read at all, or too long to be
};

enum class HandedBy { Clipboard, Drop };

// The plain text that the data holds or, where it names files, the one local
// file it names, read as text. Asks the data's holder for one format, once,
// and decodes its bytes as a file's: UTF-8, or UTF-16 where a program offers
// that. Data of more than LongestMaskText bytes is refused unread.
HandedText TextFromMimeData(const QMimeData *data, HandedBy way);

// The file's text, read up to LongestMaskText bytes and decoded as UTF-8 or
// UTF-16, if what the path names when it is opened is a plain file.
// `shownName` is how the sentences name it.
HandedText TextFromFile(const QString &path, const QString &shownName);

// Standard input's text, read to its end as a file's is read.
HandedText TextFromStandardInput();

// The mask the text holds, if any.
std::optional<int> MaskIn(const HandedText &handed);

// Why the text gives no mask, in a sentence or two for the user.
QString WhyNoMask(const HandedText &handed);
