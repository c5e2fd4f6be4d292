// Dragging framework windows by their icon boxes and symbols out of submap
// windows: the box widget's drag and drop callbacks, the outline drawn while
// a symbol is dragged, and the search for the client window under a point.
#pragma once

#include <X11/Intrinsic.h>

#include "widgets/Qzmap.h"

// Box callbacks; clientData is a ClientType, callData an
// XzrDragDropCallbackStruct. A drag start calls the window's drag, a drop
// goes to the display shell's dropWindow; other reasons are ignored.
void dragCallback(Widget w, XtPointer clientData, XtPointer callData);
void dropCallback(Widget w, XtPointer clientData, XtPointer callData);

// Draws (and, drawn again, erases) a symbol's outline with an XOR context,
// centred in the box at x, y of the given size.
void drawSymbolOutline(const QzmapDragImage* outline, Display* display, Drawable drawable, GC gc, int x, int y,
                       int width, int height);

// The window carrying WM_STATE at or below window; window itself when none does.
Window clientWindow(Display* display, Window window);
// The first child (breadth first per level) carrying the property, or 0.
Window findWindowWithProperty(Display* display, Window window, Atom property);
// The client window of a top-level child of the root, or 0 for the root or a
// window that is gone.
Window clientWindowOfChild(Window window, Display* display);
