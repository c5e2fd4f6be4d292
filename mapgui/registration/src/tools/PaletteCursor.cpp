// The palette's hourglass while its tools change or run, and the palette's
// tool column shown or hidden.
#include "registration/ToolPalManager.h"

#include <X11/Xlib.h>

#include "classes/DisplayShell.h"
#include "classes/ToolPalette.h"

namespace {

// 16 x 16, hot spot in the middle: two frames joined at the waist, sand in
// the lower bulb.
const unsigned char kHourglassBits[] = {
    0xff, 0xff, 0x01, 0x80, 0x02, 0x40, 0x04, 0x20, 0x08, 0x10, 0x10, 0x08, 0x20, 0x04, 0x40, 0x02,
    0x40, 0x02, 0xa0, 0x05, 0xd0, 0x0b, 0xe8, 0x17, 0xf4, 0x2f, 0xfa, 0x5f, 0xfd, 0xbf, 0xff, 0xff};
// The mask's set bits mark the pixels the cursor paints; where a bit is clear, the window beneath
// shows through.
const unsigned char kHourglassMask[] = {
    0xff, 0xff, 0xff, 0xff, 0xfe, 0x7f, 0xfc, 0x3f, 0xf8, 0x1f, 0xf0, 0x0f, 0xe0, 0x07, 0xc0, 0x03,
    0xc0, 0x03, 0xe0, 0x07, 0xf0, 0x0f, 0xf8, 0x1f, 0xfc, 0x3f, 0xfe, 0x7f, 0xff, 0xff, 0xff, 0xff};

// Zero until a cursor has been made, and zero again if making one failed, in which case the next
// call tries anew.
Cursor hourglass = 0;
Display* hourglassDisplay = nullptr;  // the connection the cursor belongs to

}  // namespace

Cursor paletteBusyCursor(Widget palette) {
    // Without a widget there is no display to create on, so the caller gets whatever was made
    // earlier, possibly 0.
    if (palette == nullptr)
        return hourglass;
    Display* display = XtDisplay(palette);
    if (hourglass != 0 && display == hourglassDisplay)
        return hourglass;
    hourglass = 0;
    hourglassDisplay = display;
    Window root = RootWindowOfScreen(XtScreen(palette));
    Pixmap source = XCreateBitmapFromData(display, root, reinterpret_cast<const char*>(kHourglassBits), 16, 16);
    Pixmap mask = XCreateBitmapFromData(display, root, reinterpret_cast<const char*>(kHourglassMask), 16, 16);
    XColor colours[2];
    // XQueryColors fills in the RGB values of pixels 1 and 0 of the default colormap; the first
    // becomes the cursor's foreground, the second its background.
    colours[0].pixel = 1;
    colours[1].pixel = 0;
    XQueryColors(display, DefaultColormapOfScreen(XtScreen(palette)), colours, 2);
    if (source != 0 && mask != 0)
        hourglass = XCreatePixmapCursor(display, source, mask, &colours[0], &colours[1], 8, 8);
    // The server keeps what the cursor needs, so the pixmaps can go at once. Each is tested by
    // itself because one may exist without the other.
    if (source != 0)
        XFreePixmap(display, source);
    if (mask != 0)
        XFreePixmap(display, mask);
    return hourglass;
}

// The state is a flag, not a count: after two calls with 1, a single call with 0 ends the
// hourglass. An inner pair of calls therefore ends an outer one too.
void ToolPalManager::setBusy(int on) {
    const int wanted = on != 0 ? 1 : 0;
    if (wanted == busy || _displayShellPtr == nullptr)
        return;
    ToolPalette* palette = _displayShellPtr->toolPalette();
    Widget w = palette != nullptr ? palette->shellWidget() : nullptr;
    // An unrealized palette has no window to carry a cursor. busy stays as it was, so a later call
    // with the same value is not mistaken for a repeat.
    if (w == nullptr || XtWindow(w) == 0)
        return;
    Display* display = XtDisplay(w);
    if (wanted)
        XDefineCursor(display, XtWindow(w), paletteBusyCursor(w));
    else
        XUndefineCursor(display, XtWindow(w));
    // The work that follows may keep the program from its event loop, so the cursor request is
    // pushed out now. False leaves the queued events in place.
    XSync(display, False);
    busy = wanted;
}

void showPaletteTools(int shown) {
    ToolPalette* palette = _displayShellPtr != nullptr ? _displayShellPtr->toolPalette() : nullptr;
    if (palette != nullptr)
        palette->setVisible(shown != 0);
}
