// Where the display shell's top-level windows go on the screen they open
// on: the tools and the navigation tree beside the main window at start-up,
// and a later main window just under the menu bar of the one before.
#pragma once

#include <X11/Intrinsic.h>

struct EuiResources;

namespace startup {

// A shell's frame position and its client's size.
struct ShellPlace {
    int x = 0, y = 0;
    int width = 0, height = 0;
};

// The tools and the tree left at the screen's corner, where the main window
// stands, go to its right: side by side where the screen is wide enough for
// both (the tree at the screen's right edge), else one over the other in the
// column the main window leaves, each made smaller to fit. False, and
// nothing changed, when even that column has no room for them.
bool besideMainWindow(const EuiResources& r, int screenWidth, int screenHeight, ShellPlace* tools,
                      ShellPlace* tree);

// Where a main window opened while `previous` (a main window's shell) shows
// goes: at its left edge, its title bar just under `previous`'s menu bar,
// as tall as the screen lets it be. False when `previous` shows no menu bar
// or the screen has no room below it.
bool underMenuBarOf(Widget previous, int height, ShellPlace* out);

}  // namespace startup
