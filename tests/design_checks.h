#pragma once

// Colour counts in rectangles of a screenshot of the window's client area,
// against the window's design; rectangles are design pixels (96 dpi, scale 1).
#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>

namespace design_checks {

inline bool near(QColor c, QColor target)
{
    return qAbs(c.red() - target.red()) <= 8 && qAbs(c.green() - target.green()) <= 8
           && qAbs(c.blue() - target.blue()) <= 8;
}

inline bool bright(QColor c)
{
    return c.red() > 160 && c.green() > 160 && c.blue() > 160;
}

// The pale yellow of Qt's tool tips, under any antialiasing.
inline bool toolTipColour(QColor c)
{
    return c.red() > 230 && c.green() > 230 && c.blue() >= 180 && c.blue() <= 240;
}

// Where a note over the window's middle lies, in design pixels: black
// background and white captions without it.
inline const QRectF WindowMiddle(135, 92, 200, 32);

// Share of the pixels inside a design rectangle, scaled to the image, that pass a test.
inline double share(const QImage &image, QRectF design, qreal scale, const std::function<bool(QColor)> &test)
{
    const QRect area = QRectF(design.topLeft() * scale, design.size() * scale).toRect() & image.rect();
    if (area.isEmpty())
        return 0;
    int passed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            passed += test(image.pixelColor(x, y));
    }
    return double(passed) / (area.width() * area.height());
}

// What of the design the screenshot misses: empty when everything is in place.
// `slack` lowers every share asked for, where a compositor resamples the window.
// A browser draws its own check boxes (WebKit's rounded, so mostly white), and
// shows a caption whole past its box's edge where Qt clips it.
enum class Boxes { Qt, Browser };
inline QString mismatch(const QImage &shot, qreal s, double slack = 0, Boxes drawn = Boxes::Qt)
{
    const auto is = [](QColor target) { return [target](QColor c) { return near(c, target); }; };
    const QColor black(0, 0, 0), white(255, 255, 255), grey(64, 64, 64), cyan(0, 192, 192);
    struct Check
    {
        const char *what;
        QRectF where;
        std::function<bool(QColor)> test;
        double least; // share of passing pixels; 0 means none may pass
    };
    QList<Check> checks{
            {"black background", {0, 62, 470, 16}, is(black), 0.99},
            {"white separator rows", {0, 183.5, 470, 2}, is(white), 0.99},
            {"black above the separator", {0, 178, 470, 3}, is(black), 0.99},
            {"dark-grey field, left of the text", {12, 195, 100, 13}, is(grey), 0.95},
            {"white command text", {160, 195, 150, 13}, bright, 0.05},
            {"cyan banner", {56, 0, 130, 37}, is(cyan), 0.05},
            {"instruction line", {104, 48, 257, 17}, [](QColor c) { return c.value() > 150; }, 0.05},
    };
    for (const QRectF face : {QRectF(328, 160, 57, 17), QRectF(392, 160, 57, 17)}) {
        checks.append({"top of a frame", {face.x(), face.y(), face.width(), 2.5}, is(white), 0.95});
        checks.append({"bottom of a frame", {face.x(), face.bottom() - 2.5, face.width(), 2.5}, is(white), 0.95});
        checks.append({"left of a frame", {face.x(), face.y(), 2.5, face.height()}, is(white), 0.95});
        checks.append({"right of a frame", {face.right() - 2.5, face.y(), 2.5, face.height()}, is(white), 0.95});
        checks.append({"dark-grey face", face.adjusted(3.5, 3.5, -3.5, -3.5), is(grey), 0.3});
        checks.append({"caption on a face", face.adjusted(3.5, 3.5, -3.5, -3.5), bright, 0.1});
    }
    // Each box: a white indicator, a white caption beside it, and nothing of the
    // caption reaching the box's right edge, where Qt would clip it.
    const QList<QRectF> boxes{
            {8, 80, 73, 17},    {8, 96, 73, 17},    {8, 112, 73, 17},   {8, 128, 73, 17},
            {8, 144, 73, 17},   {120, 80, 73, 17},  {120, 96, 73, 17},  {120, 112, 81, 17},
            {120, 128, 73, 17}, {120, 144, 73, 17}, {224, 80, 57, 17},  {224, 96, 73, 17},
            {224, 112, 89, 17}, {224, 128, 73, 17}, {224, 144, 89, 17}, {328, 80, 97, 17},
            {328, 96, 105, 17}, {328, 112, 81, 17}};
    for (const QRectF &box : boxes) {
        checks.append({"indicator", {box.x() + 3, box.y() + 5, 8, 8}, is(white),
                       drawn == Boxes::Qt ? 0.9 : 0.75});
        checks.append({"caption beside its box", {box.x() + 17, box.y() + 3, 18, 11}, bright, 0.06});
        if (drawn == Boxes::Qt)
            checks.append({"caption cut off", {box.right() - 2, box.y() + 1, 2, 15}, bright, 0});
    }
    for (const Check &check : std::as_const(checks)) {
        const double found = share(shot, check.where, s, check.test);
        if (check.least == 0 ? found > 0 : found <= check.least - slack)
            return QStringLiteral("%1 at %2,%3: %4").arg(QLatin1String(check.what)).arg(check.where.x())
                    .arg(check.where.y()).arg(found);
    }
    return {};
}

} // namespace design_checks
