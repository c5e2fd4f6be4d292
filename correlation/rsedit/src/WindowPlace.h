// Where the editor's windows appear: every dialog over the window it
// belongs to and wholly on the screen, the template palette beside the
// editor rather than over it.
#pragma once

#include <Xm/Xm.h>

namespace rsplace {

// Room kept for the window manager's frame: its title bar above, a border
// round.
constexpr int kTitle = 30;
constexpr int kBorder = 6;

// The tallest dialog the screen of w shows whole, frame included.
int tallestOnScreen(Widget w);

// The editor's visible window holding w: the top-level shell a box is
// centred on, rather than the scrolled graph, most of which is out of view.
Widget visibleWindow(Widget w);

// A dialog shell is placed each time it shows, centred over the shell it is a
// transient of, moved in until it is wholly on the screen.
void placeOverParentOnPopup(Widget dialogShell);

// The palette next to the editor: to its right or left where the screen
// has room, else under it; the editor is made shorter when even that does
// not fit, so that neither covers the other.
void placeBeside(Widget palette, Widget editor);

}  // namespace rsplace
