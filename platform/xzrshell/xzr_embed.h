// The application's side of the embedding channel of the map program's
// display shell: the window's properties the shell reads (title, icon,
// size), the notices it waits for, and the resource queue beside them. The
// display shell publishes its connection window in EuiConnectionLoc and its
// queue's key in EuiPid.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <string>
#include <vector>

// One entry of the resource queue: kind 1 carries its value as text, the
// other kinds as a number where the value is one.
struct XzrQueueEntry {
    int kind = 0;
    std::string name;    // at most 32 bytes travel
    std::string value;   // at most 52 bytes travel
};

// The display shell's connection window, 0 when none is published.
Window xzrConnectionWindow();
// The process id a map application announces: _QZwAPiId when it is a
// positive number (the map program's start of the process), else its own.
int xzrAnnouncedPid();

// The window's title as the display shell shows it.
void xzrSetTitleProperty(Display* dpy, Window w, const std::string& title);
// The icon's five texts (picture, colour, label, label colour, type
// number); an empty text leaves its property out.
void xzrSetIconProperties(Display* dpy, Window w, const std::vector<std::string>& fields);
// The size the shell gives the window, and half of it as its least.
void xzrSetSizeProperty(Display* dpy, Window w, int width, int height);

// Hands the window over ("Creation Notify"): standalone asks for a window of
// its own, leader names the main window an embedded window joins. False when
// no display shell is published.
bool xzrAnnounceWindow(Display* dpy, Window w, int pid, bool standalone, Window leader);
// Tells the shell the window's properties changed ("Change Notify").
bool xzrNotifyChange(Display* dpy, Window w, int pid);

// Sends one queue message of the entries under the pid's type, its count
// word first (the entries' number unless the caller says otherwise). 0, or
// the errno of the failure (ENOENT without a published queue, E2BIG for
// more entries than a message holds).
int xzrSendResources(int pid, long countWord, const std::vector<XzrQueueEntry>& entries);
// The most entries one message holds.
constexpr size_t kXzrMaxQueueEntries = 40;
