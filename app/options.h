#pragma once

#include <optional>

// Answers --help and --version and refuses any other argument, before the
// application object exists, so that no option ever reaches Qt. Gives the
// exit status when the program should end without opening its window.
std::optional<int> AnswerOptions(int argc, char *argv[]);
