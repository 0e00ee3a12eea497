#pragma once

class QGuiApplication;

// Velkaris keeps no state worth restoring: a session manager saving the
// desktop session is asked not to start the program again with it.
void DeclineSessionRestart(const QGuiApplication &app);
