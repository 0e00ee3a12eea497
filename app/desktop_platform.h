#pragma once

// What the desktop platform needs settled before the application object
// exists. One source file per operating system defines it.
void PrepareDesktopPlatform();
