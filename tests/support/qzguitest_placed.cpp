// Reading where a window settled against where it belongs.
#include "qzguitest_placed.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>

#include "qzguitest_geometry.h"
#include "qztest.h"

namespace qzgui {

namespace {

// Room the frame takes round the client: the test allows that much either way.
const int kSlackX = 20, kSlackY = 30;
// The rule's title bar and a main window's menu bar; how far a window kept
// off them may stand from the window.
const int kTitleBar = 30, kMenuBar = 36, kNear = 60;

std::string show(const TopLevel& w) {
    return "\"" + w.title + "\" " + std::to_string(w.width) + "x" + std::to_string(w.height) + "+" +
           std::to_string(w.x) + "+" + std::to_string(w.y);
}

bool framed(Display* dpy, const std::string& title, TopLevel* out) {
    for (const TopLevel& w : topLevelWindows(dpy))
        if (w.title == title) {
            *out = w;
            return true;
        }
    return false;
}

// The client window of that title under the root's children.
Window clientTitled(Display* dpy, Window w, const std::string& title, int depth) {
    char* name = nullptr;
    if (XFetchName(dpy, w, &name) && name) {
        const bool same = title == name;
        XFree(name);
        if (same) return w;
    }
    if (depth == 0) return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i) found = clientTitled(dpy, children[i], title, depth - 1);
    if (children) XFree(children);
    return found;
}

// The band at the top of the window of that title the station's windows
// keep clear of: its title bar and, for a main window (no transient of
// another), the menu bar under it, as the placing rule counts them.
int headOf(Display* dpy, const std::string& title) {
    const Window client = clientTitled(dpy, DefaultRootWindow(dpy), title, 3);
    Window owner = 0;
    const bool transient = client && XGetTransientForHint(dpy, client, &owner) && owner != 0;
    return kTitleBar + (transient ? 0 : kMenuBar);
}

// Where a frame of w's size goes when centred on (cx, cy), moved onto the screen.
void wanted(const TopLevel& w, int cx, int cy, int sw, int sh, int* x, int* y) {
    *x = std::max(0, std::min(cx - w.width / 2, sw - w.width));
    *y = std::max(0, std::min(cy - w.height / 2, sh - w.height));
}

std::vector<std::string> faultsOf(Display* dpy, const std::string& title, const std::string* over, bool transient,
                                  int sw, int sh, int timeoutMs) {
    // Windows come and go while they are looked at; their errors are not ours.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    TopLevel w, p;
    bool shown = false, parentShown = false, aside = false;
    int x = 0, y = 0;
    const bool placed = qztest::eventually(
        [&] {
            shown = framed(dpy, title, &w);
            parentShown = !over || framed(dpy, *over, &p);
            if (!shown || !parentShown) return false;
            if (!over) {
                wanted(w, sw / 2, sh / 2, sw, sh, &x, &y);
                return std::abs(w.x - x) <= kSlackX && std::abs(w.y - y) <= kSlackY;
            }
            // Centred over it, moved in as far as the screen's edges need,
            // or so and kept below its title and menu bar (the station's
            // rule of places); where the screen's edge would push it up over
            // them, near it, covering no more of them than centred.
            int cx = 0, cy = 0;
            wanted(w, p.x + p.width / 2, p.y + p.height / 2, sw, sh, &cx, &cy);
            if (std::abs(w.x - cx) <= kSlackX && std::abs(w.y - cy) <= kSlackY) return true;
            const int head = headOf(dpy, *over);
            wanted(w, p.x + p.width / 2, std::max(p.y + p.height / 2, p.y + head + w.height / 2), sw, sh, &x, &y);
            const Box band{p.x, p.y, p.width, head};
            const Box centred = intersect({x, y, w.width, w.height}, band);
            aside = centred.width > 0 && centred.height > 0;
            if (aside) {
                const Box now = intersect({w.x, w.y, w.width, w.height}, band);
                const long covered = now.width > 0 && now.height > 0 ? long(now.width) * now.height : 0;
                const int apartX = std::max({0, p.x - (w.x + w.width), w.x - (p.x + p.width)});
                const int apartY = std::max({0, p.y - (w.y + w.height), w.y - (p.y + p.height)});
                return covered <= long(centred.width) * centred.height && apartX + apartY <= kNear;
            }
            return std::abs(w.x - x) <= kSlackX && std::abs(w.y - y) <= kSlackY;
        },
        timeoutMs);
    std::vector<std::string> faults;
    if (!shown) faults.push_back("\"" + title + "\" never shown");
    if (!parentShown) faults.push_back("\"" + *over + "\" never shown");
    if (shown && parentShown && !placed && aside)
        faults.push_back(show(w) + " is not near " + show(p) + " or covers more of its title and menu bar than centred");
    else if (shown && parentShown && !placed)
        faults.push_back(show(w) + " is not centred " + (over ? "over " + show(p) : std::string("on the screen")) +
                         " (wanted at +" + std::to_string(x) + "+" + std::to_string(y) + ")");
    if (shown && (w.x < 0 || w.y < 0 || w.x + w.width > sw || w.y + w.height > sh))
        faults.push_back(show(w) + " leaves the " + std::to_string(sw) + "x" + std::to_string(sh) + " screen");
    if (shown && parentShown && over && transient) {
        const Window client = clientTitled(dpy, DefaultRootWindow(dpy), title, 3);
        const Window owner = clientTitled(dpy, DefaultRootWindow(dpy), *over, 3);
        Window hint = 0;
        if (!client || !owner || !XGetTransientForHint(dpy, client, &hint) || hint != owner)
            faults.push_back("\"" + title + "\" is no transient of \"" + *over + "\"");
    }
    XSync(dpy, False);
    XSetErrorHandler(previous);
    return faults;
}

}  // namespace

std::string MapStandIn::env() const { return "EuiConnectionLoc=" + std::to_string(connection); }

void MapStandIn::close(Display* dpy) {
    if (map) XDestroyWindow(dpy, map);
    if (connection) XDestroyWindow(dpy, connection);
    map = connection = 0;
    XSync(dpy, False);
}

MapStandIn openMapStandIn(Display* dpy, int x, int y, int width, int height) {
    MapStandIn s;
    XClassHint cls{const_cast<char*>("qzw"), const_cast<char*>("QZw")};
    s.connection = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    XSetClassHint(dpy, s.connection, &cls);
    s.map = openStandIn(dpy, "Network Map", x, y, width, height);
    XSetClassHint(dpy, s.map, &cls);
    XSync(dpy, False);
    return s;
}

std::vector<std::string> placedOverFaults(Display* dpy, const std::string& title, const std::string& over,
                                          bool transient, int screenWidth, int screenHeight, int timeoutMs) {
    return faultsOf(dpy, title, &over, transient, screenWidth, screenHeight, timeoutMs);
}

std::vector<std::string> centredFaults(Display* dpy, const std::string& title, int screenWidth, int screenHeight,
                                       int timeoutMs) {
    return faultsOf(dpy, title, nullptr, false, screenWidth, screenHeight, timeoutMs);
}

std::vector<std::string> belowHeadFaults(Display* dpy, const std::string& title, const std::string& over,
                                         int sw, int sh, int headBottom, int timeoutMs) {
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    TopLevel w, p;
    bool shown = false, parentShown = false;
    int bottom = 0;
    std::vector<std::string> faults;
    const auto check = [&] {
        faults.clear();
        shown = framed(dpy, title, &w);
        parentShown = framed(dpy, over, &p);
        if (!shown) faults.push_back("\"" + title + "\" never shown");
        if (!parentShown) faults.push_back("\"" + over + "\" never shown");
        if (!shown || !parentShown) return;
        bottom = headBottom >= 0 ? headBottom : p.y + headOf(dpy, over);
        const Box head = intersect({w.x, w.y, w.width, w.height}, {p.x, p.y, p.width, bottom - p.y});
        if (head.width > 0 && head.height > 0)
            faults.push_back(show(w) + " covers the title or menu bar of " + show(p) + " (down to " +
                             std::to_string(bottom) + ")");
        const Box under = intersect({w.x, w.y, w.width, w.height}, {p.x, p.y, p.width, p.height});
        if (under.width <= 0 || under.height <= 0) faults.push_back(show(w) + " does not stand over " + show(p));
        if (w.x < 0 || w.y < 0 || w.x + w.width > sw || w.y + w.height > sh)
            faults.push_back(show(w) + " leaves the " + std::to_string(sw) + "x" + std::to_string(sh) + " screen");
    };
    qztest::eventually([&] { return check(), faults.empty(); }, timeoutMs);
    XSync(dpy, False);
    XSetErrorHandler(previous);
    return faults;
}

std::vector<std::string> dialogStepFaults(Display* dpy, const std::vector<DialogStep>& steps,
                                          const std::function<void(const std::string&)>& shot, int screenWidth,
                                          int screenHeight) {
    std::vector<std::string> faults;
    for (const DialogStep& step : steps) {
        if (!step.open()) {
            faults.push_back(step.what + ": could not be opened");
            break;
        }
        for (const std::string& f : placedOverFaults(dpy, step.title, step.over, true, screenWidth, screenHeight))
            faults.push_back(step.what + ": " + f);
        shot(step.what);
    }
    return faults;
}

}  // namespace qzgui
