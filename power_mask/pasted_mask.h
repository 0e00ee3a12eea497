#pragma once

#include <QStringView>

#include <optional>

// Reads a g_forcePowerDisable mask out of text a user pastes or drops:
// a plain decimal mask, a console line that sets the variable, or a whole
// server configuration, where the last command that sets it counts, read as
// the server reads them: one per line or ';', '//' comments dropped. Gives
// nothing for anything else, so that no guess ever reaches the boxes.
std::optional<int> MaskFromText(QStringView text);
