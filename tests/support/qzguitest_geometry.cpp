// Reading the framed top-level windows off the display and what is wrong
// with where they are.
#include "qzguitest_geometry.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <functional>

#include "qztest.h"

namespace qzgui {

namespace {

std::string show(const TopLevel& w) {
    return "\"" + w.title + "\" " + std::to_string(w.width) + "x" + std::to_string(w.height) + "+" +
           std::to_string(w.x) + "+" + std::to_string(w.y);
}

struct Corner {
    int x, y;
};

std::vector<Corner> corners(const TopLevel& w) {
    return {{w.x, w.y}, {w.x + w.width, w.y}, {w.x, w.y + w.height}, {w.x + w.width, w.y + w.height}};
}

// The client's title in or under a frame window (openbox puts the client a
// level or two down).
std::string titleUnder(Display* dpy, Window w, int depth) {
    char* name = nullptr;
    if (XFetchName(dpy, w, &name) && name) {
        std::string title = name;
        XFree(name);
        if (!title.empty()) return title;
    }
    if (depth == 0) return "";
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return "";
    std::string title;
    for (unsigned int i = 0; i < n && title.empty(); ++i) title = titleUnder(dpy, children[i], depth - 1);
    if (children) XFree(children);
    return title;
}

}  // namespace

std::vector<std::string> placementFaults(const std::vector<TopLevel>& windows, int screenWidth, int screenHeight) {
    std::vector<std::string> faults;
    for (const TopLevel& w : windows)
        if (w.x < 0 || w.y < 0 || w.x + w.width > screenWidth || w.y + w.height > screenHeight)
            faults.push_back(show(w) + " leaves the " + std::to_string(screenWidth) + "x" +
                             std::to_string(screenHeight) + " screen");
    for (size_t i = 0; i < windows.size(); ++i)
        for (size_t j = i + 1; j < windows.size(); ++j) {
            bool shared = false;
            for (const Corner& a : corners(windows[i]))
                for (const Corner& b : corners(windows[j]))
                    if (a.x == b.x && a.y == b.y) shared = true;
            if (shared) faults.push_back(show(windows[i]) + " and " + show(windows[j]) + " share a corner");
        }
    return faults;
}

std::vector<TopLevel> topLevelWindows(Display* dpy) {
    std::vector<TopLevel> out;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) return out;
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable || a.override_redirect)
            continue;
        const std::string title = titleUnder(dpy, children[i], 3);
        if (title.empty()) continue;
        // The frame's outer edge, its border included, is what the operator sees.
        out.push_back({title, a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width});
    }
    if (children) XFree(children);
    return out;
}

Window openStandIn(Display* dpy, const std::string& title, int x, int y, int width, int height) {
    Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), x, y, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, BlackPixel(dpy, DefaultScreen(dpy)),
                                   WhitePixel(dpy, DefaultScreen(dpy)));
    XStoreName(dpy, w, title.c_str());
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = width;
    hints.height = height;
    XSetWMNormalHints(dpy, w, &hints);
    XMapWindow(dpy, w);
    XFlush(dpy);
    return w;
}

std::vector<std::string> placementFaultsOnceShown(Display* dpy, const std::vector<std::string>& titles,
                                                  int screenWidth, int screenHeight, int timeoutMs) {
    std::vector<TopLevel> windows;
    auto missing = [&] {
        std::vector<std::string> out;
        for (const std::string& t : titles)
            if (std::none_of(windows.begin(), windows.end(), [&](const TopLevel& w) { return w.title == t; }))
                out.push_back("\"" + t + "\" never shown");
        return out;
    };
    // Windows come and go while they are looked at; their errors are not ours.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    qztest::eventually(
        [&] {
            windows = topLevelWindows(dpy);
            return missing().empty();
        },
        timeoutMs);
    XSync(dpy, False);
    XSetErrorHandler(previous);
    std::vector<std::string> faults = missing();
    for (const std::string& f : placementFaults(windows, screenWidth, screenHeight)) faults.push_back(f);
    return faults;
}

}  // namespace qzgui
