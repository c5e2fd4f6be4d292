// Keeping the X windows of a hidden widget out of the way of the server.
#pragma once

#include <X11/Intrinsic.h>

namespace windowhold {

// Moves the X window of w, unmapped already, and those of the popup shells
// under it (menus, which X keeps among the root's children) under one
// unmapped window of the screen. The server walks every child of a window
// that lies under the pointer, and every sibling of a window that is mapped,
// unmapped or moved, mapped or not: windows that stay hidden among the shown
// ones make every change of these cost more. The widgets stay where they are
// in the widget tree. Nothing for a shell or an unrealized widget.
void hold(Widget w);

// Puts the windows of w and of its popups back where Xt made them, before w
// is shown again. Nothing for a widget that is not held.
void giveBack(Widget w);

// Holds the popup shell now and each time it pops down; it comes back each
// time it pops up. For menus of widgets that stay shown.
void holdWhileDown(Widget shell);

// Forgets that w is held, once something else has moved its X window.
void forget(Widget w);

bool isHeld(Widget w);

}  // namespace windowhold
