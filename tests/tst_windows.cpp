// The Windows build: what velkaris.exe and its zip carry, read back from the
// files, and the .exe itself under Wine on the tests' X server, driven by
// real X input and read back through the X clipboard, which Wine shares.
// Runs inside tests/desktop_session; VELKARIS_ZIP names the zip under test,
// and the .exe that runs is the one unpacked from it.
#include "design_checks.h"
#include "x11_program.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

QString command(const QString &total)
{
    return QStringLiteral("set g_forcePowerDisable \"%1\"").arg(total);
}

QString zipPath()
{
    return qEnvironmentVariable("VELKARIS_ZIP");
}

const QTemporaryDir &unpacked()
{
    static const QTemporaryDir folder;
    return folder;
}

QString exePath()
{
    return unpacked().filePath(QStringLiteral("velkaris.exe"));
}

// The zip's Qt is built from the same Qt source as the host's. Qt 6.4 keeps
// one notice for Unicode's character database and locale data; Qt 6.8 gives
// each its own licence.
struct UnicodeNotice
{
    const char *file;
    const char *covers;
};
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
const UnicodeNotice UnicodeNotices[]{
        {"Qt/notices/Unicode-DFS-2016.txt", "Unicode's character database (Unicode DFS 2016)"},
        {"Qt/notices/Unicode-3.0.txt", "Unicode's locale data, CLDR (Unicode 3.0)"}};
#else
const UnicodeNotice UnicodeNotices[]{
        {"Qt/notices/Unicode.txt", "Unicode's character and locale data (Unicode DFS 2016)"}};
#endif

// Windows' own DLLs, which every Windows has; nothing of the toolchain's or Qt's.
const QSet<QString> SystemDlls{
        "advapi32.dll", "authz.dll",  "comdlg32.dll", "d2d1.dll",    "d3d11.dll",    "d3d9.dll",
        "dwmapi.dll",   "dwrite.dll", "dxgi.dll",     "gdi32.dll",   "imm32.dll",    "kernel32.dll",
        "msvcrt.dll",   "netapi32.dll", "ole32.dll",  "oleaut32.dll", "setupapi.dll", "shcore.dll",
        "shell32.dll",  "shlwapi.dll", "user32.dll",  "userenv.dll", "uxtheme.dll",  "version.dll",
        "winmm.dll",    "ws2_32.dll", "wtsapi32.dll", "mpr.dll",     "crypt32.dll",  "bcrypt.dll",
        "d3d12.dll", // Windows 10 and later, as Qt 6.8 is
        // API sets, which Windows 8 and later resolve to their own DLLs
        "api-ms-win-core-synch-l1-2-0.dll", "api-ms-win-core-winrt-l1-1-0.dll",
        "api-ms-win-core-winrt-string-l1-1-0.dll"};

// The KnownDLLs of Windows 10 and 11 (the Session Manager's KnownDLLs key),
// which the loader always takes from System32, whatever folder the program
// is in, and with them the DLLs they depend on.
const QSet<QString> KnownDlls{
        "advapi32.dll", "clbcatq.dll", "combase.dll",  "comdlg32.dll", "coml2.dll",    "difxapi.dll",
        "gdi32.dll",    "gdiplus.dll", "imagehlp.dll", "imm32.dll",    "kernel32.dll", "msctf.dll",
        "msvcrt.dll",   "normaliz.dll", "nsi.dll",     "ole32.dll",    "oleaut32.dll", "psapi.dll",
        "rpcrt4.dll",   "sechost.dll", "setupapi.dll", "shcore.dll",   "shell32.dll",  "shlwapi.dll",
        "user32.dll",   "wldap32.dll", "ws2_32.dll"};

// An API set names no file: the loader maps it to its host DLL through its
// own schema, never through a folder.
bool isApiSet(const QString &dll)
{
    return dll.startsWith(QLatin1String("api-ms-win-")) || dll.startsWith(QLatin1String("ext-ms-win-"));
}

// DLLs that Windows' own libraries load by name as a program starts and opens
// its window (user32 and comctl32 the theme's uxtheme, the desktop window
// manager's dwmapi, the crypto provider's cryptbase, ...), beside those the
// program imports: each one a file of that name in the program's folder
// would stand in for.
const QStringList LoadedByName{"uxtheme.dll",  "dwmapi.dll",   "cryptbase.dll", "version.dll", "winmm.dll",
                               "cryptsp.dll",  "profapi.dll",  "propsys.dll",   "oleacc.dll",  "uiautomationcore.dll",
                               "textshaping.dll", "msimg32.dll", "dbghelp.dll", "wintab32.dll", "opengl32.dll",
                               "d3dcompiler_47.dll"};

// Loaded by name by Wine's own user32.dll (Wine 8 and 10) as it starts, before
// any code of the program runs, through a search that starts in the
// program's folder: a stand-in runs, and no program can stop it under Wine.
// That Windows' user32 takes it from System32 only Windows can show.
const QStringList LoadedByWineItself{"uxtheme.dll"};

// What Windows' loader reads of the .exe before any of its code runs, one
// fact a line (tests/pe_headers.py: "import KERNEL32.dll",
// "characteristic NX_COMPAT", "dependent-load-flags 0x800", ...).
QStringList peHeaders(const QString &exe)
{
    return x11::tool(QStringLiteral("/usr/bin/python3"), {QStringLiteral(PE_HEADERS), exe}, {}, 60000)
            .split(QLatin1Char('\n'));
}

// The DLLs of one kind ("import", "delay-import") that the headers name, in lower case.
QStringList dllsNamed(const QStringList &headers, const QString &kind)
{
    QStringList dlls;
    for (const QString &line : headers) {
        if (line.startsWith(kind + QLatin1Char(' ')))
            dlls << line.mid(kind.size() + 1).toLower();
    }
    return dlls;
}

// What Wine's own copies of these KnownDLLs import, and those imports
// theirs, in lower case: Wine's 64-bit DLLs are PE files of its own.
QStringList wineImportsOfKnownDlls(const QStringList &knownDlls)
{
    const QDir wineDlls(QStringLiteral("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows"));
    static const QRegularExpression dllName(QStringLiteral("DLL Name: (\\S+)"));
    QStringList seen;
    QStringList next = knownDlls;
    while (!next.isEmpty()) {
        const QString dll = next.takeFirst();
        if (seen.contains(dll) || !wineDlls.exists(dll))
            continue;
        seen << dll;
        const QString headers = x11::tool(QStringLiteral("x86_64-w64-mingw32-objdump"),
                                          {QStringLiteral("-p"), wineDlls.filePath(dll)});
        for (const QRegularExpressionMatch &match : dllName.globalMatch(headers))
            next << match.captured(1).toLower();
    }
    return seen;
}

// Wine, in a prefix of the tests' own (WINEPREFIX in the session's private home).
QProcessEnvironment WineEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QTESTLIB_RUNNING"));
    environment.insert(QStringLiteral("WINEPREFIX"), QDir::home().filePath(QStringLiteral("wine")));
    environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    // No offer to install Mono or Gecko, which the program does not use.
    environment.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree=;mshtml="));
    return environment;
}

// Runs a Wine tool (wineboot, wineserver, reg) to its end; its exit status.
int wine(const QStringList &commandLine, int msecs = 120000)
{
    QProcess process;
    process.setProcessEnvironment(WineEnvironment());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(commandLine.first(), commandLine.mid(1));
    if (!process.waitForFinished(msecs)) {
        qWarning("%s did not end in %d ms", qPrintable(commandLine.join(QLatin1Char(' '))), msecs);
        return -1;
    }
    return process.exitCode();
}

// Sets a value in the test prefix's registry, a string unless `type` says otherwise.
int setRegistryValue(const QString &key, const QString &name, const QString &data,
                     const QString &type = QStringLiteral("REG_SZ"))
{
    return wine({QStringLiteral("wine"), QStringLiteral("reg"), QStringLiteral("add"), key, QStringLiteral("/v"),
                 name, QStringLiteral("/t"), type, QStringLiteral("/d"), data, QStringLiteral("/f")});
}

void setWineDpi(int dpi)
{
    setRegistryValue(QStringLiteral("HKCU\\Control Panel\\Desktop"), QStringLiteral("LogPixels"),
                     QString::number(dpi), QStringLiteral("REG_DWORD"));
    // Wine 10 reads the screen's DPI once a session: the next program starts a new one.
    wine({QStringLiteral("wineserver"), QStringLiteral("-k")});
    wine({QStringLiteral("wineserver"), QStringLiteral("-w")});
}

// The fonts a Windows desktop has for the window's captions, set up in the
// test prefix as Windows installs and registers them: "MS Sans Serif" as the
// bitmap-only sserife.fon (Wine ships Windows' own sizes, 8 to 24 points),
// and its outline twin "Microsoft Sans Serif", for which Debian's Liberation
// Sans stands in under that name, found through GDI and DirectWrite alike.
// Windows has its regular face only (micross.ttf) and makes the bold and
// italic from it; here Liberation's own bold and italic stand in as well.
void installWindowsFonts()
{
    const QString bitmapFace = QStringLiteral("/usr/share/wine/fonts/sserife.fon");
    QVERIFY2(QFileInfo(bitmapFace).isFile(), qPrintable(bitmapFace + QStringLiteral(" is missing")));
    const QString fonts = QDir::home().filePath(QStringLiteral("wine/drive_c/windows/Fonts"));
    QVERIFY(QDir().mkpath(fonts));
    QFile::remove(fonts + QStringLiteral("/sserife.fon"));
    QVERIFY(QFile::copy(bitmapFace, fonts + QStringLiteral("/sserife.fon")));
    QCOMPARE(setRegistryValue(QStringLiteral("HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"),
                              QStringLiteral("MS Sans Serif 8,10,12,14,18,24"), QStringLiteral("sserife.fon")),
             0);
    // Debian 13 keeps the faces of fonts-liberation2 in fonts-liberation's folder.
    const QString liberation = QFileInfo::exists(QStringLiteral("/usr/share/fonts/truetype/liberation2"))
            ? QStringLiteral("/usr/share/fonts/truetype/liberation2")
            : QStringLiteral("/usr/share/fonts/truetype/liberation");
    for (const char *style : {"Regular", "Bold", "Italic"}) {
        const QString face = QStringLiteral("%1/LiberationSans-%2.ttf").arg(liberation, QLatin1String(style));
        const QString file = QStringLiteral("micross-%1.ttf").arg(QLatin1String(style));
        x11::tool(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(WINDOWS_FONT), face, fonts + u'/' + file, QStringLiteral("Microsoft Sans Serif")});
        QVERIFY2(QFileInfo(fonts + u'/' + file).isFile(), qPrintable(face + QStringLiteral(" not copied")));
        const QString entry = QLatin1String(style) == QLatin1String("Regular")
                ? QStringLiteral("Microsoft Sans Serif (TrueType)")
                : QStringLiteral("Microsoft Sans Serif %1 (TrueType)").arg(QLatin1String(style));
        QCOMPARE(setRegistryValue(QStringLiteral("HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"),
                                  entry, file),
                 0);
    }
}

// velkaris.exe started under Wine, as a user double-clicks it. Wine sometimes
// shows no window at all (its desktop process fails to load the X11 driver,
// and every start in that Wine session then fails): after a time limit the
// program and the wineserver are ended and it starts once more.
class Velkaris : public x11::Program
{
public:
    explicit Velkaris(int dpi = 96, const QProcessEnvironment &environment = WineEnvironment(),
                      QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel,
                      const QStringList &arguments = {}, const QString &exe = exePath(),
                      const QString &errorLog = {})
        : x11::Program(dpi / 96.0)
    {
        if (!errorLog.isEmpty()) // Wine's traces, which would fill a pipe no one reads meanwhile
            process.setStandardErrorFile(errorLog);
        start(QStringList{QStringLiteral("wine"), exe} + arguments, environment, channels);
        QElapsedTimer clock;
        clock.start();
        if (!findWindow(QStringLiteral("Velkaris"), false, 30000)) {
            qInfo("Wine showed no window in %lld ms: ending it and the wineserver, starting once more",
                  clock.elapsed());
            process.kill();
            process.waitForFinished(3000);
            wine({QStringLiteral("wineserver"), QStringLiteral("-k")});
            wine({QStringLiteral("wineserver"), QStringLiteral("-w")});
            process.start(QStringLiteral("wine"), QStringList{exe} + arguments);
            clock.restart();
            findWindow(QStringLiteral("Velkaris"), false, 30000);
        }
        startup = clock.elapsed();
    }
    qint64 startup = 0;
};

// A file of this machine as a Windows program names it, on Wine's drive Z:.
QString windowsPath(const QString &path)
{
    return QStringLiteral("Z:") + QDir::toNativeSeparators(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// Points in design pixels (96 dpi).
const QPointF HealBox(14, 88);
const QPointF TeamHealCaption(250, 104);
const QPointF AllCentre(420, 168);
const QPointF ResetCentre(356, 168);
const QPointF CommandField(236, 201);

void copyCommand(const Velkaris &velkaris)
{
    velkaris.click(CommandField);
    velkaris.keys(QStringLiteral("ctrl+a"));
    QTest::qWait(300); // the timer rewrites the field meanwhile
    velkaris.keys(QStringLiteral("ctrl+c"));
}

} // namespace

class TestWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void exeImportsOnlyWindowsDlls();
    void exeHeaders_data();
    void exeHeaders();
    void plantedDllsNeverRun_data();
    void plantedDllsNeverRun();
    void exeCarriesItsResources_data();
    void exeCarriesItsResources();
    void zipHoldsTheProgramAndItsLicences();
    void zipHoldsEachRequiredNotice_data();
    void zipHoldsEachRequiredNotice();
    void fixedWindow_data();
    void fixedWindow();
    void captionsInOutlineFaces_data();
    void captionsInOutlineFaces();
    void startTexts_data();
    void startTexts();
    void fileNamedAtStart();
    void shellOptions_data();
    void shellOptions();
    void shellOptionsLoadNoDisplayDriver_data();
    void shellOptionsLoadNoDisplayDriver();
    void markupInANameOpensNoNetworkPath();
    void userPaths_data();
    void userPaths();
    void closingEndsProgram();
};

void TestWindows::initTestCase()
{
    QVERIFY2(QFileInfo(zipPath()).isFile(), "VELKARIS_ZIP names no file");
    x11::tool(QStringLiteral("unzip"), {QStringLiteral("-q"), zipPath(), QStringLiteral("-d"), unpacked().path()});
    QVERIFY(QFileInfo(exePath()).isFile());
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(wine({QStringLiteral("wineboot"), QStringLiteral("--init")}), 0);
    QCOMPARE(wine({QStringLiteral("wineserver"), QStringLiteral("-w")}), 0);
    qInfo("Wine prefix made in %lld ms", clock.elapsed());
    installWindowsFonts();
    setWineDpi(96);
}

void TestWindows::cleanupTestCase()
{
    wine({QStringLiteral("wineserver"), QStringLiteral("-k")});
    wine({QStringLiteral("wineserver"), QStringLiteral("-w")});
}

void TestWindows::exeImportsOnlyWindowsDlls()
{
    const QString headers = x11::tool(QStringLiteral("x86_64-w64-mingw32-objdump"), {QStringLiteral("-p"), exePath()});
    QVERIFY2(headers.contains(QLatin1String("(Windows GUI)")), "not a GUI program: a console window would open");
    const QStringList pe = peHeaders(exePath());
    const QStringList imports = dllsNamed(pe, QStringLiteral("import"));
    const QStringList delayed = dllsNamed(pe, QStringLiteral("delay-import"));
    QVERIFY(imports.contains(QLatin1String("kernel32.dll")));
    // Found before any code of the program runs: only what no folder can replace.
    for (const QString &dll : imports) {
        QVERIFY2(KnownDlls.contains(dll) || isApiSet(dll),
                 qPrintable(dll + QStringLiteral(" is imported, not delay-loaded, and is no KnownDLL")));
    }
    for (const QString &dll : delayed)
        QVERIFY2(SystemDlls.contains(dll), qPrintable(dll + QStringLiteral(" is not one of Windows' own DLLs")));
    qInfo("imports: %s", qPrintable(imports.join(QLatin1Char(' '))));
    qInfo("delay-loaded: %s", qPrintable(delayed.join(QLatin1Char(' '))));
}

void TestWindows::exeHeaders_data()
{
    QTest::addColumn<QString>("line"); // as tests/pe_headers.py prints it

    QTest::newRow("ASLR: relocatable") << "characteristic DYNAMIC_BASE";
    QTest::newRow("ASLR: anywhere in 64-bit addresses") << "characteristic HIGH_ENTROPY_VA";
    QTest::newRow("DEP: no code run from data") << "characteristic NX_COMPAT";
    // LOAD_LIBRARY_SEARCH_SYSTEM32, for what the loader resolves before any code runs
    QTest::newRow("load configuration: imports from System32 only") << "dependent-load-flags 0x800";
    QTest::newRow("checksum: the file's own, after the build set the load configuration") << "checksum consistent";
}

void TestWindows::exeHeaders()
{
    QFETCH(QString, line);

    const QStringList headers = peHeaders(exePath());
    const QStringList found = headers.filter(line.section(QLatin1Char(' '), 0, 0));
    QVERIFY2(headers.contains(line), qPrintable(found.isEmpty() ? QStringLiteral("none") : found.join(u'\n')));
}

void TestWindows::plantedDllsNeverRun_data()
{
    QTest::addColumn<QString>("startedFrom");

    QTest::newRow("--version, from a console") << "a console";
    QTest::newRow("its window: Heal ticked and its command copied") << "a window";
}

// A stand-in for each DLL the .exe names and each that Windows' libraries
// load by name, put beside it, as a web page can drop one into the Downloads
// folder the zip was unpacked in; Wine is told to prefer a DLL found in the
// search path to its own (n,b), which is Windows' order for any DLL that is
// no KnownDLL. Whatever the program loads comes from System32, so no stand-in
// runs its DllMain, which would leave a marker.
void TestWindows::plantedDllsNeverRun()
{
    QFETCH(QString, startedFrom);

    const QTemporaryDir downloads;
    const QString exe = downloads.filePath(QStringLiteral("velkaris.exe"));
    QVERIFY(QFile::copy(exePath(), exe));
    const QStringList headers = peHeaders(exe);
    QStringList planted = dllsNamed(headers, QStringLiteral("import")) + dllsNamed(headers, QStringLiteral("delay-import"));
    planted.removeIf([](const QString &dll) { return KnownDlls.contains(dll) || isApiSet(dll); });
    planted += LoadedByName;
    planted.removeDuplicates();
    planted.sort();
    // Windows loads a KnownDLL's own imports with it, from System32. Wine's
    // copies of them resolve theirs before the program runs, through a search
    // that starts in its folder (Wine 8's user32.dll imports version.dll): no
    // program can choose where those come from, so they are not planted.
    QStringList knownImports = dllsNamed(headers, QStringLiteral("import"));
    knownImports.removeIf([](const QString &dll) { return !KnownDlls.contains(dll); });
    const QStringList wines = wineImportsOfKnownDlls(knownImports);
    QStringList left;
    for (const QString &dll : std::as_const(planted)) {
        if (wines.contains(dll))
            left << dll;
    }
    planted.removeIf([&wines](const QString &dll) { return wines.contains(dll); });
    if (!left.isEmpty())
        qInfo("not planted, as Wine's own KnownDLLs import them: %s", qPrintable(left.join(u' ')));
    QStringList names;
    for (const QString &dll : std::as_const(planted)) {
        QVERIFY2(QFile::copy(QStringLiteral(PLANTED_DLL), downloads.filePath(dll)), qPrintable(dll));
        names << dll.chopped(4);
    }
    qInfo("planted: %s", qPrintable(names.join(QLatin1Char(' '))));
    QProcessEnvironment environment = WineEnvironment();
    environment.insert(QStringLiteral("WINEDLLOVERRIDES"), environment.value(QStringLiteral("WINEDLLOVERRIDES"))
                                                                   + u';' + names.join(u',') + QStringLiteral("=n,b"));

    // A stand-in lacks the functions of the DLL it replaces: one that ran
    // may end the program, so its markers are read first.
    const auto markers = [&downloads](bool loadedByWine) {
        QStringList names;
        for (const QFileInfo &marker :
             QDir(downloads.path()).entryInfoList({QStringLiteral("*.ran")}, QDir::Files, QDir::Name)) {
            if (LoadedByWineItself.contains(marker.completeBaseName().toLower()) == loadedByWine)
                names << marker.completeBaseName();
        }
        return names;
    };
    const auto ran = [&markers] { return markers(false); };
    const auto sayWhatWineRan = qScopeGuard([&markers] {
        if (const QStringList names = markers(true); !names.isEmpty())
            qInfo("ran, loaded by Wine's own libraries: %s", qPrintable(names.join(u' ')));
    });
    if (startedFrom == QLatin1String("a console")) {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral("wine"), {QStringLiteral(WINDOWS_START), QStringLiteral("console"),
                                               windowsPath(exe), QStringLiteral("--version")});
        QVERIFY(program.waitForFinished(60000));
        QVERIFY2(ran().isEmpty(), qPrintable(QStringLiteral("planted DLLs ran: ") + ran().join(u' ')));
        const QString shown = QString::fromUtf8(program.readAllStandardOutput());
        QVERIFY2(shown.contains(QLatin1String("velkaris 1.0")), qPrintable(shown));
        QCOMPARE(program.exitCode(), 0);
        return;
    }
    Velkaris velkaris(96, environment, QProcess::ForwardedErrorChannel, {}, exe);
    QVERIFY2(ran().isEmpty(), qPrintable(QStringLiteral("planted DLLs ran: ") + ran().join(u' ')));
    QVERIFY(velkaris.isOpen());
    velkaris.click(HealBox);
    copyCommand(velkaris);
    QTRY_COMPARE_WITH_TIMEOUT(x11::selection(QStringLiteral("clipboard")), command(QStringLiteral("1")), 30000);
    // What a window's work loads later (the theme, the desktop window manager) as well.
    QVERIFY2(ran().isEmpty(), qPrintable(QStringLiteral("planted DLLs ran: ") + ran().join(u' ')));
}

void TestWindows::exeCarriesItsResources_data()
{
    QTest::addColumn<QString>("type"); // wrestool's resource type
    QTest::addColumn<QStringList>("parts");

    // Each text as the resource holds it; the version strings are UTF-16.
    QTest::newRow("manifest: per-monitor DPI v2, common controls 6, UTF-8")
            << "24"
            << QStringList{"<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2<",
                           "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                           ">UTF-8</activeCodePage>"};
    QTest::newRow("manifest: runs as its user, on Windows 10 and 11")
            << "24"
            << QStringList{"<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
                           "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"};
    QTest::newRow("version: the project's") << "16" << QStringList{"FileVersion", "1.0", "ProductName", "Velkaris"};
    QTest::newRow("version: what file properties show")
            << "16" << QStringList{"FileDescription", "Velkaris: the console command that disables force powers",
                                   "LegalCopyright", "Copyright (c) 2026 The Velkaris developers"};
}

void TestWindows::exeCarriesItsResources()
{
    QFETCH(QString, type);
    QFETCH(QStringList, parts);

    QProcess wrestool;
    wrestool.start(QStringLiteral("wrestool"),
                   {QStringLiteral("-x"), QStringLiteral("--raw"), QStringLiteral("--type=") + type, exePath()});
    QVERIFY(wrestool.waitForFinished(10000));
    const QByteArray resource = wrestool.readAllStandardOutput();
    QVERIFY2(!resource.isEmpty(), "no such resource");
    for (const QString &part : std::as_const(parts)) {
        const QByteArray bytes = type == QLatin1String("16")
                ? QByteArray(reinterpret_cast<const char *>(part.utf16()), part.size() * 2)
                : part.toUtf8();
        QVERIFY2(resource.contains(bytes), qPrintable(part));
    }
}

void TestWindows::zipHoldsTheProgramAndItsLicences()
{
    const QString zip = zipPath();
    QVERIFY2(QFileInfo(zip).fileName() == QLatin1String("velkaris-1.0-windows-x64.zip"), qPrintable(zip));
    QStringList files = x11::tool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip}).split(QLatin1Char('\n'));
    files.sort();
    QStringList expected{"LICENSE", "MinGW-w64/", "MinGW-w64/copyright.txt", "Qt/", "Qt/GPL-3.0.txt",
                         "Qt/LGPL-3.0.txt", "Qt/copyright.txt", "Qt/notices/",
                         "Qt/notices/Easing-Equations.txt", "Qt/notices/HarfBuzz.txt",
                         "Qt/notices/PCRE2-SLJIT.txt", "Qt/notices/PCRE2.txt",
                         "Qt/notices/RFC6234-SHA.txt", "Qt/notices/SHA-3-brg_endian.txt",
                         "Qt/notices/Smooth-Scaling.txt", "Qt/notices/TinyCBOR.txt",
                         "Qt/notices/X-Consortium.txt", "Qt/notices/double-conversion.txt", "README.txt",
                         "velkaris.exe"};
    for (const UnicodeNotice &notice : UnicodeNotices)
        expected << QString::fromLatin1(notice.file);
    expected.sort();
    QCOMPARE(files, expected);

    QFile readme(unpacked().filePath(QStringLiteral("README.txt")));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QByteArray text = readme.readAll();
    QVERIFY2(text.contains("\r\n") && !text.contains("\r\r"), "README.txt has no Windows line ends");
    for (const char *says : {"Alt+A", "Ctrl+V", "GNU Lesser General Public License", "qt6-base",
                             "scripts/windows", "velkaris-1.0-windows-x64-sources.tar.xz", "offline",
                             "VELKARIS_QT_PREFIX=", "SHA256SUMS"})
        QVERIFY2(text.contains(says), says);

    // The icon: every size Windows asks for, the 256 px one as PNG.
    QTemporaryDir scratch;
    const QString icon = scratch.filePath(QStringLiteral("icon.ico"));
    x11::tool(QStringLiteral("wrestool"), {QStringLiteral("-x"), QStringLiteral("--type=14"),
                                           QStringLiteral("--output=") + icon,
                                           exePath()});
    const QString sizes = x11::tool(QStringLiteral("icotool"), {QStringLiteral("-l"), icon});
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        QVERIFY2(sizes.contains(QStringLiteral("--width=%1 --height=%1").arg(size)), qPrintable(sizes));
}

// Each notice that the licence of code linked into the .exe asks its
// documentation to carry, found by words of that notice's own.
void TestWindows::zipHoldsEachRequiredNotice_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("parts");

    QTest::newRow("HarfBuzz (Old MIT)")
            << "Qt/notices/HarfBuzz.txt"
            << QStringList{"HarfBuzz is licensed under the so-called \"Old MIT\" license", "Google, Inc."};
    QTest::newRow("PCRE2 (BSD-3-Clause)")
            << "Qt/notices/PCRE2.txt"
            << QStringList{"University of Cambridge", "Redistributions in binary form must reproduce"};
    QTest::newRow("PCRE2's JIT compiler, SLJIT (BSD-2-Clause)")
            << "Qt/notices/PCRE2-SLJIT.txt" << QStringList{"Zoltan Herczeg", "Redistributions in binary form"};
    QTest::newRow("double-conversion (BSD-3-Clause)")
            << "Qt/notices/double-conversion.txt"
            << QStringList{"the V8 project authors", "Redistributions in binary form must reproduce"};
    QTest::newRow("TinyCBOR (MIT)") << "Qt/notices/TinyCBOR.txt" << QStringList{"Intel Corporation", "shall be included"};
    QTest::newRow("Easing equations (BSD-3-Clause)")
            << "Qt/notices/Easing-Equations.txt"
            << QStringList{"Robert Penner", "Redistributions in binary form must reproduce"};
    QTest::newRow("SHA-384 and SHA-512 of RFC 6234 (BSD-3-Clause)")
            << "Qt/notices/RFC6234-SHA.txt" << QStringList{"IETF Trust", "Redistributions in binary form"};
    QTest::newRow("SHA-3's brg_endian.h (BSD-2-Clause)")
            << "Qt/notices/SHA-3-brg_endian.txt" << QStringList{"Brian Gladman", "binary distributions include"};
    for (const UnicodeNotice &notice : UnicodeNotices)
        QTest::newRow(notice.covers) << QString::fromLatin1(notice.file)
                                     << QStringList{"Unicode, Inc.", "this copyright and permission notice appear in"};
    QTest::newRow("QImage's smooth scaling (BSD-2-Clause and Imlib2)")
            << "Qt/notices/Smooth-Scaling.txt" << QStringList{"Daniel M. Duley", "Carsten Haitzler"};
    QTest::newRow("QRegion's X Consortium code (X11 and HPND)")
            << "Qt/notices/X-Consortium.txt"
            << QStringList{"X Consortium", "Digital Equipment Corporation", "supporting documentation"};
    QTest::newRow("MinGW-w64 runtime (ZPL 2.1, winpthreads' MIT, gdtoa's Lucent)")
            << "MinGW-w64/copyright.txt"
            << QStringList{"License: ZPL-2.1", "Files: mingw-w64-libraries/winpthreads/*", "Lucent"};
}

void TestWindows::zipHoldsEachRequiredNotice()
{
    QFETCH(QString, file);
    QFETCH(QStringList, parts);

    QFile notice(unpacked().filePath(file));
    QVERIFY2(notice.open(QIODevice::ReadOnly), qPrintable(file + QStringLiteral(" is not in the zip")));
    // Words as a reader sees them, whatever the line breaks.
    const QString text = QString::fromUtf8(notice.readAll()).simplified();
    for (const QString &part : std::as_const(parts))
        QVERIFY2(text.contains(part), qPrintable(file + QStringLiteral(" lacks: ") + part));
}

void TestWindows::fixedWindow_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("client");

    QTest::newRow("96 dpi") << 96 << QSize(470, 216);
    QTest::newRow("192 dpi, doubled") << 192 << QSize(940, 432);
}

void TestWindows::fixedWindow()
{
    QFETCH(int, dpi);
    QFETCH(QSize, client);

    setWineDpi(dpi);
    const auto back = qScopeGuard([] { setWineDpi(96); });
    Velkaris velkaris(dpi);
    QVERIFY(velkaris.isOpen());
    qInfo("window shown %lld ms after the start", velkaris.startup);
    QCOMPARE(velkaris.property(QStringLiteral("_NET_WM_NAME")),
             QStringLiteral("_NET_WM_NAME(UTF8_STRING) = \"Velkaris\""));
    QTRY_COMPARE(velkaris.clientSize(), client);

    const qreal s = velkaris.scale;
    // Mapped is not yet painted: wait for the first tick's command on screen.
    QTRY_VERIFY(design_checks::share(velkaris.screenshot(), {160, 195, 150, 13}, s, design_checks::bright) > 0.05);
    const QImage shot = velkaris.screenshot();
    QCOMPARE(shot.size(), client);
    const QString missing = design_checks::mismatch(shot, s);
    if (!missing.isEmpty())
        shot.save(QStringLiteral("wine-screenshot-%1dpi.png").arg(dpi));
    QVERIFY2(missing.isEmpty(), qPrintable(missing + QStringLiteral(" (saved wine-screenshot-%1dpi.png)").arg(dpi)));
}

void TestWindows::captionsInOutlineFaces_data()
{
    QTest::addColumn<int>("dpi");
    for (const int dpi : {96, 120, 144, 192})
        QTest::addRow("%d dpi (%d %%): Microsoft Sans Serif asked for, an outline face;"
                      " fit measured in Liberation Sans",
                      dpi, dpi * 100 / 96)
                << dpi;
}

// The face Qt matched for each caption, as the program itself reports it:
// never Windows' bitmap "MS Sans Serif", whose few fixed sizes Qt scales into
// blocks on denser screens, but its outline twin, at the design's sizes.
// The prefix has Liberation Sans under the twin's name (installWindowsFonts),
// so the widths each caption is checked against its control with are
// Liberation's: that every caption fits here does not show it fits with the
// real Microsoft Sans Serif on Windows.
void TestWindows::captionsInOutlineFaces()
{
    QFETCH(int, dpi);

    setWineDpi(dpi);
    const auto back = qScopeGuard([] { setWineDpi(96); });
    // Wine keeps the host's QT_ variables from Windows programs, and hands
    // them WINEQT_ ones under their own names.
    QProcessEnvironment environment = WineEnvironment();
    environment.insert(QStringLiteral("WINEQT_LOGGING_RULES"), QStringLiteral("velkaris.fonts.info=true"));
    environment.insert(QStringLiteral("WINEQT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    Velkaris velkaris(dpi, environment, QProcess::SeparateChannels);
    QVERIFY(velkaris.isOpen());

    // velkaris.fonts: Control "Caption": Family, 11 px bold, outline; 26 of 57 px
    static const QRegularExpression line(
            QStringLiteral(R"re(^velkaris\.fonts: (\w+) "(.*)": (.+), (\d+) px( bold)?( italic)?, )re"
                           R"re((outline|bitmap); (\d+) of (\d+) px$)re"));
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT((errors += velkaris.process.readAllStandardError()).count("velkaris.fonts: ") >= 22,
                             10000);
    QStringList reported;
    for (const QString &output : QString::fromLocal8Bit(errors).split(QLatin1Char('\n'))) {
        if (output.startsWith(QLatin1String("velkaris.fonts: ")))
            reported << output.trimmed();
    }
    QCOMPARE(reported.size(), 22); // 18 boxes, "Reset", "ALL", the instruction line and the banner
    for (const QString &report : std::as_const(reported)) {
        const QRegularExpressionMatch caption = line.match(report);
        QVERIFY2(caption.hasMatch(), qPrintable(report));
        const QString control = caption.captured(1);
        const int size = control == QLatin1String("Text3")                                 ? 32
                         : control == QLatin1String("Label1") || control == QLatin1String("Label6") ? 13
                                                                                          : 11;
        QVERIFY2(caption.captured(3) == QLatin1String("Microsoft Sans Serif")
                         && caption.captured(7) == QLatin1String("outline"),
                 qPrintable(report));
        QVERIFY2(caption.captured(4).toInt() == size, qPrintable(report));
        // In Liberation Sans's widths, the face standing in.
        QVERIFY2(caption.captured(8).toInt() <= caption.captured(9).toInt(), qPrintable(report));
    }
    QStringList faces; // each face and size once, for the log
    for (const QString &report : std::as_const(reported)) {
        const QString face = report.section(QLatin1String(": "), 2).section(QLatin1Char(';'), 0, 0);
        if (!faces.contains(face))
            faces << face;
    }
    qInfo("%s", qPrintable(faces.join(QLatin1String(" | "))));
}

void TestWindows::startTexts_data()
{
    QTest::addColumn<QString>("startedFrom");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("platform"); // Qt's platform plugin, when not its own

    const QString usage = QStringLiteral("Usage: velkaris [--help | --version] [FILE]");
    const QString refusal = QStringLiteral("velkaris: Unknown option 'bogus'.\nTry 'velkaris --help' for more information.");
    for (const char *from : {"a console", "Explorer", "a pipe"}) {
        const QString startedFrom = QString::fromLatin1(from);
        QTest::addRow("--version, from %s", from) << startedFrom << QStringList{"--version"} << "velkaris 1.0" << 0
                                                  << QString();
        QTest::addRow("--help, from %s", from) << startedFrom << QStringList{"--help"} << usage << 0 << QString();
        QTest::addRow("a refused option, from %s", from)
                << startedFrom << QStringList{"--bogus"} << refusal << 2 << QString();
    }
    QTest::newRow("--help ends with the README beside the .exe, from a console")
            << "a console" << QStringList{"--help"} << "\n\nMore in README.txt beside velkaris.exe.\n" << 0 << QString();
    QTest::newRow("two files, from Explorer")
            << "Explorer" << QStringList{"a.cfg", "b.cfg"}
            << "velkaris: unexpected argument 'b.cfg'\nTry 'velkaris --help' for more information." << 2
            << QString();
    // Qt for Windows shows this one itself, titled with the program's name.
    QTest::newRow("a platform that fails to start, from Explorer")
            << "Explorer" << QStringList{}
            << "velkaris\nThis application failed to start because no Qt platform plugin could be initialized." << 1
            << "nowhere";
}

// What the .exe says instead of opening its window: on the console it was
// started from (cmd.exe and PowerShell give a GUI program no standard
// handles, only their console to attach to), in a message box when started
// from Explorer, and into its standard handles where they were redirected.
void TestWindows::startTexts()
{
    QFETCH(QString, startedFrom);
    QFETCH(QStringList, arguments);
    QFETCH(QString, text);
    QFETCH(int, status);
    QFETCH(QString, platform);

    QProcessEnvironment environment = WineEnvironment();
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("WINEQT_QPA_PLATFORM"), platform);
    // A text that never comes leaves a message box behind: end it with Wine.
    const auto endWine = qScopeGuard([] {
        if (QTest::currentTestFailed()) {
            wine({QStringLiteral("wineserver"), QStringLiteral("-k")});
            wine({QStringLiteral("wineserver"), QStringLiteral("-w")});
        }
    });
    const QString windowsStart = QStringLiteral(WINDOWS_START);
    QVERIFY2(QFileInfo(windowsStart).isFile(), "no windows_start.exe: the MinGW-w64 compiler was missing at configure time");
    if (startedFrom == QLatin1String("Explorer")) {
        x11::Program box(1.0);
        box.start(QStringList{QStringLiteral("wine"), windowsStart, QStringLiteral("no-console"), windowsPath(exePath())}
                          + arguments,
                  environment);
        QVERIFY2(box.findWindow(QStringLiteral("Velkaris"), false, 30000), "no message box");
        box.keys(QStringLiteral("Return")); // its OK button has the focus
        QVERIFY(box.process.waitForFinished(10000));
        const QString shown = QString::fromUtf8(box.process.readAllStandardOutput());
        QVERIFY2(shown.startsWith(text) || shown.startsWith(QStringLiteral("Velkaris\n") + text), qPrintable(shown));
        QCOMPARE(box.process.exitCode(), status);
        return;
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    if (startedFrom == QLatin1String("a console"))
        program.start(QStringLiteral("wine"), QStringList{windowsStart, QStringLiteral("console"), windowsPath(exePath())} + arguments);
    else
        program.start(QStringLiteral("wine"), QStringList{exePath()} + arguments);
    QVERIFY(program.waitForFinished(60000));
    const QString shown = QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError())
                                  .remove(QLatin1Char('\r'));
    QVERIFY2(shown.contains(text), qPrintable(shown));
    QCOMPARE(program.exitCode(), status);
}

// A file handed to the .exe, as Explorer hands one dropped onto it: a full
// Windows path, here with spaces and letters outside the ANSI code page.
void TestWindows::fileNamedAtStart()
{
    const QTemporaryDir folder;
    QFile configuration(folder.filePath(QStringLiteral("сервер config.cfg")));
    QVERIFY(configuration.open(QIODevice::WriteOnly));
    configuration.write("seta sv_hostname \"Arena\"\r\nset g_forcePowerDisable \"8256\"\r\n");
    configuration.close();

    Velkaris velkaris(96, WineEnvironment(), QProcess::ForwardedErrorChannel, {windowsPath(configuration.fileName())});
    QVERIFY(velkaris.isOpen());
    QTest::qWait(1500); // read once the window has the focus, at the latest a second after it shows
    copyCommand(velkaris);
    QTRY_COMPARE_WITH_TIMEOUT(x11::selection(QStringLiteral("clipboard")), command(QStringLiteral("8256")), 30000);
}

void TestWindows::shellOptions_data()
{
    QTest::addColumn<QString>("startedFrom"); // a console of its own, or a pipe
    QTest::addColumn<QStringList>("arguments"); // FOLDER: where the files are, as Windows names it
    QTest::addColumn<QByteArray>("input");      // on a pipe's standard input
    QTest::addColumn<QString>("text");          // all of it, as the console shows it or the pipes take it, in order
    QTest::addColumn<int>("status");

    const QString noMask = QStringLiteral(
            " holds no mask. A mask is read from a number from 0 to 262143, a console line that sets"
            " g_forcePowerDisable, or a server configuration.");
    QTest::newRow("--command, from a console") << "a console" << QStringList{"--command", "heal", "grip"}
                                               << QByteArray() << "set g_forcePowerDisable \"65\"\n" << 0;
    QTest::newRow("--mask, from a console") << "a console" << QStringList{"--mask", "Team_Heal", "saber throw"}
                                            << QByteArray() << "133120\n" << 0;
    QTest::newRow("--powers, from a console") << "a console" << QStringList{"--powers", "FOLDER\\server.cfg"}
                                              << QByteArray() << "Grip\nDrain\n" << 0;
    // The console's rows are 80 columns wide: what is longer is read through a pipe.
    QTest::newRow("--powers of two files, from a console")
            << "a console" << QStringList{"--powers", "server.cfg", "gone.cfg"} << QByteArray()
            << "==> server.cfg <==\nGrip\nDrain\nvelkaris: \"gone.cfg\" could not be read: File not found.\n" << 2;
    // cmd.exe and PowerShell give a GUI program no standard input of their
    // console's. (Wine's words for the error; Windows': "The handle is invalid".)
    QTest::newRow("--powers with no standard input, from a console")
            << "a console" << QStringList{"--powers"} << QByteArray()
            << "velkaris: The standard input could not be read: Invalid handle.\n" << 2;
    QTest::newRow("--powers of two files, into a pipe")
            << "a pipe" << QStringList{"--powers", "FOLDER\\server.cfg", "FOLDER\\motd.txt"} << QByteArray()
            << "==> FOLDER\\server.cfg <==\nGrip\nDrain\nvelkaris: \"FOLDER\\motd.txt\"" + noMask + u'\n' << 1;
    QTest::newRow("an unknown name, into a pipe")
            << "a pipe" << QStringList{"--command", "hael"} << QByteArray()
            << "velkaris: no power is named 'hael'; the powers are heal, jump, speed, push, pull, mind-trick, grip,"
               " lightning, rage, protect, absorb, team-heal, team-force, drain, sense, saber-offense, saber-defense,"
               " saber-throw, or all for every one of them.\n"
            << 2;
    QTest::newRow("--powers from a pipe") << "a pipe" << QStringList{"--powers"} << QByteArray("8256\r\n")
                                          << "Grip\nDrain\n" << 0;
    QTest::newRow("--powers from a pipe in UTF-16 behind its byte-order mark")
            << "a pipe" << QStringList{"--powers", "-"} << QByteArray("\xFF\xFE" "6\0" "4\0" "\r\0" "\n\0", 10)
            << "Grip\n" << 0;
    QTest::newRow("--command into a pipe, byte for byte") << "a pipe" << QStringList{"--command", "all"}
                                                          << QByteArray() << "set g_forcePowerDisable \"262143\"\n" << 0;
}

// The shell's options, as cmd.exe or PowerShell runs velkaris.exe: from the
// console it was started in (no standard handles, the console to attach to),
// or with its output redirected into a pipe.
void TestWindows::shellOptions()
{
    QFETCH(QString, startedFrom);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QString, text);
    QFETCH(int, status);

    const QTemporaryDir folder;
    QFile configuration(folder.filePath(QStringLiteral("server.cfg")));
    QVERIFY(configuration.open(QIODevice::WriteOnly));
    configuration.write("seta sv_hostname \"Arena\"\r\nset g_forcePowerDisable 1; set g_forcePowerDisable \"8256\"\r\n");
    configuration.close();
    QFile motd(folder.filePath(QStringLiteral("motd.txt")));
    QVERIFY(motd.open(QIODevice::WriteOnly));
    motd.write("Welcome\r\n");
    motd.close();
    const QString windowsFolder = windowsPath(folder.path());
    arguments.replaceInStrings(QStringLiteral("FOLDER"), windowsFolder);
    text.replace(QStringLiteral("FOLDER"), windowsFolder);

    QProcess program;
    program.setProcessEnvironment(WineEnvironment());
    program.setWorkingDirectory(folder.path());
    if (startedFrom == QLatin1String("a console")) {
        program.start(QStringLiteral("wine"), QStringList{QStringLiteral(WINDOWS_START), QStringLiteral("console"),
                                                          windowsPath(exePath())} + arguments);
    } else {
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral("wine"), QStringList{exePath()} + arguments);
        program.write(input);
    }
    program.closeWriteChannel();
    QVERIFY(program.waitForFinished(60000));
    QString shown = QString::fromUtf8(program.readAllStandardOutput());
    // The console's rows, as windows_start reads them back, end with empty rows up to the cursor.
    while (startedFrom == QLatin1String("a console") && shown.endsWith(QLatin1String("\n\n")))
        shown.chop(1);
    QCOMPARE(shown, text);
    QCOMPARE(program.exitCode(), status);
}

void TestWindows::shellOptionsLoadNoDisplayDriver_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("text");

    QTest::newRow("--mask") << QStringList{"--mask", "all"} << "262143\n";
    QTest::newRow("--command") << QStringList{"--command", "heal"} << "set g_forcePowerDisable \"1\"\n";
    QTest::newRow("--powers") << QStringList{"--powers"} << "Grip\nDrain\n";
    QTest::newRow("--powers, refusing") << QStringList{"--powers", "Z:\\nowhere\\server.cfg"} << "";
}

// Wine's trace of the DLLs each process loads: with no display named, as on
// a server reached over SSH, velkaris.exe loads no display driver (Wine's
// winex11.drv or winewayland.drv) and no platform DLL, and creates no window,
// which Wine would report as having no driver to draw it. (Where a display
// is named, Wine's user32 and comctl32 load winex11.drv in any program that
// imports them as they attach, before main(): --version does too.)
void TestWindows::shellOptionsLoadNoDisplayDriver()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, text);

    // Wine's desktop process, which the session's earlier programs started on
    // its display, hands each new process its display driver: a Wine of its
    // own starts without one, and the next test's starts on the display again.
    const auto restartWine = [] {
        wine({QStringLiteral("wineserver"), QStringLiteral("-k")});
        wine({QStringLiteral("wineserver"), QStringLiteral("-w")});
    };
    restartWine();
    const auto again = qScopeGuard(restartWine);
    QProcessEnvironment environment = WineEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all,+loaddll,+pid,err+winediag"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral("wine"), QStringList{exePath()} + arguments);
    program.write("8256\n");
    program.closeWriteChannel();
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), text);
    const QStringList trace = QString::fromUtf8(program.readAllStandardError()).split(u'\n');
    // Its lines begin with the process's id: the one that loaded velkaris.exe is the program.
    QString self;
    for (const QString &line : trace) {
        if (line.contains(QLatin1String("loaddll")) && line.contains(QLatin1String("velkaris.exe"))) {
            self = line.section(u':', 0, 0) + u':';
            break;
        }
    }
    QVERIFY2(!self.isEmpty(), "Wine's trace shows no velkaris.exe loaded");
    int loaded = 0;
    static const QRegularExpression display(QStringLiteral("wine(x11|wayland|mac)\\.drv|qwindows|nodrv_CreateWindow"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (const QString &line : trace) {
        if (!line.startsWith(self))
            continue;
        loaded += line.contains(QLatin1String("Loaded"));
        QVERIFY2(!display.match(line).hasMatch(), qPrintable(line));
    }
    QVERIFY2(loaded > 10, "the trace shows next to nothing of velkaris.exe");
}

// A name holding markup, as a link or a mail can hand Explorer one: shown as
// markup, its picture would be fetched from that computer over SMB, which
// offers the user's credentials to it. Wine's trace of the files the program
// opens (CreateFileW, on its "file" channel) shows what it asks for; that no
// SMB connection goes out on Windows itself follows from it, as the path is
// never asked for, but only Windows can show it.
void TestWindows::markupInANameOpensNoNetworkPath()
{
    const QString name = QStringLiteral("C:\\nope\\<img src=%2F%2Fevilhost%2Fshare%2Fa.png>");
    QProcessEnvironment traced = WineEnvironment();
    traced.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all,+file"));
    const QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("wine.log"));
    Velkaris velkaris(96, traced, QProcess::SeparateChannels, {name}, exePath(), log);
    QVERIFY(velkaris.isOpen());
    // Read once the window has the focus, at the latest a second after it
    // shows; a picture in the note would be fetched as the note is laid out.
    // The note, which says the file could not be read, is a window of the
    // program's titled as its main window, and may be the one found: once it
    // has gone by itself, after six seconds, the main window is found again.
    QTest::qWait(7000);
    velkaris.window.clear();
    QVERIFY(velkaris.findWindow(QStringLiteral("Velkaris"), false));
    // The window still answers.
    const auto copied = [&velkaris] {
        copyCommand(velkaris);
        return x11::selection(QStringLiteral("clipboard"));
    };
    QTRY_COMPARE_WITH_TIMEOUT(copied(), command(QStringLiteral("0")), 30000);
    velkaris.process.kill();
    velkaris.process.waitForFinished(5000);
    QFile written(log);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QStringList trace = QString::fromUtf8(written.readAll()).split(u'\n');
    int openedAsHanded = 0;
    for (const QString &line : trace) {
        if (!line.contains(QLatin1String("evilhost")))
            continue;
        // Only the name itself, as handed, is ever opened, never the path inside it.
        QVERIFY2(line.contains(QLatin1String("%2F%2Fevilhost")) && !line.contains(QLatin1String("UNC")),
                 qPrintable(line));
        openedAsHanded += line.contains(QLatin1String("CreateFileW"));
    }
    QVERIFY2(openedAsHanded >= 1, "the trace shows no CreateFileW of the name handed over");
}

void TestWindows::userPaths_data()
{
    using Step = std::function<void(const Velkaris &)>;
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QString>("total");

    const auto click = [](QPointF pos) { return Step([pos](const Velkaris &v) { v.click(pos); }); };
    const auto keys = [](const char *k) { return Step([k](const Velkaris &v) { v.keys(QString::fromLatin1(k)); }); };
    const auto type = [](const char *t) { return Step([t](const Velkaris &v) { v.type(QString::fromLatin1(t)); }); };
    const auto offer = [](const char *text) {
        return Step([text](const Velkaris &) {
            x11::offerClipboard(QString::fromLatin1(text));
            QTRY_COMPARE(x11::selection(QStringLiteral("clipboard")), QString::fromLatin1(text));
        });
    };

    QTest::newRow("a click on Heal's box") << QList<Step>{click(HealBox)} << "1";
    QTest::newRow("a click on Team heal's caption") << QList<Step>{click(TeamHealCaption)} << "2048";
    QTest::newRow("Space on Heal, then Tab and Space on Jump")
            << QList<Step>{keys("space"), keys("Tab"), keys("space")} << "3";
    QTest::newRow("Shift+Tab back to Pull and Space") << QList<Step>{keys("shift+Tab"), keys("space")} << "16";
    QTest::newRow("ALL by a click, then Reset by a click")
            << QList<Step>{click(AllCentre), click(ResetCentre)} << "0";
    QTest::newRow("Alt+A") << QList<Step>{keys("alt+a")} << "262143";
    QTest::newRow("Alt+A, then Alt+R") << QList<Step>{keys("alt+a"), keys("alt+r")} << "0";
    QTest::newRow("a mask on the X clipboard, Ctrl+V")
            << QList<Step>{offer("set g_forcePowerDisable \"8256\""), keys("ctrl+v")} << "8256";
    QTest::newRow("text typed into the command field is restored")
            << QList<Step>{click(HealBox), click(CommandField), keys("End BackSpace BackSpace"), type("99")} << "1";
}

void TestWindows::userPaths()
{
    using Step = std::function<void(const Velkaris &)>;
    QFETCH(QList<Step>, steps);
    QFETCH(QString, total);

    Velkaris velkaris;
    QVERIFY(velkaris.isOpen());
    for (const Step &step : steps) {
        step(velkaris);
        if (QTest::currentTestFailed())
            return;
    }
    copyCommand(velkaris);
    // Wine serves the clipboard from a process of its own, slow to answer on a busy machine.
    QTRY_COMPARE_WITH_TIMEOUT(x11::selection(QStringLiteral("clipboard")), command(total), 30000);
}

void TestWindows::closingEndsProgram()
{
    Velkaris velkaris;
    QVERIFY(velkaris.isOpen());
    velkaris.click(AllCentre);
    velkaris.keys(QStringLiteral("alt+F4")); // the window manager's close
    QVERIFY(velkaris.process.waitForFinished(10000));
    QCOMPARE(velkaris.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(velkaris.process.exitCode(), 0);
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    TestWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windows.moc"
