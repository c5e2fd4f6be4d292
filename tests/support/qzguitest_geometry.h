// The screen an operator has: top-level windows wholly on it, none sharing a
// corner with another (two windows at one corner hide each other and look
// like one), every label's text whole and apart from the others. The windows
// are read as the window manager framed them, the labels from inside the
// program that shows them (qzguitest_labels.h).
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "qzguitest_labels.h"

namespace qzgui {

struct TopLevel {
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;
    Window client = 0;   // the program's own window inside the frame
};

// What is wrong with the windows on a screen of the given size, one line per
// fault naming the window(s) and their geometry; empty when none.
std::vector<std::string> placementFaults(const std::vector<TopLevel>& windows, int screenWidth = 1024,
                                         int screenHeight = 768);

// What is wrong with the labels, one line per fault: a label whose text
// reaches past what its widget and their ancestors show is cut; two labels
// of one shell whose shown text meets overlap. Empty when none.
std::vector<std::string> labelFaults(const std::vector<LabelBox>& labels);

// The environment entries that preload the label probe into a program the
// test starts (and the programs it starts in turn), so that labelsOf can
// read its shells.
std::vector<std::string> labelProbeEnv();

// The labels of the shell with that window (the client's, not its frame),
// asked of the label probe in its program; false when no answer came in
// time (no probe preloaded, or the window gone).
bool labelsOf(Display* dpy, Window shell, std::vector<LabelBox>* out, int timeoutMs = 10000);

// The mapped top-level windows of the display (a connection of the caller's),
// each as the window manager's frame holds it, titled by its client's
// WM_NAME; the window manager's own windows (untitled) are left out.
std::vector<TopLevel> topLevelWindows(Display* dpy);

// The other windows whose title bar (the band from the frame's top to its
// client's) the window of that title covers, a line each naming both with
// their frames; one line when no such window shows.
std::vector<std::string> titleBarsCoveredBy(Display* dpy, const std::string& title);
// The same for a frame of the window of that title standing at `frame`.
std::vector<std::string> titleBarsCoveredAt(Display* dpy, const std::string& title, const Box& frame);

// A plain window standing where the map program's main window stands when
// it starts the other programs (the screen's corner), so that a program
// opened after it can be checked against it: titled, at the position and
// size given (the window manager keeps them), mapped. Gone with XDestroyWindow.
// One that takes no focus keeps the look the window manager gives windows
// without it (a palette's, say).
Window openStandIn(Display* dpy, const std::string& title, int x, int y, int width, int height,
                   bool takesFocus = true);

// The faults of the display's windows once those titled are all shown (or
// after timeoutMs): placementFaults of topLevelWindows, plus a line for each
// title never shown.
std::vector<std::string> placementFaultsOnceShown(Display* dpy, const std::vector<std::string>& titles,
                                                  int screenWidth = 1024, int screenHeight = 768,
                                                  int timeoutMs = 30000);

// placementFaultsOnceShown, and the labelFaults of every titled window on
// the screen then (a window whose program did not answer the label probe
// is a fault of its own).
std::vector<std::string> geometryFaultsOnceShown(Display* dpy, const std::vector<std::string>& titles,
                                                 int screenWidth = 1024, int screenHeight = 768,
                                                 int timeoutMs = 30000);

}  // namespace qzgui
