#pragma once

#include <QString>

#include <optional>

class QMimeData;

// Text the user handed to the window, by the clipboard, a drop or a file
// named on the command line, with the words that name where it came from;
// or, where nothing can be read, the sentence that says why.
struct HandedText
{
    QString text;
    QString holder;  // "The clipboard", "The dropped text", "\"server.cfg\""
    QString problem; // empty when there is text to read
    bool file = false; // read from a file, not handed over as text
};

enum class HandedBy { Clipboard, Drop };

// The plain text that the data holds or, where it names files, the one local
// file it names, read as text. Text offered as bytes in another encoding
// than Qt read it in, as UTF-16, is decoded as a file's would be.
HandedText TextFromMimeData(const QMimeData *data, HandedBy way);

// The file's text, read up to LongestMaskText bytes and decoded as UTF-8 or
// UTF-16. `shownName` is how the sentences name it.
HandedText TextFromFile(const QString &path, const QString &shownName);

// The mask the text holds, if any.
std::optional<int> MaskIn(const HandedText &handed);

// Why the text gives no mask, in a sentence or two for the user.
QString WhyNoMask(const HandedText &handed);
