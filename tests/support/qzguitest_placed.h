// Where a program's windows come up under the window manager, as the
// operator sees them: a dialog centred over the window it belongs to, never
// over its title or menu bar, and a transient of it; a program started by
// the map program over the map's window. Read off the display as
// the window manager framed them, once they settled.
#pragma once

#include <X11/Xlib.h>

#include <functional>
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
// need (within the frame's size), or so and kept below its title and a main
// window's menu bar; where those edges would push it over them, near it and
// covering no more of them than centred; and, when `transient`, a transient
// of `over`'s window. One line per fault, empty when it is placed.
std::vector<std::string> placedOverFaults(Display* dpy, const std::string& title, const std::string& over,
                                          bool transient, int screenWidth = 1024, int screenHeight = 768,
                                          int timeoutMs = 30000);

// The same for a window centred on the screen (a program not started by
// the map program).
std::vector<std::string> centredFaults(Display* dpy, const std::string& title, int screenWidth = 1024,
                                       int screenHeight = 768, int timeoutMs = 30000);

// What is wrong with where the window titled `title` stands over the window
// titled `over`, once it shows and has settled (up to timeoutMs): its frame
// covers none of that window's title bar and, for a main window, the menu
// bar under it (the real bar's bottom where `over` is read from the screen
// as `headBottom`, else one of the usual height), stands over that window,
// and is wholly on the screen. One line per fault, empty when it is placed.
std::vector<std::string> belowHeadFaults(Display* dpy, const std::string& title, const std::string& over,
                                         int screenWidth = 1024, int screenHeight = 768, int headBottom = -1,
                                         int timeoutMs = 30000);

// One dialog of an operator's way through a program: the input that opens
// it (false when that input could not be given), its title and the title of
// the window it belongs to.
struct DialogStep {
    std::string what;
    std::function<bool()> open;
    std::string title, over;
};

// Each step's dialog opened in turn and checked as placedOverFaults checks
// it (a transient of its window), shot(what) called once it settled; the
// faults of all, each line led by the step's name. A step that could not be
// opened ends the walk with a line saying so.
std::vector<std::string> dialogStepFaults(Display* dpy, const std::vector<DialogStep>& steps,
                                          const std::function<void(const std::string&)>& shot,
                                          int screenWidth = 1024, int screenHeight = 768);

}  // namespace qzgui
