#pragma once

// While the platform starts, Qt's messages are held back. If no display can
// be reached, they give way to one plain sentence; any other failure shows
// Qt's own lines. Either way the program ends with status 1, not an abort.
void HoldPlatformMessages();
void ReleasePlatformMessages();
