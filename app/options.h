#pragma once

#include <QString>

#include <optional>

struct StartOptions
{
    std::optional<int> exitStatus; // set when the program ends without opening its window
    QString fileToRead;            // a server configuration to read once the window shows
};

// Answers --help and --version and refuses any other option, before the
// application object exists, so that no option ever reaches Qt. Takes at
// most one file name.
StartOptions ReadOptions(int argc, char *argv[]);
