#include "main_window.h"

#include "bulk_commands.h"
#include "command_line.h"
#include "controls.h"
#include "handed_text.h"
#include "pasted_mask.h"
#include "widget_text.h"
#include "window_icon.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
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

enum class Kind { CheckBox, TextField, Label, Shape, Line, Timer };

enum class Look {
    PowerBox,     // white caption on black, window font
    Banner,       // cyan italics on menu-text black, no border
    Instruction,  // bold menu-background grey on menu-text black, no border
    CommandField, // white on dark grey, centred, bordered
    CommandLabel, // bold white caption at the top of a dark-grey face
    Frame,        // 3 px white outline over the label beneath
    HiddenPiece,  // holds a piece of the command; never displayed
    Separator,    // 3 px white rule
    NotDrawn,
};

struct ControlDesign
{
    const char *name;
    Kind kind;
    const char *caption;
    int left, top, width, height; // twips from the client area's top-left corner
    Look look;
    int tab; // tab position; -1 for controls that have none
};

// In stacking order: check boxes and text fields lie above labels, shapes and
// lines, and within each layer a row lies above every row after it.
// Line1 runs from (left, top) to (left + width, top).
constexpr ControlDesign Design[] = {
    {"Check5",  Kind::CheckBox,  "Pull",           120, 2160, 1095, 255, Look::PowerBox, 26},
    {"Text3",   Kind::TextField, "Velkaris",       840,    0, 5535, 555, Look::Banner, 25},
    {"Text2",   Kind::TextField, "Select the force powers you want to disable.",
                                                  1560,  720, 3855, 255, Look::Instruction, 24},
    {"Check18", Kind::CheckBox,  "Saber Throw",   4920, 1680, 1215, 255, Look::PowerBox, 23},
    {"Check17", Kind::CheckBox,  "Saber Defense", 4920, 1440, 1575, 255, Look::PowerBox, 22},
    {"Timer1",  Kind::Timer,     "",                 0,    0,    0,   0, Look::NotDrawn, -1},
    {"Text1",   Kind::TextField, "",               120, 2880, 6855, 285, Look::CommandField, 19},
    {"Check16", Kind::CheckBox,  "Saber Offense", 4920, 1200, 1455, 255, Look::PowerBox, 14},
    {"Check15", Kind::CheckBox,  "Sense",         3360, 2160, 1335, 255, Look::PowerBox, 13},
    {"Check14", Kind::CheckBox,  "Drain",         3360, 1920, 1095, 255, Look::PowerBox, 12},
    {"Check13", Kind::CheckBox,  "Team Force",    3360, 1680, 1335, 255, Look::PowerBox, 11},
    {"Check12", Kind::CheckBox,  "Team heal",     3360, 1440, 1095, 255, Look::PowerBox, 10},
    {"Check11", Kind::CheckBox,  "Absorb",        3360, 1200,  855, 255, Look::PowerBox, 9},
    {"Check10", Kind::CheckBox,  "Protect",       1800, 2160, 1095, 255, Look::PowerBox, 8},
    {"Check9",  Kind::CheckBox,  "Rage",          1800, 1920, 1095, 255, Look::PowerBox, 7},
    {"Check8",  Kind::CheckBox,  "Lightning",     1800, 1680, 1215, 255, Look::PowerBox, 6},
    {"Check7",  Kind::CheckBox,  "Grip",          1800, 1440, 1095, 255, Look::PowerBox, 5},
    {"Check6",  Kind::CheckBox,  "Mind Trick",    1800, 1200, 1095, 255, Look::PowerBox, 4},
    {"Check4",  Kind::CheckBox,  "Push",           120, 1920, 1095, 255, Look::PowerBox, 3},
    {"Check3",  Kind::CheckBox,  "Speed",          120, 1680, 1095, 255, Look::PowerBox, 2},
    {"Check2",  Kind::CheckBox,  "Jump",           120, 1440, 1095, 255, Look::PowerBox, 1},
    {"Check1",  Kind::CheckBox,  "Heal",           120, 1200, 1095, 255, Look::PowerBox, 0},
    {"Shape2",  Kind::Shape,     "",              5880, 2400,  855, 255, Look::Frame, -1},
    {"Label6",  Kind::Label,     "ALL",           5880, 2400,  855, 255, Look::CommandLabel, 21},
    {"Label5",  Kind::Label,     " ",             2400, 3840,  255, 375, Look::HiddenPiece, 20},
    {"Label4",  Kind::Label,     "\"",            2760, 3840,  255, 255, Look::HiddenPiece, 18},
    {"Label3",  Kind::Label,     "0",             3120, 3840, 1455, 255, Look::HiddenPiece, 17},
    {"Label2",  Kind::Label,     "set g_forcePowerDisable",
                                                   120, 3840, 2175, 255, Look::HiddenPiece, 16},
    {"Shape1",  Kind::Shape,     "",              4920, 2400,  855, 255, Look::Frame, -1},
    {"Label1",  Kind::Label,     "Reset",         4920, 2400,  855, 255, Look::CommandLabel, 15},
    {"Line1",   Kind::Line,      "",                 0, 2760, 7080,   0, Look::Separator, -1},
};

constexpr int ClientWidth = 7050;
constexpr int ClientHeight = 3240;
constexpr int LineThickness = 3; // pixels, not twips
constexpr int TimerInterval = 1;  // milliseconds

// 1440 twips to the inch at 96 dpi; Qt scales these device-independent pixels
// for denser screens.
constexpr int Pixels(int twips)
{
    return twips * 96 / 1440;
}

QRect Placement(const ControlDesign &design)
{
    if (design.kind == Kind::Line) // centred on its y, as thick as its pen
        return {Pixels(design.left), Pixels(design.top) - LineThickness / 2,
                Pixels(design.width), LineThickness};
    return {Pixels(design.left), Pixels(design.top), Pixels(design.width), Pixels(design.height)};
}

bool InUpperLayer(Kind kind)
{
    return kind == Kind::CheckBox || kind == Kind::TextField;
}

// The classic narrow sans-serif metrics first: wider faces clip the captions.
// Windows' "MS Sans Serif" is bitmap-only: Qt takes the nearest of its few
// fixed sizes, too large for these captions, and scales it into blocks at
// 125 % and above. "Microsoft Sans Serif" is the same face in outline.
QFont DesignFont(int pixelSize, QFont::Weight weight = QFont::Normal, bool italic = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arimo"), QStringLiteral("Nimbus Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setItalic(italic);
    return font;
}

const QColor Black(0, 0, 0);
const QColor White(255, 255, 255);
const QColor DarkGrey(64, 64, 64);
const QColor Cyan(0, 192, 192);
const QColor MenuText = Black;
const QColor MenuBackground(212, 208, 200);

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
    switch (look) {
    case Look::PowerBox:
        widget.setFont(DesignFont(11));
        // Base and Text colour the indicator, which would vanish on black.
        widget.setPalette(Colours({{QPalette::Button, Black}, {QPalette::WindowText, White},
                                   {QPalette::Base, White}, {QPalette::Text, Black}}));
        widget.setAutoFillBackground(true);
        break;
    case Look::Banner:
        widget.setFont(DesignFont(32, QFont::Normal, true));
        widget.setPalette(Colours({{QPalette::Base, MenuText}, {QPalette::Text, Cyan}}));
        widget.setAccessibleName(QStringLiteral("Title"));
        break;
    case Look::Instruction:
        widget.setFont(DesignFont(11, QFont::Bold));
        widget.setPalette(Colours({{QPalette::Base, MenuText}, {QPalette::Text, MenuBackground}}));
        widget.setAccessibleName(QStringLiteral("Instructions"));
        break;
    case Look::CommandField:
        widget.setFont(DesignFont(11));
        widget.setPalette(Colours({{QPalette::Base, DarkGrey}, {QPalette::Text, White},
                                   {QPalette::Window, DarkGrey}}));
        widget.setAccessibleName(QStringLiteral("Console command"));
        break;
    case Look::CommandLabel:
        widget.setFont(DesignFont(13, QFont::Bold));
        widget.setPalette(Colours({{QPalette::Button, DarkGrey}, {QPalette::ButtonText, White}}));
        widget.setAutoFillBackground(true);
        break;
    case Look::HiddenPiece:
        // Below the client area already; hidden as well, so that screen
        // readers, which ignore clipping, never present them.
        widget.setFont(DesignFont(11));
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
        field->setFrame(design.look == Look::CommandField);
        field->setAlignment(design.look == Look::CommandField ? Qt::AlignCenter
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
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Velkaris"));
    setWindowIcon(LightningIcon());
    setLayoutDirection(Qt::LeftToRight); // the design reads left to right in every locale
    setFixedSize(Pixels(ClientWidth), Pixels(ClientHeight));
    setPalette(Colours({{QPalette::Window, Black}}));
    setAutoFillBackground(true);
    setFont(DesignFont(11));
    setAccessibleDescription(QStringLiteral(
            "Paste a mask, a console line or a server configuration with Ctrl+V or Shift+Insert"
            " outside the text fields, or drop it onto the window, to tick its powers."
            " Ctrl+C outside the text fields copies the console command."
            " Alt+A runs ALL, Alt+R runs Reset."));

    buildControls();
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
            widget->setGeometry(Placement(design));
            ApplyLook(*widget, design.look);
        }
    }

    // Raising each control in reverse leaves the first row of each layer on top.
    for (const bool upperLayer : {false, true}) {
        for (auto it = std::rbegin(Design); it != std::rend(Design); ++it) {
            if (InUpperLayer(it->kind) == upperLayer && it->kind != Kind::Timer)
                control<QWidget>(it->name)->raise();
        }
    }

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
    label6->setShortcut(QKeySequence(Qt::ALT | Qt::Key_A));
    label1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_R));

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
    std::vector<const ControlDesign *> byTab;
    for (const ControlDesign &design : Design) {
        if (design.tab >= 0)
            byTab.push_back(&design);
    }
    std::ranges::sort(byTab, {}, &ControlDesign::tab);
    QList<QWidget *> controls;
    for (const ControlDesign *design : byTab) {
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
