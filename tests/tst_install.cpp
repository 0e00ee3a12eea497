// What `cmake --install` puts on a system, which is also what the Debian
// package ships: the program, its menu entry, icons, metainfo and manual page,
// each where the desktop looks for it, all under one id and one version.
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// The id is spelled out again in the paths below, in the icon paths of expectedFiles and in the
// Icon= row of desktopEntry_data, so a change of id has to be made in each of them. The paths are
// relative to the install prefix and are resolved with prefix.filePath.
const QString AppId = QStringLiteral("org.velkaris.velkaris");
const QString DesktopEntry = QStringLiteral("share/applications/org.velkaris.velkaris.desktop");
const QString Metainfo = QStringLiteral("share/metainfo/org.velkaris.velkaris.metainfo.xml");
const QString ManualPage = QStringLiteral("share/man/man1/velkaris.1");

// Runs a program to its end and returns what it printed. exitCode is written without a check, so
// it has to point at an int.
QString run(const QString &program, const QStringList &arguments, int *exitCode)
{
    QProcess process;
    // Errors and ordinary output arrive in one text, so validators() can search it for findings
    // and a failed check can print the whole story.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The validators' words and their closing tick, whatever the caller's locale.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(60000);
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll());
}

// A file that cannot be opened reads as an empty string, just like an empty file. Callers notice
// because the line or pattern they look for is then absent.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll()) : QString();
}

// One file the install has to produce, with its path relative to the prefix.
struct InstalledFile
{
    // Names the test row in installedFiles_data, except for icons, whose row names are built from
    // their size.
    const char *what;
    QString path;
    int iconSize; // 0: not a picture
};

// The one list behind two opposite checks: installedFiles wants each entry present,
// installsNothingElse wants no file beyond them. A newly installed file has to be added here, or
// the second check fails.
QList<InstalledFile> expectedFiles()
{
    QList<InstalledFile> files{
        {"the program", QStringLiteral("bin/velkaris"), 0},
        {"menu entry", DesktopEntry, 0},
        {"software-centre metainfo", Metainfo, 0},
        {"manual page, section 1", ManualPage, 0},
        {"bash completion, where bash-completion loads it from", QStringLiteral("share/bash-completion/completions/velkaris"), 0},
    };
    // arg() fills both places of %1 at once, so 48 gives share/icons/hicolor/48x48/apps/.
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        files.append({"icon", QStringLiteral("share/icons/hicolor/%1x%1/apps/org.velkaris.velkaris.png").arg(size), size});
    return files;
}

// The attributes of every element as "element@attribute", and the text of the few leaf elements read here
// ("developer/name" for the name inside a developer block).
QMultiMap<QString, QString> metainfoValues(const QString &path)
{
    // Only elements that hold plain text belong here. readElementText raises an error on a child
    // element, and that error ends the reading loop early.
    static const QStringList leaves{QStringLiteral("id"), QStringLiteral("launchable"),
                                    QStringLiteral("project_license"), QStringLiteral("metadata_license"),
                                    QStringLiteral("developer_name")};
    // A multimap keeps repeated elements apart, so a test that expects a one-item list fails on a
    // duplicate as well as on a missing value.
    QMultiMap<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    QXmlStreamReader xml(&file);
    // atEnd() is also true after a parse error, so malformed XML ends the loop with the values
    // gathered up to there.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Copied out of the reader, because the name is still needed once the reader has moved on.
        // The attributes are taken first for the same reason: reading the text leaves the reader
        // at the closing tag. A launchable element of type desktop-id thus gives "launchable@type"
        // = "desktop-id", then "launchable" = its text.
        const QString name = xml.name().toString();
        for (const QXmlStreamAttribute &attribute : xml.attributes())
            values.insert(name + QLatin1Char('@') + attribute.name().toString(), attribute.value().toString());
        if (leaves.contains(name))
            values.insert(name, xml.readElementText());
        else if (name == QLatin1String("developer") && xml.readNextStartElement() && xml.name() == QLatin1String("name"))
            values.insert(QStringLiteral("developer/name"), xml.readElementText());
    }
    return values;
}

} // namespace

// Installs once into a temporary prefix, which the tests then read. Qt Test runs the slots in the
// order they are declared here, and that order matters: claimsNoFileType leaves a MIME cache
// inside the prefix, so installsNothingElse has to come before it.
class TestInstall : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void installedFiles_data();
    void installedFiles();
    void installsNothingElse();
    void desktopEntry_data();
    void desktopEntry();
    void claimsNoFileType();
    void validators_data();
    void validators();
    void metainfoNamesTheEntry();
    void versionsAgree_data();
    void versionsAgree();

private:
    // Shared by the tests, and deleted with its contents when the test object goes.
    QTemporaryDir prefix;
};

// Installs from BUILD_DIR, which has to be built already, since cmake --install only copies.
// --prefix replaces the configured destination, keeping the files off the running system. If this
// fails, Qt Test skips the test functions.
void TestInstall::initTestCase()
{
    QVERIFY(prefix.isValid());
    int status = 0;
    const QString output = run(QStringLiteral(CMAKE_COMMAND),
                               {QStringLiteral("--install"), QStringLiteral(BUILD_DIR),
                                QStringLiteral("--prefix"), prefix.path()},
                               &status);
    QVERIFY2(status == 0, qPrintable(output));
}

void TestInstall::installedFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("iconSize");

    for (const InstalledFile &file : expectedFiles()) {
        // Icons share one description, so the size goes into the row name to tell them apart: "48
        // x 48 icon".
        if (file.iconSize > 0)
            QTest::addRow("%d x %d icon", file.iconSize, file.iconSize) << file.path << file.iconSize;
        else
            QTest::newRow(file.what) << file.path << file.iconSize;
    }
}

void TestInstall::installedFiles()
{
    QFETCH(QString, path);
    QFETCH(int, iconSize);

    const QFileInfo file(prefix.filePath(path));
    QVERIFY2(file.isFile(), qPrintable(file.filePath()));
    // Checked both ways: the program has to be executable, and a menu entry, icon or manual page
    // must not be.
    QCOMPARE(file.isExecutable(), path.startsWith(QLatin1String("bin/")));
    if (iconSize > 0) {
        // A picture that cannot be decoded leaves a null image of size 0 x 0, which the size
        // comparison then reports.
        const QImage icon(file.filePath());
        QCOMPARE(icon.size(), QSize(iconSize, iconSize));
        // The format counts here, not the pixels: a 32-bit icon with an alpha channel fails even
        // if each pixel is opaque.
        QVERIFY(!icon.hasAlphaChannel());
        QVERIFY(icon.allGray());
    }
}

void TestInstall::installsNothingElse()
{
    QStringList expected;
    for (const InstalledFile &file : expectedFiles())
        expected.append(file.path);
    QStringList installed;
    // Hidden files are included so that a stray dot file shows up too. Directories are not listed,
    // so an empty one goes unnoticed.
    QDirIterator files(prefix.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext())
        installed.append(QDir(prefix.path()).relativeFilePath(files.next()));
    // The iterator promises no order, so both lists are sorted before they are compared.
    installed.sort();
    expected.sort();
    QCOMPARE(installed, expected);
}

// Each row is a complete line of the entry. "Categories=Game;" therefore also rules out a second
// category on that line.
void TestInstall::desktopEntry_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("name") << "Name=Velkaris";
    QTest::newRow("runs the installed program, with a file to read") << "Exec=velkaris %f";
    QTest::newRow("themed icon under the id") << "Icon=org.velkaris.velkaris";
    QTest::newRow("X11 windows matched by their class") << "StartupWMClass=velkaris";
    QTest::newRow("in the games menu, once") << "Categories=Game;";
    QTest::newRow("no terminal") << "Terminal=false";
}

void TestInstall::desktopEntry()
{
    QFETCH(QString, line);

    // Split into lines so that contains() compares whole lines; "Exec=velkaris %f" with anything
    // after it would not match.
    const QStringList lines = readText(prefix.filePath(DesktopEntry)).split(QLatin1Char('\n'));
    QVERIFY(lines.contains(line));
    // Exactly one untranslated, non-empty comment. A translated "Comment[de]=" does not count, as
    // the pattern wants the equals sign straight after the key.
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^Comment=.+"))).size(), 1);
}

// What a desktop makes of the installed entry, asked through GIO as file
// managers ask it, once the entry's MIME cache is made as a package's
// trigger makes it. Beside it, a copy that claims plain text shows that the
// desktop reads this prefix at all.
void TestInstall::claimsNoFileType()
{
    // Holds the claiming copy and also stands in for the home and configuration directories given
    // to gio below.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString applications = prefix.filePath(QStringLiteral("share/applications"));
    // Must not contain AppId, or the last check of this test would mistake the copy for the
    // installed entry.
    const QString claiming = QStringLiteral("org.velkaris.claiming.desktop");
    {
        // The enclosing block closes the file, and so flushes it, before update-desktop-database
        // reads it.
        QFile copy(elsewhere.filePath(QStringLiteral("applications/") + claiming));
        // Opening a file does not create its directory, so this has to come before open().
        QVERIFY(QDir(elsewhere.path()).mkpath(QStringLiteral("applications")));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        // The added line falls into whichever group ends the entry, so this relies on the main
        // group being last and on the file ending with a line break.
        copy.write(readText(prefix.filePath(DesktopEntry)).toUtf8() + "MimeType=text/plain;\n");
    }
    int status = 0;
    // Writes mimeinfo.cache into both directories, the installed one included.
    for (const QString &dir : {applications, elsewhere.filePath(QStringLiteral("applications"))}) {
        const QString output = run(QStringLiteral("update-desktop-database"), {dir}, &status);
        QVERIFY2(status == 0, qPrintable(output));
    }

    QProcess gio;
    // Starts empty instead of from the system's environment, so gio sees only the variables set
    // below and not the user's own desktop settings.
    QProcessEnvironment environment;
    // The installed program on the PATH, as GIO passes over entries whose program it cannot find.
    environment.insert(QStringLiteral("PATH"), prefix.filePath(QStringLiteral("bin")) + QStringLiteral(":/usr/bin:/bin"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("HOME"), elsewhere.path());
    // This directory and the config one are not created here, so no user entries or saved
    // associations can sway the answer.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), elsewhere.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), elsewhere.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), elsewhere.filePath(QStringLiteral("config")));
    // The installed share directory and the copy's directory are the only system data directories
    // gio searches; each has an "applications" directory inside.
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), prefix.filePath(QStringLiteral("share")) + u':' + elsewhere.path());
    gio.setProcessEnvironment(environment);
    gio.start(QStringLiteral("gio"), {QStringLiteral("mime"), QStringLiteral("text/plain")});
    QVERIFY(gio.waitForFinished(30000));
    const QString answer = QString::fromUtf8(gio.readAllStandardOutput());
    // Comes first because the check after it would also pass on an empty answer. Finding the copy
    // proves that gio read these directories.
    QVERIFY2(answer.contains(claiming), qPrintable(answer));
    QVERIFY2(!answer.contains(AppId), qPrintable(answer));
}

// A row's arguments go before the file, whose path is relative to the prefix.
void TestInstall::validators_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");

    QTest::newRow("desktop entry") << "desktop-file-validate" << QStringList() << DesktopEntry;
    QTest::newRow("metainfo, strict, offline")
            << "appstreamcli" << QStringList{QStringLiteral("validate"), QStringLiteral("--no-net"),
                                             QStringLiteral("--strict"), QStringLiteral("--pedantic")}
            << Metainfo;
}

void TestInstall::validators()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);

    int status = 0;
    // Appending changes only this row's fetched copy of the arguments.
    const QString output = run(program, arguments << prefix.filePath(file), &status);
    QVERIFY2(status == 0, qPrintable(output));
    // Not even a hint: appstreamcli sums up with one line of its own, starting with a tick.
    const QStringList findings = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                         .filter(QRegularExpression(QStringLiteral("^(?!✔)")));
    // A zero exit status is not enough, as a validator may still print hints. Any non-empty line
    // without the leading tick counts as a finding.
    QVERIFY2(findings.isEmpty(), qPrintable(output));
}

void TestInstall::metainfoNamesTheEntry()
{
    // The comparisons below take whole lists of values, so an element that is missing or given
    // twice fails like a wrong one.
    const QMultiMap<QString, QString> values = metainfoValues(prefix.filePath(Metainfo));
    QCOMPARE(values.values(QStringLiteral("id")), QStringList{AppId});
    QCOMPARE(values.values(QStringLiteral("launchable@type")), QStringList{QStringLiteral("desktop-id")});
    // A launchable names the entry by file name alone, without its directory.
    QCOMPARE(values.values(QStringLiteral("launchable")), QStringList{QFileInfo(DesktopEntry).fileName()});
    QCOMPARE(values.values(QStringLiteral("project_license")), QStringList{QStringLiteral("MIT")});
    QCOMPARE(values.values(QStringLiteral("content_rating@type")), QStringList{QStringLiteral("oars-1.1")});
    QCOMPARE(values.values(QStringLiteral("screenshot@type")), QStringList{QStringLiteral("default")});
    // Once, in the form of the AppStream found when configuring: 1.0's block or 0.16's element.
    QCOMPARE(values.values(QStringLiteral("developer/name")) + values.values(QStringLiteral("developer_name")),
             QStringList{QStringLiteral("The Velkaris developers")});
}

// Collects each version and date from where it is written and pairs it with its reference: the
// project version for versions, the changelog's newest date for dates. A pattern that finds
// nothing yields an empty string, which versionsAgree then reports.
void TestInstall::versionsAgree_data()
{
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("expected");

    // debian/changelog's newest entry: "velkaris (VERSION) ..." first, " -- NAME <MAIL>  RFC 2822 DATE" last.
    const QString changelog = readText(QStringLiteral(SOURCE_DIR "/debian/changelog"));
    // Without the multiline option, ^ matches only at the start of the text, so this is the top
    // entry. The whole bracket is captured: "1.2-1" would not equal a project version of "1.2".
    const QString changelogVersion =
            QRegularExpression(QStringLiteral("^velkaris \\(([^)]*)\\) ")).match(changelog).captured(1);
    // Here ^ and $ match at each line, and match() stops at the first closing line, the newest
    // entry's. The date is turned into year-month-day, the form compared with the metainfo and the
    // manual page; an unreadable date becomes an empty string.
    const QString changelogDate =
            QDateTime::fromString(QRegularExpression(QStringLiteral("^ -- [^<]+<[^>]+>  (.+)$"),
                                                     QRegularExpression::MultilineOption)
                                          .match(changelog)
                                          .captured(1),
                                  Qt::RFC2822Date)
                    .date()
                    .toString(Qt::ISODate);
    const QMultiMap<QString, QString> metainfo = metainfoValues(prefix.filePath(Metainfo));
    // Group 1 is the date and group 2 the version in the manual's title line.
    const QRegularExpressionMatch manualHeader =
            QRegularExpression(QStringLiteral("^\\.TH VELKARIS 1 \"([^\"]*)\" \"Velkaris ([^\"]*)\""),
                               QRegularExpression::MultilineOption)
                    .match(readText(prefix.filePath(ManualPage)));
    const QString version = QStringLiteral(PROJECT_VERSION);

    QTest::newRow("Debian changelog version") << changelogVersion << version;
    // Joining keeps extra releases visible: two of them would read "1.2,1.1" and fail, so the
    // metainfo has to list just one.
    QTest::newRow("metainfo release version") << metainfo.values(QStringLiteral("release@version")).join(u',') << version;
    QTest::newRow("manual page version") << manualHeader.captured(2) << version;
    QTest::newRow("metainfo release date is the changelog's")
            << metainfo.values(QStringLiteral("release@date")).join(u',') << changelogDate;
    QTest::newRow("manual page date is the changelog's") << manualHeader.captured(1) << changelogDate;
}

void TestInstall::versionsAgree()
{
    QFETCH(QString, found);
    QFETCH(QString, expected);

    // Otherwise a changelog date that could not be read would agree with a date missing elsewhere,
    // both being empty.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(found, expected);
}

// No display is needed: QImage, processes and files work with a plain QCoreApplication.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
