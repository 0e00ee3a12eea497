#include "handed_text.h"

#include "pasted_mask.h"
#include "refusals.h"
#include "text_bytes.h"
#include "widget_text.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

QString Quoted(const QString &name)
{
    return ToQString(QuotedName(StdView(name)));
}

HandedText Problem(const QString &sentence)
{
    return {QString(), QString(), sentence};
}

// A URL's host "localhost" names this computer, as no host does.
QString LocalPath(QUrl url)
{
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        url.setHost(QString());
    return url.toLocalFile();
}

// Bytes as the standard library's view, without a copy.
std::string_view StdBytes(QByteArrayView bytes)
{
    return {bytes.data(), std::size_t(bytes.size())};
}

std::optional<QString> DecodedText(QByteArrayView bytes)
{
    if (const std::optional<std::u16string> text = TextFromBytes(StdBytes(bytes)))
        return ToQString(*text);
    return std::nullopt;
}

} // namespace

HandedText TextFromMimeData(const QMimeData *data, HandedBy way)
{
    const QString holder = ToQString(way == HandedBy::Clipboard ? ClipboardHolder : DroppedTextHolder);
    if (!data)
        return {QString(), holder, QString()};
    // A file manager offers files as URLs, and often their paths as text too.
    // A browser offers its clipboard's text beside an empty list of files.
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty()) {
        const QString text = data->text();
        // Qt reads plain text as UTF-8; a NUL in it means the bytes were in
        // another encoding, as UTF-16 from a program that offers only bytes.
        if (!text.contains(QChar(0)))
            return {text, holder, QString()};
        if (const std::optional<QString> decoded = DecodedText(data->data(QStringLiteral("text/plain"))))
            return {*decoded, holder, QString()};
        return Problem(ToQString(NotTextSentence(way == HandedBy::Clipboard ? HandedOver::Clipboard
                                                                            : HandedOver::Drop)));
    }
    if (urls.size() != 1) {
        return Problem(ToQString(ManyFilesSentence(std::size_t(urls.size()))));
    }
    const QUrl &url = urls.first();
    if (!url.isLocalFile()) {
        return Problem(ToQString(NotLocalSentence(StdView(url.toDisplayString()))));
    }
    const QString path = LocalPath(url);
    return TextFromFile(path, QFileInfo(path).fileName());
}

HandedText TextFromFile(const QString &path, const QString &shownName)
{
    const QString name = Quoted(shownName);
    const QFileInfo info(path);
    if (info.isDir())
        return Problem(ToQString(FolderSentence(StdView(name))));
    // A pipe or a device could block the window forever, or never end.
    if (info.exists() && !info.isFile())
        return Problem(ToQString(NotPlainFileSentence(StdView(name))));
    const QString tooLong = ToQString(FileTooLongSentence(StdView(name)));
    if (info.size() > LongestMaskText)
        return Problem(tooLong);
    QFile file(path);
    // Qt reads file names as UTF-8; bytes that are not valid in it became
    // U+FFFD, which names no file.
    if (!info.exists() && path.contains(QChar::ReplacementCharacter)) {
        return Problem(ToQString(FileNameNotUtf8Sentence(StdView(name))));
    }
    if (!file.open(QIODevice::ReadOnly))
        return Problem(ToQString(UnreadableSentence(StdView(name), StdView(file.errorString()))));
    // Bounded even if the file grows while it is read.
    const QByteArray bytes = file.read(LongestMaskText + 1);
    if (bytes.size() > LongestMaskText)
        return Problem(tooLong);
    if (file.error() != QFileDevice::NoError)
        return Problem(ToQString(UnreadableSentence(StdView(name), StdView(file.errorString()))));
    const std::optional<QString> text = DecodedText(bytes);
    if (!text)
        return Problem(ToQString(FileNotTextSentence(StdView(name))));
    return {*text, name, QString(), true};
}

std::optional<int> MaskIn(const HandedText &handed)
{
    if (!handed.problem.isEmpty())
        return std::nullopt;
    return MaskFromText(StdView(handed.text));
}

QString WhyNoMask(const HandedText &handed)
{
    if (!handed.problem.isEmpty())
        return handed.problem;
    if (handed.text.size() > LongestMaskText)
        return ToQString(TooLongSentence(StdView(handed.holder)));
    return ToQString(NoMaskSentence(StdView(handed.holder), handed.file));
}
