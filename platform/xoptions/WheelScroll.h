// A scrolled window whose view moves by the pointer's wheel (buttons 4 and
// 5) wherever the pointer is over it, its items as well as their gaps: the
// toolkit binds the wheel to neither.
#pragma once

#include <X11/Intrinsic.h>

namespace qzx {

// The wheel steps the vertical scroll bar by its increment per click. Call
// it once the work window holds its children: those made later do not pass
// the wheel on.
void scrollByWheel(Widget scrolledWindow);

}  // namespace qzx
