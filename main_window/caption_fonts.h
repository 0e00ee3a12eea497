#pragma once

#include <QList>
#include <QString>

class QWidget;

// A visible caption as Qt draws it on this system: the face its font
// matched, at what size, whether that face is an outline one (a bitmap face
// scales blockily on dense screens), and whether the caption fits its control.
struct CaptionFont
{
    QString control;
    QString caption;
    QString family;
    int pixelSize;
    bool bold;
    bool italic;
    bool outline;
    int needed; // pixels the caption's text is wide
    int room;   // pixels the control leaves for it
};

// The width a control leaves its caption: a box's indicator and a field's
// margins take their part.
int CaptionRoom(const QWidget &control);

QList<CaptionFont> CaptionFonts(const QWidget &window);

// With QT_LOGGING_RULES="velkaris.fonts.info=true", the window's captions as
// CaptionFonts reads them, one line each: to see what a platform's fonts give.
void LogCaptionFonts(const QWidget &window);
