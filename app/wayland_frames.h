#pragma once

// Where the Wayland compositor draws window frames itself, tells Qt not to
// draw its own before the application object exists. Qt's Wayland platform
// otherwise loads its EGL buffer integration, and with it Mesa's GL driver,
// only to learn whether it could draw a frame, though every widget here is
// drawn in shared memory. A user's own setting of either of Qt's variables
// is left as it is.
void LeaveFramesToCompositorThatDrawsThem();
