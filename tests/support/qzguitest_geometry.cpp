// Reading the framed top-level windows off the display and what is wrong
// with where they are.
#include "qzguitest_geometry.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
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

// The right and bottom corners lie one past the last pixel: 100x50+0+0 has (100,0), (0,50) and
// (100,50) besides its origin. A window placed flush against another therefore has the same
// numbers for the corners where they touch.
std::vector<Corner> corners(const TopLevel& w) {
    return {{w.x, w.y}, {w.x + w.width, w.y}, {w.x, w.y + w.height}, {w.x + w.width, w.y + w.height}};
}

// The client's title in or under a frame window (openbox puts the client a
// level or two down), and the client's window.
std::string titleUnder(Display* dpy, Window w, int depth, Window* client) {
    char* name = nullptr;
    // The name is Xlib's allocation and is freed once copied. An empty name does not end the
    // search; the children are tried as for a window without one.
    if (XFetchName(dpy, w, &name) && name) {
        std::string title = name;
        XFree(name);
        if (!title.empty()) {
            *client = w;
            return title;
        }
    }
    // The depth counts the levels still to be searched below w, so 0 looks at w alone.
    if (depth == 0) return "";
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return "";
    std::string title;
    // Depth first, ending at the first titled descendant; client is written only when a title is
    // found.
    for (unsigned int i = 0; i < n && title.empty(); ++i) title = titleUnder(dpy, children[i], depth - 1, client);
    if (children) XFree(children);
    return title;
}

std::string show(const Box& b) {
    return std::to_string(b.width) + "x" + std::to_string(b.height) + "+" + std::to_string(b.x) + "+" +
           std::to_string(b.y);
}

std::string show(const LabelBox& l) { return l.path + " \"" + l.text + "\" " + show(l.drawn); }

}  // namespace

// Edges are inclusive: on a 1024 wide screen a 400 wide window at x 624 ends at 1024 and passes,
// while at x 625 it is reported.
std::vector<std::string> placementFaults(const std::vector<TopLevel>& windows, int screenWidth, int screenHeight) {
    std::vector<std::string> faults;
    for (const TopLevel& w : windows)
        if (w.x < 0 || w.y < 0 || w.x + w.width > screenWidth || w.y + w.height > screenHeight)
            faults.push_back(show(w) + " leaves the " + std::to_string(screenWidth) + "x" +
                             std::to_string(screenHeight) + " screen");
    for (size_t i = 0; i < windows.size(); ++i)
        for (size_t j = i + 1; j < windows.size(); ++j) {
            // Each corner of one window is tried against all four of the other, and the flag keeps
            // a pair that coincides in several corners to one line.
            bool shared = false;
            for (const Corner& a : corners(windows[i]))
                for (const Corner& b : corners(windows[j]))
                    if (a.x == b.x && a.y == b.y) shared = true;
            if (shared) faults.push_back(show(windows[i]) + " and " + show(windows[j]) + " share a corner");
        }
    return faults;
}

std::vector<std::string> labelFaults(const std::vector<LabelBox>& labels) {
    std::vector<std::string> faults;
    for (const LabelBox& l : labels) {
        // A label is whole only if clipping leaves its box unchanged. Drawn 80x14+10+5 in a
        // visible 60x20+0+0 leaves 50x14+10+5, so it is reported as cut. A label entirely out of
        // view shrinks to an empty box and is reported too.
        const Box shown = intersect(l.drawn, l.visible);
        if (!(shown == l.drawn))
            faults.push_back("\"" + l.shell + "\" label " + show(l) + " is cut to " + show(shown));
    }
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j) {
            const LabelBox& a = labels[i];
            const LabelBox& b = labels[j];
            // Boxes are relative to their own shell, so those of differently titled shells cannot
            // be compared.
            if (a.shell != b.shell) continue;
            // Only the parts in view are compared: text hidden by an ancestor overlaps nothing,
            // and boxes that merely touch meet in zero width or height.
            const Box met = intersect(intersect(a.drawn, a.visible), intersect(b.drawn, b.visible));
            if (met.width > 0 && met.height > 0)
                faults.push_back("\"" + a.shell + "\" labels " + show(a) + " and " + show(b) + " overlap");
        }
    return faults;
}

std::vector<std::string> labelProbeEnv() {
    // The programs are built with AddressSanitizer, which wants its runtime
    // first among the libraries; the probe is loaded ahead of it.
    const char* asan = getenv("ASAN_OPTIONS");
    // Options already in the environment are kept in front, joined by a colon, so that setting the
    // variable for the program does not drop them.
    std::string options = asan && *asan ? std::string(asan) + ":" : std::string();
    return {"LD_PRELOAD=" QZGUI_LABEL_PROBE_PATH, "ASAN_OPTIONS=" + options + "verify_asan_link_order=0"};
}

// Asks by a client message and gets the answer as a property written on a window made for this one
// call. An answer that lists no labels still returns true with out empty; false means the wait ran
// out.
bool labelsOf(Display* dpy, Window shell, std::vector<LabelBox>* out, int timeoutMs) {
    out->clear();
    const Atom request = XInternAtom(dpy, kLabelProbeAtom, False);
    const Atom reply = XInternAtom(dpy, "QZGUI_LABEL_PROBE_REPLY", False);
    XSetWindowAttributes attrs{};
    attrs.event_mask = PropertyChangeMask;
    // This window is never mapped and serves only as the place for the reply. Property changes are
    // selected as it is created, so the reply cannot arrive unnoticed. An InputOnly window must
    // have zero border and depth.
    const Window own = XCreateWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                                     CopyFromParent, CWEventMask, &attrs);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = shell;
    ev.xclient.message_type = request;
    ev.xclient.format = 32;
    // The message carries the window and the property to answer on, so the program at the other
    // end needs no prior knowledge of this connection.
    ev.xclient.data.l[0] = static_cast<long>(own);
    ev.xclient.data.l[1] = static_cast<long>(reply);
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    XSendEvent(dpy, shell, False, NoEventMask, &ev);
    XFlush(dpy);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool answered = false;
    while (!answered) {
        // Takes only property events of the reply window off the queue; the caller's other events
        // stay there.
        if (XCheckTypedWindowEvent(dpy, own, PropertyNotify, &ev)) {
            // Deletions and changes to other properties do not count as the answer. The loop goes
            // on to the next queued event before it looks at the clock.
            answered = ev.xproperty.atom == reply && ev.xproperty.state == PropertyNewValue;
            continue;
        }
        const long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        // Sleeps until the connection has data, at most 100 ms at a time, and never beyond the
        // time left. With 250 ms left and a silent server it wakes after about 100, 200 and 250
        // ms.
        poll(&p, 1, static_cast<int>(std::min(left, 100L)));
        XEventsQueued(dpy, QueuedAfterReading);
    }
    if (answered) {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        // The length is in 32-bit units, so up to 64 MiB is read in one request. Passing True
        // deletes the property once it has been read to the end.
        if (XGetWindowProperty(dpy, own, reply, 0, 1 << 24, True, XA_STRING, &type, &format, &n, &after, &data) ==
                Success &&
            data != nullptr) {
            *out = decodeLabels(std::string(reinterpret_cast<char*>(data), n));
            XFree(data);
        }
    }
    XDestroyWindow(dpy, own);
    XFlush(dpy);
    return answered;
}

std::vector<TopLevel> topLevelWindows(Display* dpy) {
    std::vector<TopLevel> out;
    // Windows come and go while they are read; their errors are not ours.
    XSync(dpy, False);
    // The sync before this line lets errors from the caller's earlier requests reach the caller's
    // handler; from here on they are swallowed. The handler is process-wide, so each way out has
    // to put the previous one back.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) {
        XSetErrorHandler(previous);
        return out;
    }
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a;
        // A window that vanished since the tree was read fails here and is skipped, as are
        // unmapped ones and those that bypass the window manager, such as menus.
        if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable || a.override_redirect)
            continue;
        Window client = 0;
        // Looks at the frame and up to three levels below it, for the client's title and window.
        const std::string title = titleUnder(dpy, children[i], 3, &client);
        if (title.empty()) continue;
        // The frame's outer edge, its border included, is what the operator sees.
        out.push_back({title, a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width, client});
    }
    if (children) XFree(children);
    // Errors arrive asynchronously; without this round trip a late one would hit the restored
    // handler, and Xlib's default handler ends the process.
    XSync(dpy, False);
    XSetErrorHandler(previous);
    return out;
}

// Judges by position alone, without asking which window is stacked on top, so a frame can be tried
// where no window stands yet.
std::vector<std::string> titleBarsCoveredAt(Display* dpy, const std::string& title, const Box& frame) {
    const std::vector<TopLevel> all = topLevelWindows(dpy);
    std::vector<std::string> out;
    // Windows come and go while they are looked at; their errors are not ours.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    for (const TopLevel& t : all) {
        int cx = 0, cy = 0;
        Window child = 0;
        // Windows bearing the given title are left out, so the window is not held against itself.
        // The client's origin is translated to root coordinates because its own position is
        // relative to the frame.
        if (t.title == title || !XTranslateCoordinates(dpy, t.client, DefaultRootWindow(dpy), 0, 0, &cx, &cy, &child))
            continue;
        // The title bar runs from the frame's top to the client's top: a frame at y 100 with its
        // client at y 124 has a band 24 high. A window without decoration has a band of zero
        // height and cannot be covered.
        const Box met = intersect(frame, {t.x, t.y, t.width, cy - t.y});
        if (met.width > 0 && met.height > 0)
            out.push_back("\"" + title + "\" " + show(frame) + " covers the title bar of " + show(t));
    }
    XSync(dpy, False);
    XSetErrorHandler(previous);
    return out;
}

std::vector<std::string> titleBarsCoveredBy(Display* dpy, const std::string& title) {
    // When several windows have the title, the first one found supplies the frame.
    for (const TopLevel& t : topLevelWindows(dpy))
        if (t.title == title) return titleBarsCoveredAt(dpy, title, {t.x, t.y, t.width, t.height});
    return {"\"" + title + "\" not shown"};
}

Window openStandIn(Display* dpy, const std::string& title, int x, int y, int width, int height, bool takesFocus) {
    Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), x, y, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, BlackPixel(dpy, DefaultScreen(dpy)),
                                   WhitePixel(dpy, DefaultScreen(dpy)));
    XStoreName(dpy, w, title.c_str());
    XSizeHints hints{};
    // Marks position and size as chosen by the user, which window managers honour over their own
    // placement. The hints must be set before the window is mapped, since they are read at that
    // time.
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = width;
    hints.height = height;
    XSetWMNormalHints(dpy, w, &hints);
    if (!takesFocus) {
        XWMHints wm{};
        wm.flags = InputHint;
        wm.input = False;
        XSetWMHints(dpy, w, &wm);
    }
    XMapWindow(dpy, w);
    // Only sends the requests; the window may not be framed or visible yet on return, so callers
    // have to wait for it.
    XFlush(dpy);
    return w;
}

std::vector<std::string> placementFaultsOnceShown(Display* dpy, const std::vector<std::string>& titles,
                                                  int screenWidth, int screenHeight, int timeoutMs) {
    std::vector<TopLevel> windows;
    // Captures the window list by reference, so each call judges the latest reading. Titles must
    // match exactly.
    auto missing = [&] {
        std::vector<std::string> out;
        for (const std::string& t : titles)
            if (std::none_of(windows.begin(), windows.end(), [&](const TopLevel& w) { return w.title == t; }))
                out.push_back("\"" + t + "\" never shown");
        return out;
    };
    // Windows come and go while they are looked at; their errors are not ours.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // The outcome of the wait is not used: after a timeout the last reading is still judged, and
    // missing() names the titles absent from it.
    qztest::eventually(
        [&] {
            windows = topLevelWindows(dpy);
            return missing().empty();
        },
        timeoutMs);
    XSync(dpy, False);
    XSetErrorHandler(previous);
    // Absent titles come first, then the placement faults of all windows found, including those
    // not named in titles.
    std::vector<std::string> faults = missing();
    for (const std::string& f : placementFaults(windows, screenWidth, screenHeight)) faults.push_back(f);
    return faults;
}

std::vector<std::string> geometryFaultsOnceShown(Display* dpy, const std::vector<std::string>& titles,
                                                 int screenWidth, int screenHeight, int timeoutMs) {
    std::vector<std::string> faults = placementFaultsOnceShown(dpy, titles, screenWidth, screenHeight, timeoutMs);
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    std::vector<LabelBox> labels;
    // The windows are read again here, so labels are asked of what is on screen now, which may
    // differ from the list judged above.
    for (const TopLevel& w : topLevelWindows(dpy)) {
        // A window without a class is no toolkit program's shell (a
        // stand-in): it holds no labels.
        XClassHint hint{};
        if (!XGetClassHint(dpy, w.client, &hint)) continue;
        XFree(hint.res_name);
        XFree(hint.res_class);
        std::vector<LabelBox> some;
        // Each window gets labelsOf's own default wait, in addition to timeoutMs. Without an
        // answer, some stays empty and adds nothing below.
        if (!labelsOf(dpy, w.client, &some))
            faults.push_back(show(w) + ": its labels could not be read (no label probe in its program)");
        labels.insert(labels.end(), some.begin(), some.end());
    }
    XSync(dpy, False);
    XSetErrorHandler(previous);
    for (const std::string& f : labelFaults(labels)) faults.push_back(f);
    return faults;
}

}  // namespace qzgui
