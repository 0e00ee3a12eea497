/*
 * Checks how a list of power names becomes one mask, and what comes back when a name is not known.
 * The rows of maskFromNames_data run through maskFromNames, which turns the strings into views,
 * calls MaskFromNames and compares both the mask and the refused name. unknownNameIsNamed checks
 * the sentence for a refused name apart from that lookup. Nothing here needs a window or an
 * application object.
 */
#include "power_names.h"
#include "widget_text.h"

#include <QTest>

#include <vector>

namespace {

// Marks an absent mask in the int column. 0 would not do, since an empty list of names gives the
// real mask 0.
constexpr int Refused = -1;

} // namespace

class TestPowerNames : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void maskFromNames_data();
    void maskFromNames();
    void unknownNameIsNamed();
};

void TestPowerNames::maskFromNames_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("mask");       // Refused: no mask
    QTest::addColumn<QString>("unknown"); // with Refused: the name refused

    // Masks typed in from the server's bit layout, not computed from the table.
    QTest::newRow("Heal, the first bit") << QStringList{"Heal"} << 1 << "";
    QTest::newRow("Saber Throw, the last bit") << QStringList{"Saber Throw"} << 131072 << "";
    // Grip is 64 and Drain is 8192, together 8256.
    QTest::newRow("Grip and Drain") << QStringList{"grip", "drain"} << 8256 << "";
    QTest::newRow("Heal and Grip in the other order") << QStringList{"GRIP", "heal"} << 65 << "";
    // Weights are combined as bits: adding Jump's 2 for each mention would give 4, which is Speed.
    QTest::newRow("a power named twice counts once") << QStringList{"jump", "Jump"} << 2 << "";
    QTest::newRow("team heal: its caption's own space") << QStringList{"Team heal"} << 2048 << "";
    QTest::newRow("team-heal") << QStringList{"team-heal"} << 2048 << "";
    QTest::newRow("Team_Heal") << QStringList{"Team_Heal"} << 2048 << "";
    QTest::newRow("TEAM FORCE") << QStringList{"TEAM FORCE"} << 4096 << "";
    QTest::newRow("mind-trick") << QStringList{"mind-trick"} << 32 << "";
    QTest::newRow("saber_offense and saber-defense") << QStringList{"saber_offense", "saber-defense"} << 98304 << "";
    QTest::newRow("all") << QStringList{"all"} << 262143 << "";
    // Heal is already part of the full mask; adding its 1 again would give 262144, past the
    // eighteen bits.
    QTest::newRow("ALL beside a power") << QStringList{"heal", "ALL"} << 262143 << "";
    QTest::newRow("no names: nothing disabled") << QStringList{} << 0 << "";

    QTest::newRow("words run together") << QStringList{"teamheal"} << Refused << "teamheal";
    QTest::newRow("two separators between words") << QStringList{"team--heal"} << Refused << "team--heal";
    QTest::newRow("a tab between words") << QStringList{"team\theal"} << Refused << "team\theal";
    QTest::newRow("a separator at the end") << QStringList{"heal-"} << Refused << "heal-";
    QTest::newRow("a space before") << QStringList{" heal"} << Refused << " heal";
    QTest::newRow("half a caption") << QStringList{"saber"} << Refused << "saber";
    QTest::newRow("the box's name") << QStringList{"Check1"} << Refused << "Check1";
    QTest::newRow("a number") << QStringList{"64"} << Refused << "64";
    // The refused name is itself empty here, so the mask column alone tells this refusal from
    // success.
    QTest::newRow("empty") << QStringList{""} << Refused << "";
    QTest::newRow("a Kelvin sign is no k") << QStringList{QString::fromUtf8("\u212Aick")} << Refused
                                            << QString::fromUtf8("\u212Aick");
    // One bad name refuses the whole list: heal does not leave a mask of 1 behind, and gripp goes
    // unreported.
    QTest::newRow("the first unknown of two is named")
            << QStringList{"heal", "hael", "gripp"} << Refused << "hael";
}

void TestPowerNames::maskFromNames()
{
    QFETCH(QStringList, names);
    QFETCH(int, mask);
    QFETCH(QString, unknown);

    // The views point into the strings of names, which must stay alive and unchanged while they
    // are in use.
    std::vector<std::u16string_view> views;
    for (const QString &name : std::as_const(names))
        views.push_back(StdView(name));
    const NamedPowers named = MaskFromNames(views);
    QCOMPARE(named.mask.value_or(Refused), mask);
    QCOMPARE(ToQString(named.unknown), unknown);
}

void TestPowerNames::unknownNameIsNamed()
{
    const QString sentence = ToQString(UnknownPowerSentence(u"hael"));
    QCOMPARE(sentence, QStringLiteral("no power is named 'hael'; the powers are heal, jump, speed, push, pull, "
                                      "mind-trick, grip, lightning, rage, protect, absorb, team-heal, team-force, "
                                      "drain, sense, saber-offense, saber-defense, saber-throw, or all for every "
                                      "one of them."));
}

QTEST_APPLESS_MAIN(TestPowerNames)
#include "tst_power_names.moc"
