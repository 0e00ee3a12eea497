#pragma once

// While the platform starts, Qt's messages are held back. If it cannot start
// and the environment names no display for it, they give way to one plain
// sentence; where a display is named, Qt's own lines show, followed by the
// display that could not be opened. Either way the program ends with status
// 1, not an abort.
void HoldPlatformMessages();
void ReleasePlatformMessages();
