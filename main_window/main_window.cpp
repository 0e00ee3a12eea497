#include "main_window.h"

#include "bulk_commands.h"
#include "command_line.h"
#include "controls.h"
#include "handed_text.h"
#include "pasted_mask.h"
#include "plain_file.h"
#include "widget_text.h"
#include "window_design.h"
#include "window_icon.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace {

QRect QtPlacement(const ControlDesign &design)
{
    const Placement place = PlacementOf(design);
    return {place.left, place.top, place.width, place.height};
}

QColor QtColour(Rgb rgb)
{
    return {rgb.red, rgb.green, rgb.blue};
}

// The design's families that this system has, in the design's order, read
// once. Qt tries a font's first family alone, and one it lacks ("Microsoft
// Sans Serif" off Windows) sends it to fontconfig's fallback sorts for every
// face before the next family is tried. Where none is installed, the whole
// list, for Qt's own fallbacks.
const QStringList &DesignFamilies()
{
    static const QStringList families = [] {
        QStringList installed;
        // A family that several foundries make is listed as "Family [Foundry]".
        for (const QString &family : QFontDatabase::families())
            installed << family.left(family.indexOf(QLatin1String(" [")));
        QStringList present;
        QStringList all;
        for (const std::string_view family : FontFamilies) {
            all << QString::fromUtf8(family.data(), qsizetype(family.size()));
            if (installed.contains(all.last(), Qt::CaseInsensitive))
                present << all.last();
        }
        return present.isEmpty() ? all : present;
    }();
    return families;
}

QFont DesignFont(int pixelSize, bool bold = false, bool italic = false)
{
    QFont font;
    font.setFamilies(DesignFamilies());
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    return font;
}

QPalette Colours(std::initializer_list<std::pair<QPalette::ColorRole, QColor>> roles)
{
    QPalette palette;
    for (const auto &[role, colour] : roles)
        palette.setColor(role, colour);
    return palette;
}

void ApplyLook(QWidget &widget, Look look)
{
    widget.setStyle(ControlStyle());
    const LookDesign design = LookOf(look);
    if (design.fontPixels > 0)
        widget.setFont(DesignFont(design.fontPixels, design.bold, design.italic));
    if (design.accessibleName)
        widget.setAccessibleName(QString::fromUtf8(design.accessibleName));
    const QColor text = QtColour(design.text);
    const QColor face = QtColour(design.face);
    switch (look) {
    case Look::PowerBox:
        // Base and Text colour the indicator, which would vanish on black.
        widget.setPalette(Colours({{QPalette::Button, face}, {QPalette::WindowText, text},
                                   {QPalette::Base, QtColour(White)}, {QPalette::Text, QtColour(Black)}}));
        widget.setAutoFillBackground(true);
        break;
    case Look::Banner:
    case Look::Instruction:
        widget.setPalette(Colours({{QPalette::Base, face}, {QPalette::Text, text}}));
        break;
    case Look::CommandField:
        widget.setPalette(Colours({{QPalette::Base, face}, {QPalette::Text, text}, {QPalette::Window, face}}));
        break;
    case Look::CommandLabel:
        widget.setPalette(Colours({{QPalette::Button, face}, {QPalette::ButtonText, text}}));
        widget.setAutoFillBackground(true);
        break;
    case Look::HiddenPiece:
        // Below the client area already; hidden as well, so that screen
        // readers, which ignore clipping, never present them.
        widget.hide();
        break;
    case Look::Frame:
    case Look::Separator:
    case Look::NotDrawn:
        break;
    }
}

QObject *CreateControl(const ControlDesign &design, QWidget *window)
{
    const QString caption = QString::fromUtf8(design.caption);
    switch (design.kind) {
    case Kind::CheckBox:
        return new PowerBox(caption, window);
    case Kind::TextField: {
        auto *field = new QLineEdit(caption, window);
        field->setFrame(LookOf(design.look).border);
        field->setAlignment(LookOf(design.look).alignment == Alignment::Centre ? Qt::AlignCenter
                                                                              : Qt::AlignLeft | Qt::AlignVCenter);
        return field;
    }
    case Kind::Label:
        if (design.look == Look::CommandLabel)
            return new CommandButton(caption, window);
        return new QLabel(caption, window);
    case Kind::Shape:
        return new FrameShape(window);
    case Kind::Line:
        return new LineShape(window);
    case Kind::Timer: {
        auto *timer = new QTimer(window);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(TimerInterval);
        return timer;
    }
    }
    return nullptr;
}

// Qt presents a plain top-level QWidget as a filler; the main window is the
// application's frame, whose children are its controls. A command button's "Press" clicks at once. A notice
// is a tool tip, which screen readers speak when it shows.
QAccessibleInterface *AccessibleControl(const QString &className, QObject *object)
{
    if (auto *window = qobject_cast<Form1 *>(object); window && className == QLatin1String("Form1"))
        return new AccessibleWindow(window, [window] { return window->controlsInTabOrder(); });
    if (auto *button = qobject_cast<CommandButton *>(object);
        button && className == QLatin1String("CommandButton"))
        return new AccessibleCommandButton(button);
    if (className == QLatin1String("Notice") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::ToolTip);
    return nullptr;
}

// Refused text changes nothing; the bell and a passing note say so, as many
// desktops mute the bell and some platforms have none.
void ShowWhyNoMask(Form1 &window, const QString &why)
{
    QApplication::beep();
    auto *notice = window.findChild<Notice *>(QString(), Qt::FindDirectChildrenOnly);
    if (!notice)
        notice = new Notice(&window);
    notice->showOverWindow(why);
    Q_EMIT window.noteShown(notice, why);
}

// A note about an earlier refusal would contradict the boxes just ticked.
void HideNote(QWidget &window)
{
    if (auto *notice = window.findChild<Notice *>(QString(), Qt::FindDirectChildrenOnly))
        notice->hide();
}

} // namespace

Form1::Form1(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    // Before the first caption is set: setting one makes Qt build the window's
    // interface. Qt keeps each factory once, however many windows are made.
    QAccessible::installFactory(AccessibleControl);
    // The window outlives each text handed to it.
    GiveBackLongTexts();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Velkaris"));
    setWindowIcon(LightningIcon());
    setLayoutDirection(Qt::LeftToRight); // the design reads left to right in every locale
    setFixedSize(Pixels(ClientWidth), Pixels(ClientHeight));
    setPalette(Colours({{QPalette::Window, QtColour(Black)}}));
    setAutoFillBackground(true);
    setFont(DesignFont(11));
    setAccessibleDescription(QString::fromUtf8(WindowDescription));

    {
        // Each QLineEdit lays out its text in the application's font before it
        // takes its own: with the window's font in force meanwhile, no field
        // loads the desktop's default face only for that.
        const QFont desktopFont = QGuiApplication::font();
        QGuiApplication::setFont(font());
        buildControls();
        QGuiApplication::setFont(desktopFont);
    }
    bindEvents();

    powerBoxes.front()->setFocus();
    timer1->start();
}

void Form1::buildControls()
{
    for (const ControlDesign &design : Design) {
        QObject *object = CreateControl(design, this);
        object->setObjectName(QString::fromLatin1(design.name));
        if (auto *widget = qobject_cast<QWidget *>(object)) {
            widget->setGeometry(QtPlacement(design));
            ApplyLook(*widget, design.look);
        }
    }

    for (const ControlDesign *design : StackedFromBottom())
        control<QWidget>(design->name)->raise();

    QWidget *previous = nullptr;
    for (QWidget *widget : controlsInTabOrder()) {
        if (widget->focusPolicy() == Qt::NoFocus) // labels keep their place but take no focus
            continue;
        if (previous)
            setTabOrder(previous, widget);
        previous = widget;
    }

    for (const ForcePower &power : PowerTable)
        powerBoxes[power.bit] = control<QAbstractButton>(power.box);
    label1 = control<CommandButton>("Label1");
    label2 = control<QLabel>("Label2");
    label3 = control<QLabel>("Label3");
    label4 = control<QLabel>("Label4");
    label5 = control<QLabel>("Label5");
    label6 = control<CommandButton>("Label6");
    text1 = control<QLineEdit>("Text1");
    timer1 = control<QTimer>("Timer1");
}

void Form1::bindEvents()
{
    // toggled, not clicked: it follows every real change of a box, also the
    // ones "ALL" and "Reset" make from code, and runs before setChecked returns.
    for (const ForcePower &power : PowerTable) {
        QAbstractButton *box = powerBoxes[power.bit];
        connect(box, &QAbstractButton::toggled, this,
                [&power, box, this] { TogglePower(power, *box, WidgetText(*label3)); });
    }
    const std::span<QAbstractButton *const> boxes(powerBoxes);
    connect(label6, &QAbstractButton::clicked, this, [boxes] { SelectAllPowers(boxes); });
    connect(label1, &QAbstractButton::clicked, this, [boxes, this] { ResetPowers(boxes, WidgetText(*label3)); });
    for (const AltKey &alt : AltKeys)
        control<CommandButton>(alt.control)->setShortcut(QKeySequence(Qt::ALT | Qt::Key(alt.key)));

    // A text field with the focus takes the paste keys first, and keeps its own
    // paste. Every paste key of the platform counts, not only Ctrl+V.
    const auto tick = [boxes, this](int mask) {
        HideNote(*this);
        SetPowers(mask, boxes);
    };
    const auto refuse = [this](const QString &why) { ShowWhyNoMask(*this, why); };
    const auto setPowersFrom = [tick, refuse](const HandedText &handed) {
        if (const std::optional<int> mask = MaskIn(handed))
            tick(*mask);
        else
            refuse(WhyNoMask(handed));
    };
    // Likewise every Copy key copies the command, unless a text field takes it for its selection.
    connect(new QShortcut(QKeySequence::Copy, this), &QShortcut::activated, this,
            [this] { CopyCommandLine(*text1); });
    connect(new QShortcut(QKeySequence::Paste, this), &QShortcut::activated, this, [setPowersFrom] {
        setPowersFrom(TextFromMimeData(QApplication::clipboard()->mimeData(), HandedBy::Clipboard));
    });
    // A drop anywhere on the window is read as a mask, so no text field takes one.
    for (const char *field : {"Text1", "Text2", "Text3"})
        control<QLineEdit>(field)->setAcceptDrops(false);
    auto *drops = new MaskDrops(this);
    connect(drops, &MaskDrops::dropped, this, tick);
    connect(drops, &MaskDrops::refused, this, refuse);
    connect(this, &Form1::fileHandedOver, this, [setPowersFrom](const QString &path) {
        setPowersFrom(TextFromFile(path, path));
    });
    connect(timer1, &QTimer::timeout, this,
            [this] {
                RefreshCommandLine(WidgetText(*label2), WidgetText(*label5), WidgetText(*label4),
                                   WidgetText(*label3), WidgetText(*text1));
            });
}

template <typename Control>
Control *Form1::control(const char *name) const
{
    Control *found = findChild<Control *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    if (!found)
        qFatal("Form1: the window's design has no %s named %s", Control::staticMetaObject.className(), name);
    return found;
}

QList<QWidget *> Form1::controlsInTabOrder() const
{
    QList<QWidget *> controls;
    for (const ControlDesign *design : ByTabPosition()) {
        // Screen readers may ask while the window is still being built.
        if (auto *widget = findChild<QWidget *>(QLatin1String(design->name), Qt::FindDirectChildrenOnly))
            controls << widget;
    }
    return controls;
}

void Form1::readFileOnceShown(const QString &path)
{
    // Read when the window first has the focus, so that a note lands over the
    // window where the window manager put it; at the latest a second after
    // showing, for window managers that give no focus.
    auto *pending = new QObject(this);
    const auto done = std::make_shared<bool>(false);
    const auto readOnce = [this, path, pending, done] {
        if (std::exchange(*done, true))
            return;
        pending->deleteLater();
        Q_EMIT fileHandedOver(path);
    };
    connect(qApp, &QGuiApplication::focusWindowChanged, pending, [this, readOnce](QWindow *focus) {
        if (focus && focus == windowHandle())
            readOnce();
    });
    QTimer::singleShot(1000, pending, readOnce);
    if (isActiveWindow())
        readOnce();
}
