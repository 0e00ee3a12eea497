// What `cmake --install` puts on a system: the program, its menu entry and
// its icon, each where the desktop looks for it.
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString run(const QString &program, const QStringList &arguments, int *exitCode)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(60000);
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll());
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void installedFiles_data();
    void installedFiles();
    void desktopEntry_data();
    void desktopEntry();
    void desktopEntryValidates();

private:
    QTemporaryDir prefix;
};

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
    QTest::addColumn<int>("iconSize"); // 0: not a picture

    QTest::newRow("the program") << "bin/velkaris" << 0;
    QTest::newRow("menu entry") << "share/applications/velkaris.desktop" << 0;
    QTest::newRow("32 x 32 icon") << "share/icons/hicolor/32x32/apps/velkaris.png" << 32;
    QTest::newRow("128 x 128 icon") << "share/icons/hicolor/128x128/apps/velkaris.png" << 128;
}

void TestInstall::installedFiles()
{
    QFETCH(QString, path);
    QFETCH(int, iconSize);

    const QFileInfo file(prefix.filePath(path));
    QVERIFY2(file.isFile(), qPrintable(file.filePath()));
    if (path.startsWith(QLatin1String("bin/")))
        QVERIFY(file.isExecutable());
    if (iconSize > 0) {
        const QImage icon(file.filePath());
        QCOMPARE(icon.size(), QSize(iconSize, iconSize));
        QVERIFY(!icon.hasAlphaChannel());
        QVERIFY(icon.allGray());
    }
}

void TestInstall::desktopEntry_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("name") << "Name=Velkaris";
    QTest::newRow("runs the installed program") << "Exec=velkaris";
    QTest::newRow("themed icon") << "Icon=velkaris";
    QTest::newRow("in the games menu, once") << "Categories=Game;";
    QTest::newRow("no terminal") << "Terminal=false";
}

void TestInstall::desktopEntry()
{
    QFETCH(QString, line);

    QFile entry(prefix.filePath(QStringLiteral("share/applications/velkaris.desktop")));
    QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'));
    QVERIFY(lines.contains(line));
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^Comment=.+"))).size(), 1);
}

void TestInstall::desktopEntryValidates()
{
    int status = 0;
    const QString output =
            run(QStringLiteral("desktop-file-validate"),
                {prefix.filePath(QStringLiteral("share/applications/velkaris.desktop"))}, &status);
    QVERIFY2(status == 0, qPrintable(output));
    QVERIFY2(output.trimmed().isEmpty(), qPrintable(output)); // not even a hint
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
