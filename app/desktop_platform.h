#pragma once

#include <QStringList>

class QWidget;

// What the desktop platform needs settled before the application object
// exists. One source file per operating system defines it.
void PrepareDesktopPlatform();

// Starts the system's first reading of its font configuration and caches on
// a helper thread, where that reading is slow (fontconfig's) and Qt would
// otherwise do it at the window's first font, after the application object.
// WaitForFontConfiguration joins it, before the first font is used.
void StartReadingFontConfiguration();
void WaitForFontConfiguration();

// The platform plugins Qt picks by itself when QT_QPA_PLATFORM names none,
// in the order it tries them.
QStringList QtDefaultPlatforms();

// The program's arguments as the user typed or the desktop passed them. On
// Windows they come from the wide command line: argv holds them in the ANSI
// code page, which cannot spell every file name.
QStringList CommandLineArguments(int argc, char *argv[]);

// Where --help sends the reader for more: the manual page, or the README
// beside the .exe.
QString MoreHelp();

enum class StartText { Answer, Problem };

// What the program says instead of opening its window, or when it cannot
// open it: an answer to --help or --version on the standard output, a
// problem on the standard error. A Windows program started from a console
// writes to that console; started from none, it shows a message box.
void ShowStartText(StartText kind, const QString &text);

// Tells screen readers what a note that has just shown over the window says,
// where its showing as a tool tip is not enough for them to speak it.
void AnnounceNote(QWidget *note, const QString &text);
