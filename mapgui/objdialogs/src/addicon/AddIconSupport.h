// What the palette's source files share: its texts and the resources it
// reads (the widget helpers are every dialog's).
#pragma once

#include <X11/Intrinsic.h>

#include "../common/DialogWidgets.h"

namespace addicon {

// Set 5 of the program's catalogue, with the built-in text as default.
const char* text(int number, const char* builtin);

// The pitch of the icon grids (addObjectXOffset, addObjectYOffset) and the
// seconds a query waits (queryTimeout); the defaults without resources.
Dimension xOffset();
Dimension yOffset();
unsigned int queryTimeout();

}  // namespace addicon
