#pragma once

#include <QStringList>

// The program's answers at a shell, given before any GUI object exists and
// returning the exit status: 0 an answer, 1 none, 2 trouble, as grep's.

// Prints the captions of the powers that each file's mask disables, one a
// line in bit order; standard input where no file is named or the name is "-".
// Several files are answered in turn under their names, as head prints them.
int PrintPowers(const QStringList &files);

enum class Printed { Command, Mask };

// Prints the console command that the window's field shows with the named
// powers ticked, or the mask alone.
int PrintForNames(const QStringList &names, Printed printed);
