#include "text_bytes.h"

#include <QStringDecoder>

namespace {

// Little- or big-endian UTF-16 without a byte-order mark: the high byte of
// each character, the odd byte (LE) or even byte (BE), is NUL for nearly all
// of it, and no low byte is.
std::optional<QStringDecoder::Encoding> Utf16WithoutMark(QByteArrayView bytes)
{
    if (bytes.size() < 2 || bytes.size() % 2 != 0)
        return std::nullopt;
    qsizetype nulAtEven = 0;
    qsizetype nulAtOdd = 0;
    for (qsizetype i = 0; i < bytes.size(); i += 2) {
        nulAtEven += bytes[i] == '\0';
        nulAtOdd += bytes[i + 1] == '\0';
    }
    const qsizetype characters = bytes.size() / 2;
    const auto mostly = [characters](qsizetype count) { return count * 10 >= characters * 9; };
    if (nulAtEven == 0 && mostly(nulAtOdd))
        return QStringDecoder::Utf16LE;
    if (nulAtOdd == 0 && mostly(nulAtEven))
        return QStringDecoder::Utf16BE;
    return std::nullopt;
}

QString Decoded(QByteArrayView bytes, QStringDecoder::Encoding encoding)
{
    // The decoder drops a leading byte-order mark of its own encoding.
    QStringDecoder decoder(encoding);
    return decoder.decode(bytes);
}

} // namespace

std::optional<QString> TextFromBytes(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return Decoded(bytes, QStringDecoder::Utf8);
    if (bytes.startsWith("\xFF\xFE"))
        return Decoded(bytes, QStringDecoder::Utf16LE);
    if (bytes.startsWith("\xFE\xFF"))
        return Decoded(bytes, QStringDecoder::Utf16BE);
    if (const auto utf16 = Utf16WithoutMark(bytes))
        return Decoded(bytes, *utf16);
    // No text editor writes NUL into UTF-8 or an 8-bit encoding; images,
    // archives and programs are full of them.
    if (bytes.contains('\0'))
        return std::nullopt;
    return Decoded(bytes, QStringDecoder::Utf8);
}
