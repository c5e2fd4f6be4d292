// Where the editor's windows appear.
#include "WindowPlace.h"

#include <Xm/Xm.h>

#include <algorithm>

namespace rsplace {

namespace {

Widget wmShellOf(Widget w) {
    while (w && !XtIsWMShell(w)) w = XtParent(w);
    return w;
}

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Where the shell's window is on the root now, its frame not counted.
bool onRoot(Widget shell, Rect* out) {
    if (!shell || !XtIsRealized(shell)) return false;
    Display* dpy = XtDisplay(shell);
    XWindowAttributes a{};
    if (XGetWindowAttributes(dpy, XtWindow(shell), &a) == 0) return false;
    Window child = 0;
    XTranslateCoordinates(dpy, XtWindow(shell), a.root, 0, 0, &out->x, &out->y, &child);
    out->w = a.width;
    out->h = a.height;
    return true;
}

// Where a window of that size is asked to go to show at (x, y) with its
// frame wholly on the screen, as near there as can be. The window manager
// takes the place asked for as its frame's corner (the gravity Xt asks
// for), so the frame is counted out of it.
void moveTo(Widget shell, int w, int h, int x, int y) {
    Screen* screen = XtScreen(shell);
    const int fx = std::max(0, std::min(x - kBorder, WidthOfScreen(screen) - w - 2 * kBorder));
    const int fy = std::max(0, std::min(y - kTitle, HeightOfScreen(screen) - h - kTitle - kBorder));
    XtVaSetValues(shell, XmNx, Position(fx), XmNy, Position(fy), nullptr);
}

// On each map, when its size is known: the window manager honours the move.
void placeOverParent(Widget shell, XtPointer, XEvent* event, Boolean*) {
    if (event->type != MapNotify) return;
    Widget parent = wmShellOf(XtParent(shell));
    Rect p;
    if (!onRoot(parent, &p)) return;
    Dimension w = 0, h = 0;
    XtVaGetValues(shell, XmNwidth, &w, XmNheight, &h, nullptr);
    moveTo(shell, int(w), int(h), p.x + (p.w - int(w)) / 2, p.y + (p.h - int(h)) / 2);
}

}  // namespace

int tallestOnScreen(Widget w) { return HeightOfScreen(XtScreen(w)) - kTitle - 2 * kBorder; }

Widget visibleWindow(Widget w) {
    Widget shell = wmShellOf(w);
    return shell ? shell : w;
}

void placeOverParentOnPopup(Widget dialogShell) {
    XtAddEventHandler(dialogShell, StructureNotifyMask, False, placeOverParent, nullptr);
}

void placeBeside(Widget palette, Widget editor) {
    Rect e;
    if (!onRoot(editor, &e) || !palette) return;
    Dimension pw = 0, ph = 0;
    XtVaGetValues(palette, XmNwidth, &pw, XmNheight, &ph, nullptr);
    Screen* screen = XtScreen(editor);
    const int sw = WidthOfScreen(screen), sh = HeightOfScreen(screen);
    const int frameW = int(pw) + 2 * kBorder, frameH = int(ph) + kTitle + kBorder;
    // The editor's frame reaches from its title bar to its border.
    const int left = e.x - kBorder, right = e.x + e.w + kBorder;
    const int bottom = e.y + e.h + kBorder;
    int x = 0, y = 0;
    if (sw - right >= frameW) {
        x = right + kBorder;
        y = e.y;
    } else if (left >= frameW) {
        x = left - frameW + kBorder;
        y = e.y;
    } else {
        if (sh - bottom < frameH) {
            // Shorter, at the top, so that the palette fits under it.
            const int height = std::max(200, sh - frameH - kTitle - kBorder);
            XtVaSetValues(editor, XmNy, Position(0), XmNheight, Dimension(height), nullptr);
            e.y = kTitle;
            e.h = height;
        }
        x = e.x;
        y = e.y + e.h + kBorder + kTitle;
    }
    moveTo(palette, int(pw), int(ph), x, y);
}

}  // namespace rsplace
