#include "handed_text.h"

#include "pasted_mask.h"
#include "plain_file.h"
#include "text_bytes.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

QString Quoted(const QString &name)
{
    return u'"' + name + u'"';
}

HandedText Problem(const QString &sentence)
{
    return {QString(), QString(), sentence};
}

QString LimitInMegabytes()
{
    return QString::number(LongestMaskText / (1024 * 1024));
}

// Two separators open a network path on Windows ("//host/share", "\\host"),
// whatever the URL's host said.
bool NamesNetworkPath(const QString &path)
{
    const auto separator = [](QChar c) { return c == u'/' || c == u'\\'; };
    return path.size() >= 2 && separator(path.at(0)) && separator(path.at(1));
}

// The one local file that a URL names, or why it is not read. A file URL's
// host is another computer's name, whose files Windows would fetch over the
// network; none, or "localhost", names this one.
HandedText TextFromUrl(const QUrl &url)
{
    const QString shown = Quoted(url.toDisplayString());
    if (!url.isLocalFile())
        return Problem(QStringLiteral("%1 is not a file on this computer; only local files are read.").arg(shown));
    QUrl local = url;
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        local.setHost(QString());
    if (!local.host().isEmpty()) {
        return Problem(QStringLiteral("%1 is a file on the computer %2, not on this one; only local files are read.")
                               .arg(shown, Quoted(url.host())));
    }
    const QString path = local.toLocalFile();
    if (NamesNetworkPath(path))
        return Problem(QStringLiteral("%1 is a file on another computer, not on this one; only local files are read.")
                               .arg(shown));
    return TextFromFile(path, QFileInfo(path).fileName());
}

// The URLs of a text/uri-list, one a line, as Qt reads them.
QList<QUrl> UrlsIn(const QByteArray &list)
{
    QList<QUrl> urls;
    for (const QByteArray &line : list.split('\n')) {
        const QByteArray url = line.trimmed();
        if (!url.isEmpty() && !url.startsWith('#'))
            urls << QUrl::fromEncoded(url);
    }
    return urls;
}

// The format to ask for text in, if the holder offers text: UTF-8 as the
// holder sent it where it says so, as Qt on X11 turns any other text into a
// QString and back into bytes, three copies of it at once.
QString TextFormat(const QStringList &offered)
{
    for (const QString &format : {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain")}) {
        if (offered.contains(format))
            return format;
    }
    return {};
}

} // namespace

HandedText TextFromMimeData(const QMimeData *data, HandedBy way)
{
    const QString holder = way == HandedBy::Clipboard ? QStringLiteral("The clipboard")
                                                      : QStringLiteral("The dropped text");
    if (!data)
        return {QString(), holder, QString()};
    const QString tooLong = QStringLiteral("%1 holds more than %2 MB of text; a mask is read from %2 MB at most.")
                                    .arg(holder, LimitInMegabytes());
    // On X11 each of QMimeData's readers (urls(), text(), data()) asks the
    // holder again, its formats too while it has not named them, and waits
    // five seconds for one that does not answer: the formats on offer are
    // asked for once, the data of one of them once, and it is held once, as
    // bytes. A holder that names no format is asked nothing more.
    const QStringList offered = data->formats();
    // A file manager offers files as URLs, and often their paths as text too.
    if (offered.contains(QLatin1String("text/uri-list"))) {
        const QByteArray list = data->data(QStringLiteral("text/uri-list"));
        if (list.size() > LongestMaskText)
            return Problem(tooLong);
        const QList<QUrl> urls = UrlsIn(list);
        if (urls.size() > 1) {
            return Problem(QStringLiteral("A mask is read from one file at a time, not from %1 files.")
                                   .arg(urls.size()));
        }
        if (urls.size() == 1)
            return TextFromUrl(urls.first());
        // A browser offers its clipboard's text beside an empty list of files:
        // the one case of a second question.
    }
    const QString format = TextFormat(offered);
    if (format.isEmpty())
        return {QString(), holder, QString()};
    const QByteArray bytes = data->data(format);
    if (bytes.size() > LongestMaskText)
        return Problem(tooLong);
    // Bytes from a program that offers text only as bytes may be UTF-16.
    if (const std::optional<QString> text = TextFromBytes(bytes))
        return {*text, holder, QString()};
    return Problem(way == HandedBy::Clipboard
                           ? QStringLiteral("What the clipboard holds is not text, so it gives no mask.")
                           : QStringLiteral("What was dropped is not text, so it gives no mask."));
}

HandedText TextFromFile(const QString &path, const QString &shownName)
{
    const QString name = Quoted(shownName);
    const PlainFile file = ReadPlainFile(path, LongestMaskText);
    switch (file.found) {
    case PlainFile::Found::Folder:
        return Problem(QStringLiteral("%1 is a folder, not a server configuration.").arg(name));
    case PlainFile::Found::NotPlain:
        // A pipe or a device could block the window forever, or never end.
        return Problem(QStringLiteral("%1 is not a plain file, so it is not read.").arg(name));
    case PlainFile::Found::TooLong:
        return Problem(QStringLiteral("%1 holds more than %2 MB; a mask is read from %2 MB at most.")
                               .arg(name, LimitInMegabytes()));
    case PlainFile::Found::Unreadable:
        // Qt reads file names as UTF-8; bytes that are not valid in it became
        // U+FFFD, which names no file.
        if (file.missing && path.contains(QChar::ReplacementCharacter)) {
            return Problem(QStringLiteral("%1 could not be read: its name is not valid in this system's"
                                          " encoding of file names, UTF-8.").arg(name));
        }
        return Problem(QStringLiteral("%1 could not be read: %2.").arg(name, file.error));
    case PlainFile::Found::Bytes:
        break;
    }
    const std::optional<QString> text = TextFromBytes(file.bytes);
    if (!text)
        return Problem(QStringLiteral("%1 is not text, so it holds no mask.").arg(name));
    return {*text, name, QString(), true};
}

std::optional<int> MaskIn(const HandedText &handed)
{
    if (!handed.problem.isEmpty())
        return std::nullopt;
    return MaskFromText(handed.text);
}

QString WhyNoMask(const HandedText &handed)
{
    if (!handed.problem.isEmpty())
        return handed.problem;
    const QString readable = QStringLiteral(
            "a number from 0 to 262143, a console line that sets g_forcePowerDisable,"
            " or a server configuration.");
    if (handed.file)
        return handed.holder + QStringLiteral(" holds no mask. A mask is read from ") + readable;
    return handed.holder + QStringLiteral(" holds no mask. Paste or drop ") + readable;
}
