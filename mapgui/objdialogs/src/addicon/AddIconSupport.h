// What the palette's source files share: its texts, the resources it reads,
// the unattended test and the instruction line.
#pragma once

#include <X11/Intrinsic.h>

namespace addicon {

// Set 5 of the program's catalogue, with the built-in text as default.
const char* text(int number, const char* builtin);

// The pitch of the icon grids (addObjectXOffset, addObjectYOffset) and the
// seconds a query waits (queryTimeout); the defaults without resources.
Dimension xOffset();
Dimension yOffset();
unsigned int queryTimeout();

// Any value, the empty one included: nobody is there to use a palette.
bool unattended();

void setInstruction(Widget text, const char* instruction);

}  // namespace addicon
