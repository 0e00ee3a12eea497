#include "pasted_mask.h"
#include "refusals.h"
#include "text_bytes.h"
#include "widget_text.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <QUrl>
#include <QTest>

namespace {

// Valid masks run from 0 to 262143, so -1 can stand for an empty optional in the int column
// without hiding a valid result.
constexpr int Refused = -1;

// A server configuration as administrators keep them, with the mask set twice.
const char *const ServerConfig = "// Duel server\n"
                                 "seta sv_hostname \"Velkaris duel\"\n"
                                 "set g_forcePowerDisable \"163837\"\n"
                                 "seta g_maxForceRank 7\n"
                                 "\n"
                                 "seta g_forcePowerDisable 8256 // Grip and Drain only\n"
                                 "seta g_gametype 3\n";

// Bytes typed in as an editor writes them, NULs included.
template <size_t N>
QByteArray Bytes(const char (&literal)[N])
{
    // N counts the NUL the compiler appends, so N - 1 drops that one alone. Passing the length
    // keeps typed NULs: "64\0" gives three bytes, where a plain char pointer would stop after two.
    return QByteArray(literal, qsizetype(N - 1));
}

} // namespace

class TestPastedMask : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void maskFromText_data();
    void maskFromText();
    void textFromBytes_data();
    void textFromBytes();
    void textFromBytesDecodesAsQt_data();
    void textFromBytesDecodesAsQt();
    void shownUrl_data();
    void shownUrl();
};

void TestPastedMask::maskFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mask"); // Refused: nothing

    const auto row = [](const char *tag, const QString &text, int mask) {
        QTest::newRow(tag) << text << mask;
    };
    const auto utf8 = [](const char *text) { return QString::fromUtf8(text); };

    // Plain decimal masks.
    row("zero", utf8("0"), 0);
    row("Heal", utf8("1"), 1);
    row("the full mask", utf8("262143"), 262143);
    row("surrounding spaces, tabs and a line break", utf8(" \t8256\n"), 8256);
    row("leading zeros read as decimal", utf8("0010"), 10);

    // Console lines.
    row("set, quoted: the program's own command", utf8("set g_forcePowerDisable \"8256\""), 8256);
    row("set, unquoted", utf8("set g_forcePowerDisable 8256"), 8256);
    row("seta", utf8("seta g_forcePowerDisable \"64\""), 64);
    row("sets", utf8("sets g_forcePowerDisable 64"), 64);
    row("setu", utf8("setu g_forcePowerDisable 64"), 64);
    row("the variable alone", utf8("g_forcePowerDisable 131072"), 131072);
    row("led by a slash", utf8("/set g_forcePowerDisable 2"), 2);
    row("led by a backslash", utf8("\\g_forcePowerDisable 2"), 2);
    row("rcon", utf8("rcon set g_forcePowerDisable \"2\""), 2);
    row("slash and rcon", utf8("/rcon seta g_forcePowerDisable 2"), 2);
    row("rcon without set", utf8("rcon g_forcePowerDisable 2"), 2);
    row("any case", utf8("SETA G_FORCEPOWERDISABLE \"262143\""), 262143);
    row("tabs and runs of spaces", utf8("set\t g_forcePowerDisable  \t 4"), 4);
    row("followed by a semicolon", utf8("set g_forcePowerDisable \"4\";"), 4);
    row("followed by a comment", utf8("set g_forcePowerDisable 4 // Speed"), 4);
    row("semicolon, then a comment", utf8("set g_forcePowerDisable \"4\" ; // Speed"), 4);
    row("surrounded by blank lines", utf8("\n\n  set g_forcePowerDisable 4  \n\n"), 4);
    row("a no-break space after the number, as a web page copies it", utf8("8256\u00A0"), 8256);

    // Whole configurations.
    row("whole config: the last setting wins", utf8(ServerConfig), 8256);
    row("whole config with CR LF line ends", utf8(ServerConfig).replace(u'\n', QLatin1String("\r\n")), 8256);
    row("whole config with CR line ends", utf8(ServerConfig).replace(u'\n', u'\r'), 8256);
    row("a commented-out setting is not the last",
        utf8("set g_forcePowerDisable 1\n// set g_forcePowerDisable 2"), 1);
    row("lines about other variables are ignored",
        utf8("set g_forcePowerDisableX 5\nset g_forcePowerDisable 6\nset sv_fps 20"), 6);
    row("a lone number among lines is not a setting", utf8("set g_forcePowerDisable 6\n7"), 6);
    row("chained: a later line's setting after a semicolon wins",
        utf8("set g_forcePowerDisable 1\nset sv_fps 20; set g_forcePowerDisable 8"), 8);
    row("chained: a quoted setting after another command",
        utf8("set sv_fps 20; set g_forcePowerDisable \"8\""), 8);
    row("chained: the second of two settings on one line wins",
        utf8("set g_forcePowerDisable \"8\";set g_forcePowerDisable \"16\""), 16);
    row("chained: a setting before another command",
        utf8("set g_forcePowerDisable 64; set sv_fps 20"), 64);
    row("chained: a semicolon inside a quoted value ends no command",
        utf8("set sv_hostname \"a;b\"; set g_forcePowerDisable 4"), 4);
    row("chained: a comment hides the rest of its line only",
        utf8("set g_forcePowerDisable 2 // ; set g_forcePowerDisable 3\nset sv_fps 20"), 2);
    row("chained: two slashes inside quotes are no comment",
        utf8("set sv_hostname \"//\"; set g_forcePowerDisable 4"), 4);
    row("a 66 KB configuration, the setting on its last line",
        utf8("// bans\n") + QString(66 * 1024, u'\n') + utf8("set g_forcePowerDisable 9"), 9);
    row("a megabyte of blank lines, then the setting",
        QString(1 << 20, u'\n') + utf8("set g_forcePowerDisable 9"), 9);
    row("exactly the longest text read",
        QString(LongestMaskText - 1, u'\n') + utf8("9"), 9);

    // Byte-order marks, wherever they stand (built with QChar: fromUtf8 drops a leading one).
    const QString mark(QChar(0xFEFF));
    row("a byte-order mark before a plain number", mark + utf8("64"), 64);
    row("a second file's byte-order mark hides none of its first line",
        mark + utf8("set g_forcePowerDisable 1\n") + mark + utf8("set g_forcePowerDisable 2\n"), 2);
    row("files joined without a last line break",
        mark + utf8("seta sv_fps 20") + mark + utf8("set g_forcePowerDisable 4"), Refused);
    row("a byte-order mark inside the value", utf8("set g_forcePowerDisable \"8") + mark + utf8("256\""), 8256);
    row("only a byte-order mark", mark, Refused);

    // Refused.
    row("empty", QString(), Refused);
    row("only spaces and line breaks", utf8(" \n\t\r\n "), Refused);
    row("one past the full mask", utf8("262144"), Refused);
    row("set to one past the full mask", utf8("set g_forcePowerDisable 262144"), Refused);
    row("negative", utf8("-1"), Refused);
    row("set to a negative value", utf8("set g_forcePowerDisable \"-1\""), Refused);
    row("plus sign", utf8("+5"), Refused);
    row("hex is refused", utf8("0x40"), Refused);
    row("set to hex", utf8("set g_forcePowerDisable 0x40"), Refused);
    row("decimal point", utf8("64.0"), Refused);
    row("set with a decimal point", utf8("set g_forcePowerDisable \"64.5\""), Refused);
    row("digits beyond the range", utf8("99999999999999999999"), Refused);
    row("set to digits beyond the range", utf8("set g_forcePowerDisable 4294967360"), Refused);
    row("digit grouping", utf8("1,024"), Refused);
    row("exponent", utf8("1e3"), Refused);
    row("Arabic-Indic digits", utf8("\u0661\u0662"), Refused);
    row("full-width digits", utf8("\uFF16\uFF14"), Refused);
    row("two numbers", utf8("1 2"), Refused);
    row("a number then words", utf8("64 Grip"), Refused);
    row("words", utf8("Grip and Drain"), Refused);
    row("another variable", utf8("set g_maxForceRank 7"), Refused);
    row("a longer variable name", utf8("set g_forcePowerDisableAll 7"), Refused);
    row("the variable without a value", utf8("set g_forcePowerDisable"), Refused);
    row("empty quotes", utf8("set g_forcePowerDisable \"\""), Refused);
    row("an unclosed quote", utf8("set g_forcePowerDisable \"64"), Refused);
    row("single quotes", utf8("set g_forcePowerDisable '64'"), Refused);
    row("words after the value", utf8("set g_forcePowerDisable 64 now"), Refused);
    row("chained: a setting inside a quoted value is none",
        utf8("set sv_hostname \"x; set g_forcePowerDisable 9\""), Refused);
    row("chained: a bad last setting on the same line is not passed over",
        utf8("set g_forcePowerDisable 8; set g_forcePowerDisable 0x40"), Refused);
    row("chained: a quote left open swallows the rest of its line",
        utf8("set g_forcePowerDisable \"8; set g_forcePowerDisable 16"), Refused);
    row("two slashes", utf8("//set g_forcePowerDisable 64"), Refused);
    row("set written twice", utf8("set set g_forcePowerDisable 64"), Refused);
    row("set with no space before the name", utf8("setg_forcePowerDisable 64"), Refused);
    // The server parts words at spaces and tabs only, and compares names in ASCII.
    row("a no-break space between the words is no blank",
        utf8("set\u00A0g_forcePowerDisable\u00A08256"), Refused);
    row("an em space before the value is no blank", utf8("set g_forcePowerDisable\u20038256"), Refused);
    row("an ideographic space after set is no blank", utf8("set\u3000g_forcePowerDisable 8"), Refused);
    row("a long s is no s", utf8("set g_forcePowerDi\u017Fable 8"), Refused);
    row("whole config: a bad last setting is not passed over",
        utf8("set g_forcePowerDisable 64\nset g_forcePowerDisable 0x40"), Refused);
    row("whole config without the variable", utf8("seta sv_hostname x\nseta g_gametype 3\n"), Refused);
    row("a megabyte of digits", QString(1 << 20, u'9'), Refused);
    row("one character past the longest text read", QString(LongestMaskText, u'\n') + utf8("9"), Refused);
    // The limit is in bytes of UTF-8, whatever the units of the text.
    const QString setting = utf8("\nset g_forcePowerDisable 9"); // 26 bytes after the comment's 2
    row("a comment of two-byte letters up to the longest text read",
        utf8("//") + QString((LongestMaskText - 28) / 2, QChar(0xE9)) + setting, 9);
    row("a comment of two-byte letters one byte past the longest text read",
        utf8("// ") + QString((LongestMaskText - 28) / 2, QChar(0xE9)) + setting, Refused);
    row("lone surrogates count as U+FFFD, three bytes each",
        QString(LongestMaskText / 3, QChar(0xD800)) + utf8("\n9"), Refused);
}

void TestPastedMask::maskFromText()
{
    QFETCH(QString, text);
    QFETCH(int, mask);

    QCOMPARE(MaskFromText(StdView(text)).value_or(Refused), mask);
}

void TestPastedMask::textFromBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text"); // null: not text

    const auto row = [](const char *tag, const QByteArray &bytes, const QString &text) {
        QTest::newRow(tag) << bytes << text;
    };
    row("UTF-8", Bytes("seta g_forcePowerDisable 64\n"), QStringLiteral("seta g_forcePowerDisable 64\n"));
    row("UTF-8 with its byte-order mark", Bytes("\xEF\xBB\xBF" "64"), QStringLiteral("64"));
    row("UTF-8 beyond ASCII", Bytes("// caf\xC3\xA9\n8"), QStringLiteral("// caf\u00E9\n8"));
    row("UTF-16 LE with its byte-order mark, as Notepad saves \"Unicode\"",
        Bytes("\xFF\xFE" "6\0" "4\0" "\r\0" "\n\0"), QStringLiteral("64\r\n"));
    row("UTF-16 BE with its byte-order mark",
        Bytes("\xFE\xFF" "\0" "6" "\0" "4"), QStringLiteral("64"));
    row("UTF-16 LE without a byte-order mark", Bytes("6\0" "4\0"), QStringLiteral("64"));
    row("UTF-16 BE without a byte-order mark", Bytes("\0" "6" "\0" "4"), QStringLiteral("64"));
    row("UTF-16 LE without a mark, one character beyond Latin-1",
        Bytes("/\0" "/\0" " \0" "\x92\x21" "\n\0" "8\0" "2\0" "5\0" "6\0" "\n\0"),
        QStringLiteral("// \u2192\n8256\n"));
    row("UTF-8: a character beyond ASCII between runs of ASCII longer than a block",
        QByteArray(5000, 'a') + Bytes("\xC3\xA9") + QByteArray(9000, 'b'),
        QString(5000, u'a') + QChar(0xE9) + QString(9000, u'b'));
    row("UTF-16 LE without a mark, blocks long, beyond Latin-1 at its start",
        Bytes("\x92\x21" "\x92\x21") + QByteArray("a\0", 2).repeated(3000),
        QString(2, QChar(0x2192)) + QString(3000, u'a'));
    row("UTF-16 BE without a mark, blocks long, beyond Latin-1 at its start",
        Bytes("\x21\x92" "\x21\x92") + QByteArray("\0a", 2).repeated(3000),
        QString(2, QChar(0x2192)) + QString(3000, u'a'));
    row("an 8-bit configuration keeps its digits",
        Bytes("// caf\xE9\n8"), QStringLiteral("// caf\uFFFD\n8"));
    row("empty", QByteArray(), QStringLiteral(""));
    row("a PNG picture is not text", Bytes("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10"), QString());
    row("UTF-8 with a NUL is not text", Bytes("64\0"), QString());
    row("NULs in no pattern of UTF-16 are not text", Bytes("6\0\0" "4"), QString());
    row("UTF-16 cut off after an odd byte is not text", Bytes("6\0" "4"), QString());
}

void TestPastedMask::textFromBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    const std::optional<std::u16string> decoded = TextFromBytes({bytes.data(), std::size_t(bytes.size())});
    QCOMPARE(decoded.has_value(), !text.isNull());
    if (decoded)
        QCOMPARE(ToQString(*decoded), text);
}

// The desktop read bytes with QStringDecoder until the page came to share the
// decoder: every byte run must still give Qt's text, U+FFFD for U+FFFD.
void TestPastedMask::textFromBytesDecodesAsQt_data()
{
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<QByteArray>("alphabet");
    QTest::addColumn<int>("everyRunUpTo"); // bytes
    QTest::addColumn<int>("randomRuns");   // of up to 16 bytes
    QTest::addColumn<int>("encoding");     // QStringDecoder::Encoding

    // ASCII, continuation bytes at their bounds, every kind of lead byte
    // (overlong, surrogate, past U+10FFFF), and no NUL or FE, so that no run
    // is read as UTF-16.
    const QByteArray utf8 = Bytes("A\x7F\x80\x8F\x90\x9F\xA0\xBB\xBF\xC0\xC1\xC2\xDF\xE0\xED\xEF\xF0\xF4\xF5\xFF");
    // High and low surrogates, NULs, the marks' bytes.
    const QByteArray utf16 = Bytes("\0A \xD8\xDB\xDC\xDF\xFE\xFF");
    QTest::newRow("UTF-8: every run of up to 4 bytes") << QByteArray() << utf8 << 4 << 0 << int(QStringDecoder::Utf8);
    QTest::newRow("UTF-8: random runs") << QByteArray() << utf8 << 0 << 200000 << int(QStringDecoder::Utf8);
    // As configurations are: mostly ASCII, in whole runs of eight and broken
    // at every place among eight.
    const QByteArray mostlyAscii = Bytes("ABCDEFGHIJKLMNOPQRSTUVWXYZ\x7F\x80\xC3\xA9\xE2\x82\xAC\xFF");
    QTest::newRow("UTF-8, mostly ASCII: random runs")
            << QByteArray() << mostlyAscii << 0 << 200000 << int(QStringDecoder::Utf8);
    QTest::newRow("UTF-8 after its byte-order mark")
            << Bytes("\xEF\xBB\xBF") << utf8 << 3 << 20000 << int(QStringDecoder::Utf8);
    QTest::newRow("UTF-16 LE after its mark, an odd last byte too")
            << Bytes("\xFF\xFE") << utf16 << 5 << 20000 << int(QStringDecoder::Utf16LE);
    QTest::newRow("UTF-16 BE after its mark, an odd last byte too")
            << Bytes("\xFE\xFF") << utf16 << 5 << 20000 << int(QStringDecoder::Utf16BE);
}

void TestPastedMask::textFromBytesDecodesAsQt()
{
    QFETCH(QByteArray, mark);
    QFETCH(QByteArray, alphabet);
    QFETCH(int, everyRunUpTo);
    QFETCH(int, randomRuns);
    QFETCH(int, encoding);

    const auto check = [&](const QByteArray &bytes) {
        QStringDecoder decoder{QStringDecoder::Encoding(encoding)};
        const QString expected = decoder.decode(bytes);
        const std::optional<std::u16string> decoded = TextFromBytes({bytes.data(), std::size_t(bytes.size())});
        const QString actual = decoded ? ToQString(*decoded) : QStringLiteral("(not text)");
        if (actual == expected)
            return true;
        qWarning("bytes %s", bytes.toHex(' ').constData());
        [&] { QCOMPARE(actual, expected); }();
        return false;
    };
    // Every run as a number in base alphabet.size(), one digit a byte.
    qint64 runs = 1;
    for (int length = 0; length <= everyRunUpTo; ++length, runs *= alphabet.size()) {
        for (qint64 run = 0; run < runs; ++run) {
            QByteArray bytes = mark;
            for (qint64 digits = run, i = 0; i < length; ++i, digits /= alphabet.size())
                bytes += alphabet[digits % alphabet.size()];
            if (!check(bytes))
                return;
        }
    }
    QRandomGenerator random(37);
    for (int run = 0; run < randomRuns; ++run) {
        QByteArray bytes = mark;
        for (int i = random.bounded(1, 17); i > 0; --i)
            bytes += alphabet[random.bounded(alphabet.size())];
        if (!check(bytes))
            return;
    }
}

// The URL of a note, on the desktop and the page alike, from its encoded
// form; where the desktop showed QUrl's toDisplayString, the same text.
void TestPastedMask::shownUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("asQt");

    QTest::newRow("a plain link") << "https://example.org/server.cfg" << "https://example.org/server.cfg" << true;
    QTest::newRow("a password dropped, its user kept")
            << "http://admin:secret@example.org/server.cfg" << "http://admin@example.org/server.cfg" << true;
    QTest::newRow("a password without a user") << "ftp://:secret@example.org/a" << "ftp://@example.org/a" << true;
    QTest::newRow("an empty password") << "http://admin:@example.org/" << "http://admin@example.org/" << true;
    QTest::newRow("an encoded '@' in the password, a port after the host")
            << "http://admin:p%40ss@example.org:8080/" << "http://admin@example.org:8080/" << true;
    QTest::newRow("an '@' in the path is no password's end")
            << "http://example.org/a:b@c" << "http://example.org/a:b@c" << true;
    QTest::newRow("spaces and UTF-8 decoded")
            << "https://example.org/duel%20server/%C3%A9t%C3%A9.cfg" << "https://example.org/duel server/\u00e9t\u00e9.cfg"
            << true;
    QTest::newRow("delimiters and '%' stay encoded")
            << "https://example.org/%2F%25%3F%23%40%3A?q=%26" << "https://example.org/%2F%25%3F%23%40%3A?q=%26" << true;
    QTest::newRow("control characters stay encoded") << "https://example.org/%00%01%7F" << "https://example.org/%00%01%7F"
                                                     << true;
    QTest::newRow("bytes that are no UTF-8 stay encoded") << "https://example.org/%FF%C3" << "https://example.org/%FF%C3"
                                                          << true;
    QTest::newRow("an overlong form stays encoded") << "https://example.org/%C0%AF" << "https://example.org/%C0%AF" << true;
    QTest::newRow("a character beyond the BMP") << "https://example.org/%F0%9F%98%80" << "https://example.org/\U0001F600"
                                                << true;
    QTest::newRow("a file URL of a network path") << "file:////host/share/a.cfg" << "file:////host/share/a.cfg" << true;
    QTest::newRow("no authority: nothing is a password") << "mailto:admin:secret@example.org"
                                                         << "mailto:admin:secret@example.org" << true;
}

void TestPastedMask::shownUrl()
{
    QFETCH(QString, url);
    QFETCH(QString, shown);
    QFETCH(bool, asQt);

    QCOMPARE(ToQString(ShownUrl(StdView(url))), shown);
    if (asQt)
        QCOMPARE(QUrl::fromEncoded(url.toLatin1()).toDisplayString(), shown);
}

// Only strings and byte arrays are handled, so no application object is created. A test that needs
// an event loop or widgets would need another main macro.
QTEST_APPLESS_MAIN(TestPastedMask)
#include "tst_pasted_mask.moc"
