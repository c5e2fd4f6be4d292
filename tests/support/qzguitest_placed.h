// Where a program's windows come up under the window manager, as the
// operator sees them: a dialog centred over the window it belongs to (moved
// in as far as the screen's edges need) and a transient of it; a program
// started by the map program over the map's window. Read off the display as
// the window manager framed them, once they settled.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace qzgui {

// The map program's windows as it leaves them for a program it starts: its
// connection window, a shell of its own that never shows and whose id it
// hands on in EuiConnectionLoc, and its map window ("Network Map"), both of
// its class. Gone with close().
struct MapStandIn {
    Window connection = 0;
    Window map = 0;
    // The environment entry a program started by the map program has.
    std::string env() const;
    void close(Display* dpy);
};
MapStandIn openMapStandIn(Display* dpy, int x, int y, int width, int height);

// What is wrong with where the window titled `title` is, once it shows and
// has settled (up to timeoutMs): its frame wholly on the screen and centred
// over the window titled `over`, moved in only as far as the screen's edges
// need (within the frame's size); and, when `transient`, a transient of
// `over`'s window. One line per fault, empty when it is placed.
std::vector<std::string> placedOverFaults(Display* dpy, const std::string& title, const std::string& over,
                                          bool transient, int screenWidth = 1024, int screenHeight = 768,
                                          int timeoutMs = 30000);

// The same for a window centred on the screen (a program not started by
// the map program).
std::vector<std::string> centredFaults(Display* dpy, const std::string& title, int screenWidth = 1024,
                                       int screenHeight = 768, int timeoutMs = 30000);

}  // namespace qzgui
