// What the dialog base needs of the boxes' waits: a dialog that closes while
// a box over it waits ends that wait (the box answers 0) instead of leaving
// a loop that no button can end once the dialog's widgets are gone. And the
// boxes' own pointer, which the HOT BACKUP box shows too.
#pragma once

#include <X11/Intrinsic.h>

// Ends every box waiting over w or a widget inside it: the box is destroyed
// and its function returns 0.
void endMessageWaitsOver(Widget w);

// The left-pointer cursor the boxes show over themselves, made once per
// display.
Cursor messageBoxPointer(Display* dpy);
