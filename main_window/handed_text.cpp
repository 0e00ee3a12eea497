#include "handed_text.h"

#include "pasted_mask.h"
#include "text_bytes.h"

#include <QFile>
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

// A URL's host "localhost" names this computer, as no host does.
QString LocalPath(QUrl url)
{
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        url.setHost(QString());
    return url.toLocalFile();
}

QString LimitInMegabytes()
{
    return QString::number(LongestMaskText / (1024 * 1024));
}

} // namespace

HandedText TextFromMimeData(const QMimeData *data, HandedBy way)
{
    const QString holder = way == HandedBy::Clipboard ? QStringLiteral("The clipboard")
                                                      : QStringLiteral("The dropped text");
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
        if (const std::optional<QString> decoded = TextFromBytes(data->data(QStringLiteral("text/plain"))))
            return {*decoded, holder, QString()};
        return Problem(way == HandedBy::Clipboard
                               ? QStringLiteral("What the clipboard holds is not text, so it gives no mask.")
                               : QStringLiteral("What was dropped is not text, so it gives no mask."));
    }
    if (urls.size() != 1) {
        return Problem(QStringLiteral("A mask is read from one file at a time, not from %1 files.")
                               .arg(urls.size()));
    }
    const QUrl &url = urls.first();
    if (!url.isLocalFile()) {
        return Problem(QStringLiteral("%1 is not a file on this computer; only local files are read.")
                               .arg(Quoted(url.toDisplayString())));
    }
    const QString path = LocalPath(url);
    return TextFromFile(path, QFileInfo(path).fileName());
}

HandedText TextFromFile(const QString &path, const QString &shownName)
{
    const QString name = Quoted(shownName);
    const QFileInfo info(path);
    if (info.isDir())
        return Problem(QStringLiteral("%1 is a folder, not a server configuration.").arg(name));
    // A pipe or a device could block the window forever, or never end.
    if (info.exists() && !info.isFile())
        return Problem(QStringLiteral("%1 is not a plain file, so it is not read.").arg(name));
    const QString tooLong = QStringLiteral("%1 holds more than %2 MB; a mask is read from %2 MB at most.")
                                    .arg(name, LimitInMegabytes());
    if (info.size() > LongestMaskText)
        return Problem(tooLong);
    QFile file(path);
    // Qt reads file names as UTF-8; bytes that are not valid in it became
    // U+FFFD, which names no file.
    if (!info.exists() && path.contains(QChar::ReplacementCharacter)) {
        return Problem(QStringLiteral("%1 could not be read: its name is not valid in this system's"
                                      " encoding of file names, UTF-8.").arg(name));
    }
    if (!file.open(QIODevice::ReadOnly))
        return Problem(QStringLiteral("%1 could not be read: %2.").arg(name, file.errorString()));
    // Bounded even if the file grows while it is read.
    const QByteArray bytes = file.read(LongestMaskText + 1);
    if (bytes.size() > LongestMaskText)
        return Problem(tooLong);
    if (file.error() != QFileDevice::NoError)
        return Problem(QStringLiteral("%1 could not be read: %2.").arg(name, file.errorString()));
    const std::optional<QString> text = TextFromBytes(bytes);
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
    if (handed.text.size() > LongestMaskText)
        return QStringLiteral("%1 holds more than %2 MB of text; a mask is read from %2 MB at most.")
                .arg(handed.holder, LimitInMegabytes());
    const QString readable = QStringLiteral(
            "a number from 0 to 262143, a console line that sets g_forcePowerDisable,"
            " or a server configuration.");
    if (handed.file)
        return handed.holder + QStringLiteral(" holds no mask. A mask is read from ") + readable;
    return handed.holder + QStringLiteral(" holds no mask. Paste or drop ") + readable;
}
