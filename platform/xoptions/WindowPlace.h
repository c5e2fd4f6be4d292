// Where the station's windows appear on the operator's screen, each by the
// one rule of WindowRule.h (beside or over the window it belongs to, over no
// title or menu bar, sharing no corner): every dialog over the window it
// belongs to and wholly on the screen, a palette beside
// its editor rather than over it, and a program's main window over the map
// program's window that started it (else in the middle of the screen) rather
// than at the screen's corner, where the toolkit puts it and the window
// manager leaves it.
#pragma once

#include <Xm/Xm.h>

#include "WindowRule.h"

namespace qzplace {

// Room kept for the window manager's frame: its title bar above, a border
// round.
constexpr int kTitle = 30;
constexpr int kBorder = 6;

// The tallest dialog the screen of w shows whole, frame included.
int tallestOnScreen(Widget w);

// The visible window holding w: the top-level shell a box is centred on,
// rather than a scrolled area inside it, most of which may be out of view.
Widget visibleWindow(Widget w);

// A dialog shell is placed each time it shows, centred over the shell it is a
// transient of, moved in until it is wholly on the screen.
void placeOverParentOnPopup(Widget dialogShell);

// Every dialog shell of the display placed as placeOverParentOnPopup
// places one, each time it shows, without a call for each dialog: a
// program's message boxes and dialogs made anywhere are all covered. A
// dialog whose window is not on the screen (a box of the start-up, before
// the main window shows) is placed as a main window is.
// With `everyByRule` (a program whose boxes hang under hidden shells, the
// map program) each is placed by the rule over the window the operator
// works in instead.
void placeEveryDialog(Display* dpy, bool everyByRule = false);

// A shell made a transient of the window of `over` (any widget in it) and
// placed as a dialog is, each time it shows: centred over that window, else
// (that one hidden) as a main window; wholly on the screen. For a top-level
// shell that serves as a dialog.
void placeOver(Widget shell, Widget over);

// A program's main window (or its only box), placed once when it first
// shows: centred over the map program's window when the map program started
// this program, else in the middle of the screen; wholly on the screen
// either way. Later maps (after an iconify) keep where the operator put it.
void placeOverMapOnFirstPopup(Widget shell);

// The same at once, for a main window realized but not yet shown, whose
// size is known: where the window manager first shows it, other windows
// placed by it (a palette beside it) find it.
// `byRule` false: centred over the map's window (or the screen) whatever it
// covers there, as the help viewer, a window of the window whose Help was
// pressed, stands.
void placeOverMapNow(Widget shell, bool byRule = true);

// A program's main window started from the map's menus (an editor),
// realized but not yet shown: centred over the map's window below its title
// and menu bar, made shorter (to its least height at most) where the screen
// has no room for it whole there; without the map, in the middle of the
// screen, as short as the screen needs.
void placeBelowMapBarsNow(Widget shell);

// A window that serves as a dialog of another program's window (the help
// viewer of the window whose Help was pressed), realized but not yet shown:
// made a transient of that window and centred over it, wholly on the
// screen. False, and nothing done, when that window is not on the screen
// (gone, or never there): the caller places it as a main window then.
bool placeOverWindowNow(Widget shell, Window over);

// The palette next to the editor: to its right or left where the screen
// has room, else under it; the editor is made shorter when even that does
// not fit, so that neither covers the other.
void placeBeside(Widget palette, Widget editor);

// The shell placed by the rule at once, over or beside the window holding
// `over` (any widget in it; null or hidden: the window of this program the
// operator works in, else the screen's middle), leaving `keepFree` in sight
// where the screen allows; `width` and `height` its client's size when
// the caller is to make it smaller (-1: its own); made as short as
// `leastHeight` (its content scrolls) rather than cover a title or menu bar.
void placeByRuleNow(Widget shell, Widget over, Beside beside, const Area* keepFree = nullptr, int width = -1,
                    int height = -1, int leastHeight = 0);

// A dialog shell its program places itself each time it shows (with
// placeByRuleNow): placeEveryDialog leaves it where its program put it.
void placedByItsProgram(Widget dialogShell);

// The window the window manager names active (_NET_ACTIVE_WINDOW); 0 when
// none is.
Window activeWindow(Display* dpy);

}  // namespace qzplace
