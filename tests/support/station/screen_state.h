// What the screen shows an operator beside the widgets: who holds the
// pointer and the shape it shows, and the colours at a place. A program
// that reads the pointer in a loop of its own (a window capture) answers no
// widget-tree read meanwhile; its cursor is what says it waits for a click.
#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace qzwstation {

// Whether another client holds the pointer now.
bool pointerGrabbedElsewhere(Display* d);

// The pointer's shape as the server shows it now: its pixels, then its
// width and height; empty when the server does not say.
std::vector<unsigned long> cursorNow(Display* d);

// The shape the server draws for that cursor font glyph (XC_hand2, ...):
// shown on a window of the caller's own under the pointer, then the
// pointer put back.
std::vector<unsigned long> fontCursorShape(Display* d, unsigned glyph);

// A grab shows that shape: the program holds the pointer with it (a menu's
// own hold, before, shows the menu's arrow).
bool heldWithShape(Display* d, const std::vector<unsigned long>& shape);

// The colours the screen shows at a rectangle (root coordinates), row by
// row, as 0xRRGGBB; empty when it cannot be read.
std::vector<unsigned long> screenPixels(Display* d, int x, int y, int w, int h);

}  // namespace qzwstation
