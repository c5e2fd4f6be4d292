#include "StartUpPlaces.h"

#include <X11/Xlib.h>

#include <algorithm>

#include "classes/EuiResources.h"

namespace startup {

namespace {

// What the station's window manager adds round a client: a thin border on
// each side, the title bar on top. A frame is placed by its outer corner.
constexpr int kFrameWidth = 2;
constexpr int kFrameHeight = 28;
constexpr int kGap = 10;
constexpr int kUnsetPosition = 9999;
// The least of a window that is still worth opening.
constexpr int kLeastHeight = 100;

// The left edge of the window manager's frame round w: its ancestor just
// under the root (w itself without one).
int frameLeft(Display* dpy, Window w) {
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) break;
        if (children) XFree(children);
        if (parent == root || parent == 0) break;
        w = parent;
    }
    XWindowAttributes a{};
    return XGetWindowAttributes(dpy, w, &a) != 0 ? a.x : 0;
}

}  // namespace

bool besideMainWindow(const EuiResources& r, int screenWidth, int screenHeight, ShellPlace* tools,
                      ShellPlace* tree) {
    const int mainX = r.shellX == kUnsetPosition ? 0 : r.shellX;
    const int column = mainX + r.shellWidth + kFrameWidth + kGap;
    const int toolsWidth = r.toolShellWidth, treeWidth = r.navTreeShellWidth;
    if (column + toolsWidth + kFrameWidth + kGap + treeWidth + kFrameWidth <= screenWidth) {
        *tools = {column, 0, toolsWidth, r.toolShellHeight};
        *tree = {screenWidth - treeWidth - kFrameWidth, 0, treeWidth, r.navTreeShellHeight};
        return true;
    }
    const int room = screenWidth - column - kFrameWidth;
    if (room < toolsWidth) return false;
    const int treeHeight = std::min<int>(r.navTreeShellHeight, screenHeight / 2);
    const int toolsHeight =
        std::min<int>(r.toolShellHeight, screenHeight - (treeHeight + kFrameHeight) - kGap - kFrameHeight);
    if (toolsHeight < kLeastHeight || treeHeight < kLeastHeight) return false;
    *tools = {column, 0, toolsWidth, toolsHeight};
    *tree = {column, toolsHeight + kFrameHeight + kGap, std::min(treeWidth, room), treeHeight};
    return true;
}

bool underMenuBarOf(Widget previous, int height, ShellPlace* out) {
    if (previous == nullptr || !XtIsRealized(previous)) return false;
    Widget bar = XtNameToWidget(previous, "*menuBar");
    if (bar == nullptr || !XtIsRealized(bar) || !XtIsManaged(bar)) return false;
    Display* dpy = XtDisplay(previous);
    XWindowAttributes a{};
    if (XGetWindowAttributes(dpy, XtWindow(previous), &a) == 0 || a.map_state != IsViewable) return false;
    XWindowAttributes b{};
    if (XGetWindowAttributes(dpy, XtWindow(bar), &b) == 0) return false;
    int barX = 0, barTop = 0;
    Window child = 0;
    XTranslateCoordinates(dpy, XtWindow(bar), a.root, 0, 0, &barX, &barTop, &child);
    const int y = barTop + b.height + 2 * b.border_width + 1;
    const int room = HeightOfScreen(a.screen) - y - kFrameHeight;
    if (room < kLeastHeight) return false;
    *out = {frameLeft(dpy, XtWindow(previous)), y, 0, std::min(height, room)};
    return true;
}

}  // namespace startup
