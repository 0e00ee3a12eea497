#include "shown_window.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QClipboard>

namespace {

// Null when Qt has no interface for the object. Otherwise Qt keeps ownership, so callers must not
// delete the result.
QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// Every interface a screen reader can reach from the window, depth first.
QList<QAccessibleInterface *> tree(QAccessibleInterface *root)
{
    // The root itself is left out. An interface without children gives an empty list, which ends
    // the recursion.
    QList<QAccessibleInterface *> all;
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface *child = root->child(i);
        all << child << tree(child);
    }
    return all;
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void windowIsNamedFrame();
    void controlsAnnounced_data();
    void controlsAnnounced();
    void boxStateIsAnnounced();
    void commandsCanBePressed_data();
    void commandsCanBePressed();
    void hiddenLabelsAreNeverPresented();
    void drawnShapesAreNoElements();
    void readInTabOrder();
};

void TestAccessibility::windowIsNamedFrame()
{
    ShownWindow window;
    QVERIFY(window.open());
    QAccessibleInterface *iface = accessible(&window.form);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Window);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Velkaris"));
    const QString description = iface->text(QAccessible::Description);
    // Substring checks, so the wording around the shortcuts may change freely; a failure prints
    // the whole description.
    for (const char *keys : {"Ctrl+V", "Ctrl+C", "Alt+A runs ALL", "Alt+R runs Reset"})
        QVERIFY2(description.contains(QLatin1String(keys)), qPrintable(description));
}

void TestAccessibility::controlsAnnounced_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("spoken");

    QTest::newRow("Heal") << "Check1" << QAccessible::CheckBox << "Heal";
    QTest::newRow("Team heal") << "Check12" << QAccessible::CheckBox << "Team heal";
    QTest::newRow("Saber Throw") << "Check18" << QAccessible::CheckBox << "Saber Throw";
    // The object names say label, but these two must be announced as buttons, or a reader would
    // not offer them for pressing.
    QTest::newRow("Reset is a button") << "Label1" << QAccessible::Button << "Reset";
    QTest::newRow("ALL is a button") << "Label6" << QAccessible::Button << "ALL";
    QTest::newRow("command field") << "Text1" << QAccessible::EditableText << "Console command";
    QTest::newRow("banner") << "Text3" << QAccessible::EditableText << "Title";
    QTest::newRow("instruction line") << "Text2" << QAccessible::EditableText << "Instructions";
}

void TestAccessibility::controlsAnnounced()
{
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, spoken);

    ShownWindow window;
    QVERIFY(window.open());
    QAccessibleInterface *iface = accessible(window.child(name));
    QVERIFY(iface);
    QCOMPARE(iface->role(), role);
    QCOMPARE(iface->text(QAccessible::Name), spoken);
    QVERIFY(!iface->state().invisible);
    // The control sits directly under the window, with no container between them for a reader to
    // step through.
    QCOMPARE(iface->parent()->object(), &window.form);
}

void TestAccessibility::boxStateIsAnnounced()
{
    ShownWindow window;
    QVERIFY(window.open());
    QAccessibleInterface *iface = accessible(window.box(7));
    QVERIFY(iface->state().checkable);
    QVERIFY(!iface->state().checked);
    // A screen reader ticks the box with its default action, like a user.
    QAccessibleActionInterface *actions = iface->actionInterface();
    QVERIFY(actions);
    actions->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(iface->state().checked);
    QCOMPARE(window.total(), QStringLiteral("64"));
    QTRY_COMPARE(accessible(window.field(1))->text(QAccessible::Value), command(QStringLiteral("64")));
    // Editable to a reader as it is to the keyboard.
    QVERIFY(!accessible(window.field(1))->state().readOnly);
}

void TestAccessibility::commandsCanBePressed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<QString>("total"); // from Jump ticked

    QTest::newRow("ALL") << "Label6" << "Alt+A" << "262143";
    QTest::newRow("Reset") << "Label1" << "Alt+R" << "0";
}

void TestAccessibility::commandsCanBePressed()
{
    QFETCH(QString, name);
    QFETCH(QString, shortcut);
    QFETCH(QString, total);

    ShownWindow window;
    QVERIFY(window.open());
    window.tick({2});
    QAccessibleInterface *iface = accessible(window.child(name));
    QAccessibleActionInterface *actions = iface->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    // What the desktop's accessibility bridge announces as the button's shortcut,
    // and what Windows readers say as its access key.
    QCOMPARE(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()), QStringList{shortcut});
    QCOMPARE(iface->text(QAccessible::Accelerator), shortcut);
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(window.total(), total); // at once, as a click would
    // Nothing follows late: a key typed right after the press runs after it.
    QApplication::clipboard()->setText(QStringLiteral("64"));
    QTest::keyClick(window.form.windowHandle(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(window.waitTicks(200));
    QCOMPARE(window.total(), QStringLiteral("64"));
}

void TestAccessibility::hiddenLabelsAreNeverPresented()
{
    ShownWindow window;
    QVERIFY(window.open());
    const QStringList hidden{"Label2", "Label3", "Label4", "Label5"};
    const QStringList pieces{"set g_forcePowerDisable", "0", "\"", " "};
    for (QAccessibleInterface *iface : tree(accessible(&window.form))) {
        // An interface need not have an object behind it; one without matches no hidden label and
        // goes on to the text check.
        const QString name = iface->object() ? iface->object()->objectName() : QString();
        if (hidden.contains(name)) {
            QVERIFY2(iface->state().invisible, qPrintable(name));
            QVERIFY(!iface->state().focusable);
        } else if (!iface->state().invisible && iface->role() == QAccessible::StaticText) {
            // Catches a fragment of the command presented as visible text under another object
            // name.
            QVERIFY2(!pieces.contains(iface->text(QAccessible::Name)), qPrintable(name));
        }
    }
}

// The outlines around "ALL" and "Reset" and the rule above the command are
// paint: a reader would announce them as empty groupings.
void TestAccessibility::drawnShapesAreNoElements()
{
    ShownWindow window;
    QVERIFY(window.open());
    QAccessibleInterface *frame = accessible(&window.form);
    const QStringList drawn{"Shape1", "Shape2", "Line1"};
    for (QAccessibleInterface *iface : tree(frame)) {
        const QString name = iface->object() ? iface->object()->objectName() : QString();
        QVERIFY2(!drawn.contains(name), qPrintable(name));
    }
    // 18 boxes, 3 text fields and 6 labels; each found again where it is listed.
    QCOMPARE(frame->childCount(), 27);
    for (int i = 0; i < frame->childCount(); ++i)
        QCOMPARE(frame->indexOfChild(frame->child(i)), i);
    // Qt answers -1 for something that is not a child, so the frame must disown the shape even
    // when asked about it directly.
    QCOMPARE(frame->indexOfChild(accessible(window.child(QStringLiteral("Shape1")))), -1);
}

// Readers walk the window's children in the order listed, and a user who
// tabs through it meets the same order: the design's tab positions, with
// "ALL" and "Reset" where theirs put them and "Pull" last.
void TestAccessibility::readInTabOrder()
{
    ShownWindow window;
    QVERIFY(window.open());
    QAccessibleInterface *frame = accessible(&window.form);
    QStringList read;
    for (int i = 0; i < frame->childCount(); ++i) {
        if (!frame->child(i)->state().invisible)
            read << frame->child(i)->text(QAccessible::Name);
    }
    const QStringList tabOrder{"Heal", "Jump", "Speed", "Push", "Mind Trick", "Grip", "Lightning", "Rage",
                               "Protect", "Absorb", "Team heal", "Team Force", "Drain", "Sense", "Saber Offense",
                               "Reset", "Console command", "ALL", "Saber Defense", "Saber Throw",
                               "Instructions", "Title", "Pull"};
    QCOMPARE(read, tabOrder);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
