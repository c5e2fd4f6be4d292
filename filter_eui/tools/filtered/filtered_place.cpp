// Where a window of the editor first appears: centred over the window it
// belongs to and wholly on the screen, rather than at the screen's corner
// where the toolkit would put it and where the window manager leaves it.
#include <Xm/Xm.h>

#include <algorithm>

#include "filtered.h"

namespace {

// Room for the window manager's frame: its title bar above, a border round.
const int kTitle = 30;
const int kBorder = 6;

Widget shellOf(Widget w) {
    while (w && !XtIsShell(w)) w = XtParent(w);
    return w;
}

}  // namespace

void placeOver(Widget shell, Widget over) {
    Widget parent = shellOf(over);
    if (!shell || !parent || !XtIsRealized(parent)) return;
    XtRealizeWidget(shell);
    Dimension w = 0, h = 0, pw = 0, ph = 0;
    XtVaGetValues(shell, XmNwidth, &w, XmNheight, &h, nullptr);
    XtVaGetValues(parent, XmNwidth, &pw, XmNheight, &ph, nullptr);
    Position px = 0, py = 0;
    XtTranslateCoords(parent, 0, 0, &px, &py);
    Screen* screen = XtScreen(shell);
    const int sw = WidthOfScreen(screen), sh = HeightOfScreen(screen);
    int x = px + (static_cast<int>(pw) - static_cast<int>(w)) / 2;
    int y = py + (static_cast<int>(ph) - static_cast<int>(h)) / 2;
    x = std::max(kBorder, std::min(x, sw - static_cast<int>(w) - kBorder));
    y = std::max(kTitle, std::min(y, sh - static_cast<int>(h) - kBorder));
    XtVaSetValues(shell, XmNx, static_cast<Position>(x), XmNy, static_cast<Position>(y), nullptr);
}
