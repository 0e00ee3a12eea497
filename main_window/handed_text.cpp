#include "handed_text.h"

#include "pasted_mask.h"
#include "plain_file.h"
#include "refusals.h"
#include "text_bytes.h"
#include "widget_text.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <utility>

namespace {

QString Quoted(const QString &name)
{
    return ToQString(QuotedName(StdView(name)));
}

HandedText Problem(const QString &sentence)
{
    return {std::u16string(), QString(), sentence};
}

// Bytes as the standard library's view, without a copy.
std::string_view StdBytes(QByteArrayView bytes)
{
    return {bytes.data(), std::size_t(bytes.size())};
}

// As many UTF-16 code units as there are bytes are room enough for any text.
std::optional<std::u16string> DecodedText(QByteArrayView bytes)
{
    return TextFromBytes(StdBytes(bytes), RoomForText(std::size_t(bytes.size())));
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
    const QString shown = ToQString(ShownUrl(StdView(QString::fromLatin1(url.toEncoded()))));
    if (!url.isLocalFile())
        return Problem(ToQString(NotLocalSentence(StdView(shown))));
    QUrl local = url;
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        local.setHost(QString());
    if (!local.host().isEmpty()) {
        return Problem(ToQString(OtherComputerSentence(StdView(shown), StdView(url.host()))));
    }
    const QString path = local.toLocalFile();
    if (NamesNetworkPath(path))
        return Problem(ToQString(NetworkPathSentence(StdView(shown))));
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
    const QString holder = ToQString(way == HandedBy::Clipboard ? ClipboardHolder : DroppedTextHolder);
    if (!data)
        return {std::u16string(), holder, QString()};
    const QString tooLong = ToQString(TooLongSentence(StdView(holder)));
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
            return Problem(ToQString(ManyFilesSentence(std::size_t(urls.size()))));
        }
        if (urls.size() == 1)
            return TextFromUrl(urls.first());
        // A browser offers its clipboard's text beside an empty list of files:
        // the one case of a second question.
    }
    const QString format = TextFormat(offered);
    if (format.isEmpty())
        return {std::u16string(), holder, QString()};
    const QByteArray bytes = data->data(format);
    if (bytes.size() > LongestMaskText)
        return Problem(tooLong);
    // Bytes from a program that offers text only as bytes may be UTF-16,
    // which the limit counts as UTF-8, as the page's text.
    if (std::optional<std::u16string> text = DecodedText(bytes)) {
        if (LongerThanMaskText(*text))
            return Problem(tooLong);
        return {std::move(*text), holder, QString()};
    }
    return Problem(ToQString(NotTextSentence(way == HandedBy::Clipboard ? HandedOver::Clipboard : HandedOver::Drop)));
}

namespace {

HandedText Unread(const QString &sentence)
{
    HandedText unread = Problem(sentence);
    unread.unread = true;
    return unread;
}

// What the file's bytes say, or why it was not read; `name` as the sentences name it.
HandedText TextFromRead(const PlainFile &file, const QString &path, const QString &name)
{
    switch (file.found) {
    case PlainFile::Found::Folder:
        return Unread(ToQString(FolderSentence(StdView(name))));
    case PlainFile::Found::NotPlain:
        // A pipe or a device could block the window forever, or never end.
        return Unread(ToQString(NotPlainFileSentence(StdView(name))));
    case PlainFile::Found::TooLong:
        return Unread(ToQString(FileTooLongSentence(StdView(name))));
    case PlainFile::Found::Unreadable:
        // Qt reads file names as UTF-8; bytes that are not valid in it became
        // U+FFFD, which names no file.
        if (file.missing && path.contains(QChar::ReplacementCharacter))
            return Unread(ToQString(FileNameNotUtf8Sentence(StdView(name))));
        return Unread(ToQString(UnreadableSentence(StdView(name), StdView(file.error))));
    case PlainFile::Found::Bytes:
        break;
    }
    std::optional<std::u16string> text = DecodedText(file.bytes);
    if (!text)
        return Problem(ToQString(FileNotTextSentence(StdView(name))));
    if (LongerThanMaskText(*text)) // UTF-16 of more than the limit in UTF-8
        return Problem(ToQString(FileTooLongSentence(StdView(name))));
    return {std::move(*text), name, QString(), true};
}

} // namespace

HandedText TextFromFile(const QString &path, const QString &shownName)
{
    return TextFromRead(ReadPlainFile(path, LongestMaskText), path, Quoted(shownName));
}

HandedText TextFromStandardInput()
{
    return TextFromRead(ReadStandardInput(LongestMaskText), QString(), ToQString(StandardInputHolder));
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
    return ToQString(NoMaskSentence(StdView(handed.holder), handed.file));
}
