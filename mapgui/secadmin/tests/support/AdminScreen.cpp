/*
 * Works the program's windows over the X connection of the given OperatorInput and finds them by
 * exact title. windowsTitled yields window ids, which tell apart two boxes of one title, while
 * titled and countShown compare title strings alone. Waiting is done by polling, and a window that
 * does not come is reported as a result, not as a test failure. To follow a chain of boxes with
 * one title, pass the id from pressOnTop to nextOf or showsWindow.
 */
#include "AdminScreen.h"

#include <X11/keysym.h>

#include <algorithm>

#include "qzguitest.h"
#include "qztest.h"

namespace zrsadmin_test {

namespace {

// Windows may go while they are looked at; their errors are not the test's.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// The focus may sit on a child of the box, so the walk climbs from the focus window through its
// parents until it meets the box. No focus (0) and PointerRoot name no real window and count as
// outside.
bool focusIn(Display* d, Window box) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    bool inside = false;
    for (Window w = focus; w != 0 && w != PointerRoot && !inside;) {
        inside = w == box;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &n)) break;
        if (children) XFree(children);
        // A parent that is the root ends the walk; a box directly below the root has already been
        // compared by then.
        w = parent == root ? 0 : parent;
    }
    XSetErrorHandler(previous);
    return inside;
}

}  // namespace

// Unmapped windows are left out, and so are those without a name. A window that goes between the
// listing and the queries makes its query fail and is skipped.
std::vector<Window> windowsTitled(Display* d, const std::string& title) {
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    std::vector<Window> out;
    for (Window w : qzwstation::topLevelWindows(d)) {
        XWindowAttributes attrs{};
        char* name = nullptr;
        const bool match = XGetWindowAttributes(d, w, &attrs) != 0 && attrs.map_state == IsViewable &&
                           XFetchName(d, w, &name) != 0 && name != nullptr && title == name;
        if (name) XFree(name);
        if (match) out.push_back(w);
    }
    // Errors arrive asynchronously, so they are drained while the ignoring handler is still set;
    // Xlib's default handler would end the test program.
    XSync(d, False);
    XSetErrorHandler(previous);
    return out;
}

// The result says only that the request was sent. The program may answer it with a dialog and stay
// open, so the caller has to check the outcome.
bool closeFromTheWindowManager(Display* d, const std::string& title) {
    const std::vector<Window> all = windowsTitled(d, title);
    if (all.empty()) return false;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = all.back();
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    const bool sent = XSendEvent(d, all.back(), False, NoEventMask, &ev) != 0;
    XSync(d, False);
    return sent;
}

Window pressOnTop(qzwstation::OperatorInput& op, const std::string& title, KeySym key) {
    Display* d = op.display();
    Window box = 0;
    if (!qztest::eventually([&] {
            const std::vector<Window> all = windowsTitled(d, title);
            box = all.empty() ? 0 : all.back();
            return box != 0;
        }, 20000))
        return 0;
    XWindowAttributes attrs{};
    XGetWindowAttributes(d, box, &attrs);
    int x = 0, y = 0;
    Window child = 0;
    // The point is half way across the box and 10 pixels below its top, turned into root
    // coordinates: a box 300 wide at (100, 200) gives (250, 210).
    XTranslateCoordinates(d, box, DefaultRootWindow(d), attrs.width / 2, 10, &x, &y, &child);
    XRaiseWindow(d, box);
    XSetInputFocus(d, box, RevertToPointerRoot, CurrentTime);
    op.moveTo({x, y});
    XSync(d, False);
    // The key goes once the box holds the keyboard.
    qztest::eventually([&] { return focusIn(d, box); }, 10000);
    op.key(key);
    return box;
}

// The wait looks for the window id, not the title, so a following box with the same title does not
// pass for the answered one.
bool answerTop(qzwstation::OperatorInput& op, const std::string& title, KeySym key) {
    Display* d = op.display();
    const Window box = pressOnTop(op, title, key);
    if (!box) return false;
    return qztest::eventually([&] {
        const std::vector<Window> all = windowsTitled(d, title);
        return std::find(all.begin(), all.end(), box) == all.end();
    }, 20000);
}

// If several other windows carry the title, the last in stacking order, the topmost, is taken. A
// window that was already open beside the box counts too.
Window nextOf(qzwstation::OperatorInput& op, const std::string& title, Window box) {
    Window next = 0;
    if (!qztest::eventually([&] {
            for (Window w : windowsTitled(op.display(), title))
                if (w != box) next = w;
            return next != 0;
        }, 20000))
        return 0;
    return op.managerCaughtUp() ? next : 0;
}

// Looks once without waiting, so the answer holds for this moment only.
bool showsWindow(qzwstation::OperatorInput& op, const std::string& title, Window box) {
    const std::vector<Window> all = windowsTitled(op.display(), title);
    return std::find(all.begin(), all.end(), box) != all.end();
}

namespace {

bool titled(qzwstation::OperatorInput& op, const std::string& title) {
    const std::vector<std::string> t = qzwstation::viewableTitles(DisplayString(op.display()));
    return std::find(t.begin(), t.end(), title) != t.end();
}

}  // namespace

bool shown(qzwstation::OperatorInput& op, const std::string& title) {
    return qztest::eventually([&] { return titled(op, title); }, 20000);
}

// True at once if the window has not appeared yet; wait with shown first when the closing itself
// is to be proved.
bool gone(qzwstation::OperatorInput& op, const std::string& title) {
    return qztest::eventually([&] { return !titled(op, title); }, 20000);
}

size_t countShown(qzwstation::OperatorInput& op, const std::string& title) {
    const std::vector<std::string> t = qzwstation::viewableTitles(DisplayString(op.display()));
    return static_cast<size_t>(std::count(t.begin(), t.end(), title));
}

// The marker keeps a widget that cannot be read apart from one that is merely empty, which gives
// an empty string.
std::string textOf(qzwstation::OperatorInput& op, const std::string& shell, const std::vector<std::string>& under,
                   const std::string& name) {
    qzwstation::FoundWidget w;
    std::string out;
    if (!op.find(shell, under, name, &w) || !op.readText(w, &out)) return "<none>";
    return out;
}

bool choose(qzwstation::OperatorInput& op, const std::string& shell, const std::string& pane,
            const std::string& entry, const std::string& item) {
    // A window of the program over the entry (a viewer over the main
    // window, which the window manager keeps above it as its dialog) is
    // dragged out of the way first, as the operator does.
    qzwstation::FoundWidget at;
    if (!op.find(shell, {}, entry, &at)) return false;
    const qzwstation::Point c = qzwstation::centreOf(at.widget);
    for (const qzwstation::RemoteShell& s : op.shells())
        if (s.title != shell && op.onTopAt(s, c) && !op.moveAside(s.title)) return false;
    op.clickWidget(at);
    // The pane is posted once its item stays in one place on screen.
    qzwstation::FoundWidget was, now;
    // Two successive looks must agree in x, y and width. A pane seen at x 40 and then at x 60 is
    // still moving; another look at x 60 settles it.
    const bool settled = qztest::eventually([&] {
        if (!op.find(shell, {pane}, item, &now, 200) || !now.widget.mapped || now.widget.width <= 0) return false;
        const bool same =
            was.widget.width == now.widget.width && was.widget.x == now.widget.x && was.widget.y == now.widget.y;
        // Reached only by a look that found the item mapped, so a failed look leaves the last good
        // place to compare with.
        was = now;
        return same;
    }, 20000);
    if (!settled) {
        // Escape takes down a pane that may still be posted, which would otherwise hold the
        // pointer and keyboard against the next action.
        op.key(XK_Escape);
        return false;
    }
    // Not through clickWidget, which would raise the window over its menu.
    op.choose(now.widget);
    // Says nothing of what the item opens; the caller waits for that, for example with shown.
    return true;
}

::testing::AssertionResult treeMatches(qzwstation::OperatorInput& op, const std::string& title,
                                       const std::string& golden) {
    std::vector<qzwstation::RemoteShell> all;
    qztest::eventually([&] {
        // Each attempt starts afresh, otherwise the windows of an earlier attempt would be listed
        // twice.
        all.clear();
        for (const qzwstation::RemoteShell& s : op.shells())
            if (s.title == title) all.push_back(s);
        return !all.empty();
    }, 20000);
    if (all.empty()) return ::testing::AssertionFailure() << "no window " << title;
    // All windows of the title go into one description, so a second window of that title changes
    // the text compared with the golden file.
    return qzgui::matchesGolden(std::string(ZRSADMIN_GOLDEN_DIR) + "/" + golden, qzwstation::describeShells(all, {}));
}

}  // namespace zrsadmin_test
