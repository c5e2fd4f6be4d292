// Redraws the box widget's hachure once a child's exposure series is over.
#pragma once

#include <X11/Intrinsic.h>

// An Xt event handler the box puts on each child; clientData is the box.
void XzrBoxChildExpose(Widget child, XtPointer clientData, XEvent* event, Boolean* continueToDispatch);
