#include "handed_text.h"

#include "pasted_mask.h"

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
    if (urls.isEmpty())
        return {data->text(), holder, QString()};
    if (urls.size() != 1) {
        return Problem(QStringLiteral("A mask is read from one file at a time, not from %1.")
                               .arg(urls.size()));
    }
    const QUrl &url = urls.first();
    if (!url.isLocalFile()) {
        return Problem(QStringLiteral("%1 is not a file on this computer; only local files are read.")
                               .arg(Quoted(url.toDisplayString())));
    }
    const QString path = url.toLocalFile();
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
    if (!file.open(QIODevice::ReadOnly))
        return Problem(QStringLiteral("%1 could not be read: %2.").arg(name, file.errorString()));
    // Bounded even if the file grows while it is read.
    const QByteArray bytes = file.read(LongestMaskText + 1);
    if (bytes.size() > LongestMaskText)
        return Problem(tooLong);
    if (file.error() != QFileDevice::NoError)
        return Problem(QStringLiteral("%1 could not be read: %2.").arg(name, file.errorString()));
    return {QString::fromUtf8(bytes), name, QString()};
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
    return handed.holder + QStringLiteral(
            " holds no mask. Paste or drop a number from 0 to 262143, a console line"
            " that sets g_forcePowerDisable, or a server configuration.");
}
