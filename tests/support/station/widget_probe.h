// The widget tree of another process's Xt windows, read over the X server
// with the editres protocol that every Motif shell answers: names, classes,
// whether each widget is on the screen and where. The program's top-level
// shells are the root window's children, or the clients in the frames of a
// window manager where one runs.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "station/widget_tree.h"

#include <algorithm>

namespace qzwstation {

struct RemoteShell {
    Window window = 0;
    std::string title;            // WM_NAME
    std::vector<RemoteWidget> widgets;   // parents before children, in the toolkit's order
};

class WidgetProbe {
public:
    explicit WidgetProbe(const std::string& display);
    ~WidgetProbe();
    WidgetProbe(const WidgetProbe&) = delete;
    WidgetProbe& operator=(const WidgetProbe&) = delete;

    bool ok() const { return dpy_ != nullptr; }

    // The viewable top-level windows with a title, their trees read; a
    // shell that does not answer in time is left out.
    std::vector<RemoteShell> viewableShells(int timeoutMs = 5000);

    // The tree under the shell's window with every widget's geometry; a shell
    // gone meanwhile only fails the read.
    bool readTree(Window shell, std::vector<RemoteWidget>* out, int timeoutMs);

private:
    bool readTreeOf(Window shell, std::vector<RemoteWidget>* out, int timeoutMs);
    bool transact(Window shell, uint8_t op, const std::vector<uint8_t>& body, std::vector<uint8_t>* reply,
                  int timeoutMs);

    Display* dpy_ = nullptr;
    Window own_ = 0;
    uint8_t ident_ = 0;
    long version_ = 5;
};

// The programs' top-level windows in the server's stacking order, bottom
// first: the root's children, or under a window manager the client window
// inside each of its frames (the one with WM_STATE).
std::vector<Window> topLevelWindows(Display* dpy);

// The titles of the viewable top-level windows, read straight from the
// server (no editres: also windows of a program that answers none); with a
// class, only windows whose class hint names it.
std::vector<std::string> viewableTitles(const std::string& display, const std::string& windowClass = "");

// A readable dump for a golden file: one block per shell, sorted by title;
// per widget its name, class and, for the classes listed, its place in its
// parent and its size. Widgets that are not on the screen are marked and
// their subtrees left out.
std::string describeShells(const std::vector<RemoteShell>& shells, const std::vector<std::string>& placedClasses);

// The first widget of that name on the screen whose ancestors' names end with
// the given ones (nearest last), or null.
const RemoteWidget* findWidget(const RemoteShell& shell, const std::vector<std::string>& ancestors,
                               const std::string& name);

// Realized with its window viewable, or a windowless object (whose parent
// decides).
bool onScreen(const RemoteWidget& w);

// Whether the widget's ancestors' names end with the given ones (nearest last).
bool descendsFrom(const RemoteShell& shell, const RemoteWidget& w, const std::vector<std::string>& ancestors);

// The children of a widget, in the toolkit's order.
std::vector<const RemoteWidget*> childrenOf(const RemoteShell& shell, const RemoteWidget& parent);

// The widget of the shell's own window (the tree holds the program's
// others too); -1 for none.
inline int windowWidget(const RemoteShell& shell) {
    for (size_t i = 0; i < shell.widgets.size(); ++i)
        if (shell.widgets[i].window == shell.window) return static_cast<int>(i);
    return -1;
}

// The part of a widget of the shell's window the operator sees, as x, y,
// width and height on the root: its box cut by each of its ancestors'
// boxes up to the window's, and by the screen; empty for a widget of
// another window.
struct SeenBox {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const SeenBox& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};
// The widget lies in the shell's own window.
inline bool inWindow(const RemoteShell& shell, const RemoteWidget& w) {
    const int top = windowWidget(shell);
    for (int up = w.parent; up >= 0 && up < static_cast<int>(shell.widgets.size()); up = shell.widgets[up].parent)
        if (up == top) return true;
    return false;
}

inline SeenBox cutBox(const SeenBox& a, const SeenBox& b) {
    const int x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    const int right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    return {x, y, std::max(0, right - x), std::max(0, bottom - y)};
}
inline SeenBox seenPart(const RemoteShell& shell, const RemoteWidget& w, int screenWidth, int screenHeight) {
    const int top = windowWidget(shell);
    SeenBox seen = cutBox({w.x, w.y, w.width, w.height}, {0, 0, screenWidth, screenHeight});
    for (int up = w.parent; up >= 0 && up < static_cast<int>(shell.widgets.size()); up = shell.widgets[up].parent) {
        const RemoteWidget& a = shell.widgets[up];
        seen = cutBox(seen, {a.x, a.y, a.width, a.height});
        if (up == top) return seen;
    }
    return {};
}

// A field is seen whole: mapped, of a size one can use, and not cut by
// anything around it.
inline bool seenWhole(const RemoteShell& shell, const RemoteWidget& w, int screenWidth, int screenHeight) {
    return w.mapped && w.width >= 8 && w.height >= 8 &&
           seenPart(shell, w, screenWidth, screenHeight) == SeenBox{w.x, w.y, w.width, w.height};
}

// The vertical scroll bar of the scrolled area (one that scrolls what it
// holds, through a clip window) a widget lies in; null for none.
inline const RemoteWidget* scrollBarOver(const RemoteShell& shell, const RemoteWidget& w) {
    for (int up = w.parent; up >= 0 && up < static_cast<int>(shell.widgets.size()); up = shell.widgets[up].parent) {
        if (shell.widgets[up].widgetClass != "XmClipWindow") continue;
        const int area = shell.widgets[up].parent;
        for (const RemoteWidget& bar : shell.widgets)
            if (bar.parent == area && bar.widgetClass == "XmScrollBar" && bar.mapped && bar.height > bar.width)
                return &bar;
        return nullptr;
    }
    return nullptr;
}

}  // namespace qzwstation
