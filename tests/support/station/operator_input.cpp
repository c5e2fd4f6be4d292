#include "station/operator_input.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xmu/WinUtil.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "qztest.h"

namespace qzwstation {

namespace {

// Where no window of the program ever is (the screen is 1280x1024).
constexpr Point kRest = {1270, 1018};

// The toolkit's double-click interval: Xt's default, which no resource of
// the station's programs changes.
constexpr unsigned long kMultiClickMs = 200;

std::string fromLabel(const std::string& label) {
    std::string name = "menuBar_";
    bool underscore = false;
    for (unsigned char c : label) {
        if (std::isalnum(c)) {
            name += static_cast<char>(c);
            underscore = false;
        } else if (!underscore) {
            name += '_';
            underscore = true;
        }
    }
    return name;
}

// A window may go between listing and reading it: it is only skipped.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

bool endsWith(const std::string& s, const std::string& end) {
    return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

Point centreOf(const RemoteWidget& w) { return {w.x + w.width / 2, w.y + w.height / 2}; }

bool isButtonClass(const std::string& c) {
    return c == "XmPushButton" || c == "XmPushButtonGadget" || c == "XmCascadeButton" ||
           c == "XmCascadeButtonGadget" || c == "XmToggleButton" || c == "XmToggleButtonGadget";
}

std::vector<Point> colourPatches(Display* dpy, const RemoteWidget& drawing, const std::string& colour, int minPixels) {
    std::vector<Point> out;
    XColor exact{}, shown{};
    if (XAllocNamedColor(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), colour.c_str(), &shown, &exact) == 0)
        return out;
    XImage* image = XGetImage(dpy, drawing.window, 0, 0, static_cast<unsigned>(drawing.width),
                              static_cast<unsigned>(drawing.height), AllPlanes, ZPixmap);
    if (image == nullptr) return out;
    const int w = drawing.width, h = drawing.height;
    std::vector<char> seen(static_cast<size_t>(w * h), 0);
    struct Patch {
        int left, right, top, bottom;
    };
    std::vector<Patch> found;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (seen[static_cast<size_t>(y * w + x)] || XGetPixel(image, x, y) != shown.pixel) continue;
            Patch p{x, x, y, y};
            int pixels = 0;
            std::vector<Point> todo{{x, y}};
            seen[static_cast<size_t>(y * w + x)] = 1;
            while (!todo.empty()) {
                const Point at = todo.back();
                todo.pop_back();
                ++pixels;
                p.left = std::min(p.left, at.x), p.right = std::max(p.right, at.x);
                p.top = std::min(p.top, at.y), p.bottom = std::max(p.bottom, at.y);
                const Point next[] = {{at.x + 1, at.y}, {at.x - 1, at.y}, {at.x, at.y + 1}, {at.x, at.y - 1}};
                for (const Point& n : next) {
                    if (n.x < 0 || n.y < 0 || n.x >= w || n.y >= h) continue;
                    char& mark = seen[static_cast<size_t>(n.y * w + n.x)];
                    if (mark || XGetPixel(image, n.x, n.y) != shown.pixel) continue;
                    mark = 1;
                    todo.push_back(n);
                }
            }
            if (pixels >= minPixels) found.push_back(p);
        }
    XDestroyImage(image);
    for (const Patch& p : found) {
        const bool inner = std::any_of(found.begin(), found.end(), [&](const Patch& o) {
            return &o != &p && o.left <= p.left && p.right <= o.right && o.top <= p.top && p.bottom <= o.bottom;
        });
        if (!inner) out.push_back({drawing.x + (p.left + p.right) / 2, drawing.y + (p.top + p.bottom) / 2});
    }
    // Rows: centres a few pixels apart in height are one row.
    std::sort(out.begin(), out.end(), [](const Point& l, const Point& r) { return l.y < r.y; });
    for (size_t row = 0; row < out.size();) {
        size_t end = row + 1;
        while (end < out.size() && out[end].y - out[row].y <= 10) ++end;
        std::sort(out.begin() + static_cast<long>(row), out.begin() + static_cast<long>(end),
                  [](const Point& l, const Point& r) { return l.x < r.x; });
        row = end;
    }
    return out;
}

std::string menuEntryName(const std::string& label) { return fromLabel(label) + "_b"; }
std::string menuItemName(const std::string& label) { return fromLabel(label) + "_i"; }

OperatorInput::OperatorInput(const std::string& display) : probe_(display) {
    dpy_ = XOpenDisplay(display.c_str());
    if (dpy_ == nullptr) return;
    own_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), -10, -10, 1, 1, 0, 0, 0);
    // The server's clock and the window manager's answers come as changes
    // of its properties.
    XSelectInput(dpy_, own_, PropertyChangeMask);
}

OperatorInput::~OperatorInput() {
    if (dpy_ == nullptr) return;
    XDestroyWindow(dpy_, own_);
    XCloseDisplay(dpy_);
}

namespace {

// The windows of those titles below w (w left out), in the server's order.
void heldUnder(Display* dpy, Window w, const std::vector<std::string>& titles, std::vector<RemoteShell>* out) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &count) == 0) return;
    for (unsigned i = 0; i < count; ++i) {
        char* name = nullptr;
        std::string title;
        if (XFetchName(dpy, children[i], &name) != 0 && name != nullptr) title = name;
        if (name != nullptr) XFree(name);
        if (std::find(titles.begin(), titles.end(), title) != titles.end()) {
            RemoteShell s;
            s.window = children[i];
            s.title = title;
            out->push_back(s);
            continue;
        }
        heldUnder(dpy, children[i], titles, out);
    }
    if (children != nullptr) XFree(children);
}

}  // namespace

std::vector<RemoteShell> OperatorInput::shells() {
    std::vector<RemoteShell> all = probe_.viewableShells();
    if (!held_.empty()) {
        XErrorHandler previous = XSetErrorHandler(ignoreXError);
        std::vector<RemoteShell> held;
        for (Window top : topLevelWindows(dpy_)) {
            XWindowAttributes attrs{};
            if (XGetWindowAttributes(dpy_, top, &attrs) == 0 || attrs.map_state != IsViewable) continue;
            heldUnder(dpy_, top, held_, &held);
        }
        XSync(dpy_, False);
        XSetErrorHandler(previous);
        for (RemoteShell& s : held) {
            XWindowAttributes attrs{};
            if (XGetWindowAttributes(dpy_, s.window, &attrs) == 0 || attrs.map_state != IsViewable) continue;
            if (probe_.readTree(s.window, &s.widgets, 5000)) all.push_back(s);
        }
    }
    all.erase(std::remove_if(all.begin(), all.end(),
                             [&](const RemoteShell& s) {
                                 return std::find(ignored_.begin(), ignored_.end(), s.title) != ignored_.end();
                             }),
              all.end());
    return all;
}

namespace {

// Every shell's tree is the whole program's: a widget belongs to the shell
// when it lies below the shell's own widget (the one with its window).
bool inShell(const RemoteShell& shell, const RemoteWidget& w) {
    for (const RemoteWidget& top : shell.widgets)
        if (top.window == shell.window)
            return w.path.size() >= top.path.size() && std::equal(top.path.begin(), top.path.end(), w.path.begin());
    return true;
}

}  // namespace

bool OperatorInput::find(const std::string& shellTitle, const std::vector<std::string>& ancestors,
                         const std::string& name, FoundWidget* out, int timeoutMs) {
    return qztest::eventually(
        [&] {
            for (const RemoteShell& s : shells()) {
                if (!shellTitle.empty() && s.title != shellTitle) continue;
                for (const RemoteWidget& w : s.widgets) {
                    if (w.name != name || !onScreen(w) || w.width <= 0 || !inShell(s, w) ||
                        !descendsFrom(s, w, ancestors))
                        continue;
                    out->shell = s;
                    out->widget = w;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
}

std::vector<FoundWidget> OperatorInput::findAll(const std::string& shellTitle,
                                                const std::vector<std::string>& ancestors, const std::string& name,
                                                int timeoutMs) {
    std::vector<FoundWidget> out;
    qztest::eventually(
        [&] {
            for (const RemoteShell& s : shells()) {
                if (!shellTitle.empty() && s.title != shellTitle) continue;
                for (const RemoteWidget& w : s.widgets)
                    if (w.name == name && onScreen(w) && w.width > 0 && inShell(s, w) && descendsFrom(s, w, ancestors))
                        out.push_back({s, w});
                if (!out.empty()) return true;
            }
            return false;
        },
        timeoutMs);
    return out;
}

void OperatorInput::moveTo(Point at) {
    XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), at.x, at.y, 0);
    XFlush(dpy_);
}

namespace {

void hold(Display* dpy, const std::vector<unsigned long>& modifiers, bool down) {
    for (unsigned long m : modifiers)
        XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, static_cast<KeySym>(m)), down ? True : False, 0);
}

bool managed(Display* dpy) {
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type, &format,
                                          &n, &after, &data) == Success &&
                       n == 1;
    if (data != nullptr) XFree(data);
    return found;
}

// The window among the root's children that holds w (w itself when it is one).
Window topOf(Display* dpy, Window w) {
    const Window root = DefaultRootWindow(dpy);
    while (w != None && w != PointerRoot && w != root) {
        Window r = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(dpy, w, &r, &parent, &children, &n) == 0) return None;
        if (children != nullptr) XFree(children);
        if (parent == root) return w;
        w = parent;
    }
    return None;
}

// A window manager gives the keyboard focus to the window clicked, but only
// once it has handled the press: keys typed at once would reach the window
// that had it before, where a person's hand is slower than the manager. The
// click is over once the focus is inside the framed window under the pointer
// (not at all for a menu, which takes no focus; a window that never takes it
// is waited for a moment only).
void waitFocusFollows(Display* dpy, Point at) {
    if (!managed(dpy)) return;
    const Window root = DefaultRootWindow(dpy);
    int x = 0, y = 0;
    Window under = None;
    if (!XTranslateCoordinates(dpy, root, root, at.x, at.y, &x, &y, &under) || under == None) return;
    XWindowAttributes a;
    if (XGetWindowAttributes(dpy, under, &a) == 0 || a.override_redirect || a.map_state != IsViewable) return;
    qztest::eventually(
        [&] {
            // The click may have closed it (its OK pressed).
            if (XGetWindowAttributes(dpy, under, &a) == 0 || a.map_state != IsViewable) return true;
            Window focus = None;
            int revert = 0;
            XGetInputFocus(dpy, &focus, &revert);
            return topOf(dpy, focus) == under;
        },
        2000);
}

// Brings the shell's window to the top as the operator does, so that a
// click at `at` reaches it. Without a window manager the server raises it;
// under one the raise is the program's request, which the manager may
// refuse (a window below its own transient); then the manager is asked to
// restack it, as a pager does (neither moved nor focused), until its frame
// is the window on top at that point.
void raiseShell(Display* dpy, Window shell, Point at) {
    XRaiseWindow(dpy, shell);
    XSync(dpy, False);
    if (!managed(dpy)) return;
    const Window root = DefaultRootWindow(dpy);
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    const Window frame = topOf(dpy, shell);
    const auto onTop = [&] {
        int x = 0, y = 0;
        Window under = None;
        return XTranslateCoordinates(dpy, root, root, at.x, at.y, &x, &y, &under) && under == frame;
    };
    if (frame != None && !onTop()) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = shell;
        e.xclient.message_type = XInternAtom(dpy, "_NET_RESTACK_WINDOW", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = 2;   // asked for by the user's tool
        e.xclient.data.l[1] = None;
        e.xclient.data.l[2] = Above;
        XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XSync(dpy, False);
        qztest::eventually(onTop, 5000);
    }
    XSync(dpy, False);
    XSetErrorHandler(previous);
}

}  // namespace

// A window manager takes a click on a client's window through its own grab
// first (to focus and raise it) and passes it on afterwards; until then the
// server holds the click, but not what comes after it: a move of the
// pointer made meanwhile reaches the program before the button's release,
// which then lands outside the button and is no press of it (and keys
// typed meanwhile go to the window that had the focus). The click is
// passed on once the server has let go of its buttons.
void waitClickPassedOn(Display* dpy) {
    if (!managed(dpy)) return;
    const unsigned held = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
    qztest::eventually(
        [&] {
            Window root = None, child = None;
            int rx = 0, ry = 0, x = 0, y = 0;
            unsigned mask = 0;
            XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rx, &ry, &x, &y, &mask);
            return (mask & held) == 0;
        },
        20000);
}

void OperatorInput::click(Point at, unsigned button, int times, const std::vector<unsigned long>& modifiers) {
    XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), at.x, at.y, 0);
    hold(dpy_, modifiers, true);
    for (int i = 0; i < times; ++i) {
        XTestFakeButtonEvent(dpy_, button, True, 0);
        XTestFakeButtonEvent(dpy_, button, False, 0);
    }
    hold(dpy_, modifiers, false);
    XSync(dpy_, False);
    lastClick_ = serverTime();
    waitClickPassedOn(dpy_);
    // A window may go with the click itself (its OK pressed).
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    waitFocusFollows(dpy_, at);
    XSync(dpy_, False);
    XSetErrorHandler(previous);
}

void OperatorInput::drag(Point from, Point to, unsigned button, const std::vector<unsigned long>& modifiers,
                         int steps) {
    // The hand comes to rest on the origin before it presses, as a person's
    // does: a press that follows the pointer's arrival at once can reach a
    // loaded program before it has taken in where the pointer is (a
    // palette's type grid just rebuilt for a class), and then starts no drag.
    // Each move of the hand up to the press waits until the program under
    // the origin has taken it in.
    const Window root = DefaultRootWindow(dpy_);
    int x = 0, y = 0;
    Window under = None;
    XTranslateCoordinates(dpy_, root, root, from.x, from.y, &x, &y, &under);
    const auto taken = [&] {
        XSync(dpy_, False);
        if (!programCaughtUp(under, 10000))
            std::fprintf(stderr, "the program under %d,%d does not answer before it is dragged from\n", from.x,
                         from.y);
    };
    XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), from.x - 5, from.y - 5, 0);
    taken();
    XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), from.x, from.y, 0);
    taken();
    hold(dpy_, modifiers, true);
    taken();
    // The press is no second click of one just before (in a text a double
    // click selects a word, in a list it is the default action).
    pastDoubleClick();
    XTestFakeButtonEvent(dpy_, button, True, 0);
    XSync(dpy_, False);
    // From the press on, a program's drag and drop may hold the server and
    // the pointer: nothing is asked of it then (a read of its windows was
    // seen to hang), and the hand keeps a person's pace instead, which the
    // drag's start and its following of the pointer need.
    usleep(300000);
    // A hand moves in steps: the program follows the pointer with its
    // motion events, and a jump straight to the end would be no drag.
    for (int i = 1; i <= steps; ++i) {
        usleep(30000);
        XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), from.x + (to.x - from.x) * i / steps,
                             from.y + (to.y - from.y) * i / steps, 0);
        XSync(dpy_, False);
    }
    usleep(100000);
    XTestFakeButtonEvent(dpy_, button, False, 0);
    hold(dpy_, modifiers, false);
    XSync(dpy_, False);
}

namespace {

Bool propertyChanged(Display*, XEvent* e, XPointer arg) {
    const auto* want = reinterpret_cast<const std::pair<Window, Atom>*>(arg);
    const bool changed =
        e->type == PropertyNotify && e->xproperty.window == want->first && e->xproperty.atom == want->second;
    return changed ? True : False;
}

}  // namespace

bool OperatorInput::programCaughtUp(Window window, int timeoutMs) {
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    const Window top = topOf(dpy_, window);
    const Window client = top == None ? None : XmuClientWindow(dpy_, top);
    XSync(dpy_, False);
    XSetErrorHandler(previous);
    std::vector<RemoteWidget> tree;
    return client != None && probe_.readTree(client, &tree, timeoutMs);
}

bool OperatorInput::caughtUp(Window window, int timeoutMs) {
    XSync(dpy_, False);
    bool answered = true;
    if (window != 0)
        answered = programCaughtUp(window, timeoutMs);
    else
        probe_.viewableShells(std::min(timeoutMs, 5000));
    return managerCaughtUp(timeoutMs) && answered;
}

bool OperatorInput::managerCaughtUp(int timeoutMs) {
    if (!managed(dpy_)) return true;
    // Asked for the frame a window of ours would get, the manager sets the
    // window's _NET_FRAME_EXTENTS, after what it was asked before.
    std::pair<Window, Atom> want{own_, XInternAtom(dpy_, "_NET_FRAME_EXTENTS", False)};
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = own_;
    e.xclient.message_type = XInternAtom(dpy_, "_NET_REQUEST_FRAME_EXTENTS", False);
    e.xclient.format = 32;
    XSendEvent(dpy_, DefaultRootWindow(dpy_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(dpy_);
    XEvent got{};
    return qztest::eventually(
        [&] { return XCheckIfEvent(dpy_, &got, propertyChanged, reinterpret_cast<XPointer>(&want)) == True; },
        timeoutMs);
}

unsigned long OperatorInput::serverTime() {
    // A change of a property of ours comes back stamped with the server's time.
    std::pair<Window, Atom> want{own_, XInternAtom(dpy_, "QZW_OPERATOR_CLOCK", False)};
    XChangeProperty(dpy_, own_, want.second, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XFlush(dpy_);
    XEvent got{};
    if (!qztest::eventually(
            [&] { return XCheckIfEvent(dpy_, &got, propertyChanged, reinterpret_cast<XPointer>(&want)) == True; },
            20000))
        return 0;
    return got.xproperty.time;
}

bool OperatorInput::clickSettled(Window window) {
    if (!caughtUp(window)) return false;
    lastClick_ = serverTime();
    pastDoubleClick();
    return caughtUp(window);
}

void OperatorInput::pastDoubleClick() {
    // The toolkit tells a double click by the time between the clicks'
    // events, which the server stamps: once its clock has passed the
    // interval, the next click's stamp is past it too, however late it is
    // handled.
    qztest::eventually([&] { return serverTime() > lastClick_ + kMultiClickMs; }, 20000);
}

void OperatorInput::rest() { moveTo(kRest); }

void OperatorInput::key(unsigned long keysym, const std::vector<unsigned long>& modifiers) {
    const KeyCode code = XKeysymToKeycode(dpy_, static_cast<KeySym>(keysym));
    if (code == 0) return;
    std::vector<unsigned long> held = modifiers;
    // The keysym on the key's second level needs the shift key.
    if (XkbKeycodeToKeysym(dpy_, code, 0, 0) != keysym && XkbKeycodeToKeysym(dpy_, code, 0, 1) == keysym)
        held.push_back(XK_Shift_L);
    hold(dpy_, held, true);
    XTestFakeKeyEvent(dpy_, code, True, 0);
    XTestFakeKeyEvent(dpy_, code, False, 0);
    std::reverse(held.begin(), held.end());
    hold(dpy_, held, false);
    XFlush(dpy_);
}

bool OperatorInput::type(const std::string& text) {
    for (unsigned char c : text) {
        // Latin-1 keysyms are the characters' codes.
        const unsigned long sym = c == '\n' ? XK_Return : c;
        if (c != '\n' && (c < 0x20 || c > 0x7e)) return false;
        if (XKeysymToKeycode(dpy_, static_cast<KeySym>(sym)) == 0) return false;
        key(sym);
        XSync(dpy_, False);
    }
    return true;
}

bool OperatorInput::clickWidget(const std::string& shellTitle, const std::vector<std::string>& ancestors,
                                const std::string& name, int timeoutMs) {
    FoundWidget w;
    if (!find(shellTitle, ancestors, name, &w, timeoutMs)) return false;
    clickWidget(w);
    return true;
}

void OperatorInput::clickWidget(const FoundWidget& w, unsigned button) {
    raiseShell(dpy_, w.shell.window, centreOf(w.widget));
    click(centreOf(w.widget), button);
}

bool OperatorInput::typeInto(const std::string& shellTitle, const std::vector<std::string>& ancestors,
                             const std::string& name, const std::string& text, int timeoutMs) {
    FoundWidget w;
    if (!find(shellTitle, ancestors, name, &w, timeoutMs)) return false;
    return typeInto(w, text);
}

bool OperatorInput::reveal(const std::string& shellTitle, const std::string& name, FoundWidget* out) {
    return revealNth(shellTitle, name, -1, out);
}

bool OperatorInput::revealNth(const std::string& shellTitle, const std::string& name, int nth, FoundWidget* out) {
    const int width = DisplayWidth(dpy_, DefaultScreen(dpy_)), height = DisplayHeight(dpy_, DefaultScreen(dpy_));
    // The window shows it first, in sight or not.
    FoundWidget shown;
    if (!find(shellTitle, {}, name, &shown, 20000)) return false;
    std::string last;
    for (int page = 0; page < 30; ++page) {
        const std::vector<RemoteShell> all = shells();
        const RemoteShell* shell = nullptr;
        const RemoteWidget* field = nullptr;
        for (const RemoteShell& s : all) {
            if (s.title != shellTitle) continue;
            int seen = 0;
            for (const RemoteWidget& w : s.widgets) {
                if (w.name != name || !w.mapped) continue;
                // The nth of that name, in the window's order; or, with no
                // index, one in the window, seen whole where one is.
                if (nth >= 0) {
                    if (seen++ != nth) continue;
                } else if (!inWindow(s, w) || (field != nullptr && !seenWhole(s, w, width, height))) {
                    continue;
                }
                shell = &s;
                field = &w;
            }
        }
        if (field == nullptr) return false;
        if (seenWhole(*shell, *field, width, height)) {
            *out = FoundWidget{*shell, *field};
            return true;
        }
        const RemoteWidget* bar = scrollBarOver(*shell, *field);
        const std::string now = bar != nullptr ? describeShells({*shell}, {}) : "";
        if (bar == nullptr || now == last) return false;
        last = now;
        // A page towards it: the trough just inside the bar's arrow at that end.
        const bool down = field->y > bar->y;
        click({bar->x + bar->width / 2, down ? bar->y + bar->height - bar->width - 3 : bar->y + bar->width + 3});
        if (!caughtUp(shell->window)) return false;
    }
    return false;
}

bool OperatorInput::typeInto(const FoundWidget& w, const std::string& text) {
    raiseShell(dpy_, w.shell.window, centreOf(w.widget));
    click(centreOf(w.widget));
    // The text takes the keys once the program has taken the click.
    caughtUp(w.shell.window);
    // Ctrl+/ selects all of a Motif text; what is typed then replaces it.
    key(XK_slash, {XK_Control_L});
    XSync(dpy_, False);
    if (text.empty()) {
        key(XK_BackSpace);
        return true;
    }
    return type(text);
}

bool OperatorInput::readText(const FoundWidget& w, std::string* out, int timeoutMs) {
    // The selection is ours first: when the text selects nothing it stays so.
    XSetSelectionOwner(dpy_, XA_PRIMARY, own_, CurrentTime);
    XSync(dpy_, False);
    raiseShell(dpy_, w.shell.window, {w.widget.x + 4, w.widget.y + 4});
    // A sweep of button 1 from the first character to past the last selects
    // what the text shows, also in one that takes no keyboard focus.
    // A press on text already selected would start a drag of it: a plain
    // click first ends any selection.
    const RemoteWidget& t = w.widget;
    click({t.x + 4, t.y + 4});
    caughtUp(w.shell.window);
    drag({t.x + 4, t.y + 4}, {t.x + t.width - 4, t.y + t.height - 4}, 1, {}, 6);
    // A text that selects what the sweep covered owns the selection by the
    // time the program has taken the release.
    if (!programCaughtUp(w.shell.window, timeoutMs)) return false;
    const Window owner = XGetSelectionOwner(dpy_, XA_PRIMARY);
    if (owner == own_ || owner == None) {
        out->clear();
        return true;
    }
    const Atom landing = XInternAtom(dpy_, "QZW_OPERATOR_TEXT", False);
    XDeleteProperty(dpy_, own_, landing);
    XConvertSelection(dpy_, XA_PRIMARY, XA_STRING, landing, own_, CurrentTime);
    XFlush(dpy_);
    XEvent ev{};
    const bool answered = qztest::eventually(
        [&] {
            while (XPending(dpy_) > 0) {
                XNextEvent(dpy_, &ev);
                if (ev.type == SelectionNotify && ev.xselection.requestor == own_) return true;
            }
            return false;
        },
        timeoutMs);
    if (!answered || ev.xselection.property == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_, own_, landing, 0, 1 << 20, True, AnyPropertyType, &type, &format, &n, &after,
                           &data) != Success)
        return false;
    out->assign(data != nullptr ? reinterpret_cast<const char*>(data) : "", data != nullptr ? n : 0);
    if (data != nullptr) XFree(data);
    return true;
}

bool OperatorInput::mainWindow(const std::string& title, RemoteShell* out) {
    for (const RemoteShell& s : shells())
        if (s.title == title && findWidget(s, {}, "mainWindowPaned") != nullptr) {
            *out = s;
            return true;
        }
    return false;
}

std::vector<RemoteWidget> OperatorInput::menuBarEntries(const RemoteShell& main) {
    std::vector<RemoteWidget> out;
    const RemoteWidget* bar = findWidget(main, {}, "menuBar");
    if (bar == nullptr) return out;
    for (const RemoteWidget* w : childrenOf(main, *bar))
        if (onScreen(*w) && (w->widgetClass == "XmCascadeButton" || w->widgetClass == "XmCascadeButtonGadget"))
            out.push_back(*w);
    return out;
}

std::vector<std::vector<RemoteWidget>> OperatorInput::postedPanes(const RemoteShell& main) {
    std::vector<std::vector<RemoteWidget>> out;
    for (const RemoteWidget& shell : main.widgets) {
        if (shell.widgetClass != "XmMenuShell" || !onScreen(shell) || !shell.mapped) continue;
        for (const RemoteWidget* pane : childrenOf(main, shell)) {
            if (!onScreen(*pane)) continue;
            std::vector<RemoteWidget> buttons;
            for (const RemoteWidget* b : childrenOf(main, *pane))
                if (onScreen(*b) && isButtonClass(b->widgetClass) && b->width > 0) buttons.push_back(*b);
            std::sort(buttons.begin(), buttons.end(),
                      [](const RemoteWidget& a, const RemoteWidget& b) { return a.y < b.y; });
            if (!buttons.empty()) out.push_back(buttons);
        }
    }
    return out;
}

std::vector<RemoteWidget> OperatorInput::openMenu(const std::string& title, size_t entry) {
    RemoteShell main;
    std::vector<RemoteWidget> entries;
    if (!qztest::eventually([&] { return mainWindow(title, &main) && (entries = menuBarEntries(main)).size() > entry; },
                            30000))
        return {};
    return post(main, entries[entry]);
}

std::vector<RemoteWidget> OperatorInput::openMenu(const std::string& title, const std::string& button) {
    RemoteShell main;
    std::vector<RemoteWidget> entries;
    const auto named = [&](const RemoteWidget& w) { return w.name == button; };
    if (!qztest::eventually(
            [&] {
                if (!mainWindow(title, &main)) return false;
                entries = menuBarEntries(main);
                return std::any_of(entries.begin(), entries.end(), named);
            },
            30000))
        return {};
    return post(main, *std::find_if(entries.begin(), entries.end(), named));
}

std::vector<RemoteWidget> OperatorInput::post(const RemoteShell& main, const RemoteWidget& entry) {
    const std::string title = main.title;
    raiseShell(dpy_, main.window, centreOf(entry));
    click(centreOf(entry));
    return settledPane(title, [](const std::vector<RemoteWidget>&) { return true; });
}

std::vector<RemoteWidget> OperatorInput::settledPane(
    const std::string& title, const std::function<bool(const std::vector<RemoteWidget>&)>& wanted) {
    std::vector<RemoteWidget> pane, before;
    const bool settled = qztest::eventually(
        [&] {
            RemoteShell main;
            if (!mainWindow(title, &main)) return false;
            pane.clear();
            for (const std::vector<RemoteWidget>& p : postedPanes(main))
                if (wanted(p)) pane = p;
            const bool same = !pane.empty() && before.size() == pane.size() &&
                              std::equal(pane.begin(), pane.end(), before.begin(),
                                         [](const RemoteWidget& a, const RemoteWidget& b) {
                                             return a.x == b.x && a.y == b.y && a.width == b.width;
                                         });
            before = pane;
            return same;
        },
        20000);
    return settled ? pane : std::vector<RemoteWidget>{};
}

bool OperatorInput::chooseMenu(const std::string& title, const std::vector<std::string>& path) {
    if (path.size() < 2) return false;
    std::vector<RemoteWidget> pane = openMenu(title, path[0]);
    for (size_t i = 1; i < path.size(); ++i) {
        const auto named = [&](const RemoteWidget& w) { return w.name == path[i]; };
        const auto at = std::find_if(pane.begin(), pane.end(), named);
        if (at == pane.end()) {
            closeMenus();
            return false;
        }
        const RemoteWidget chosen = *at;
        if (i + 1 == path.size()) {
            choose(chosen);
            return true;
        }
        // A cascade: the next pane is the one that holds the next name.
        click(centreOf(chosen));
        const std::string next = path[i + 1];
        pane = settledPane(title, [&](const std::vector<RemoteWidget>& p) {
            return std::any_of(p.begin(), p.end(), [&](const RemoteWidget& w) { return w.name == next; });
        });
    }
    return false;
}

bool OperatorInput::chooseObjectMenu(const std::string& title, Point symbol, const std::string& item) {
    RemoteShell main;
    if (!mainWindow(title, &main)) return false;
    raiseShell(dpy_, main.window, symbol);
    click(symbol, 3);
    const auto holds = [&](const std::vector<RemoteWidget>& pane) {
        return std::any_of(pane.begin(), pane.end(), [&](const RemoteWidget& b) { return b.name == item; });
    };
    // Under load the popup may take a click before its grab is in place:
    // while it still stands posted, the operator clicks again.
    std::vector<RemoteWidget> pane = settledPane(title, holds);
    for (int attempt = 0; attempt < 3 && !pane.empty(); ++attempt) {
        click(centreOf(*std::find_if(pane.begin(), pane.end(), [&](const RemoteWidget& b) { return b.name == item; })),
              3);
        // What the click did, the program has done once it has taken it.
        caughtUp(main.window);
        RemoteShell now;
        if (!mainWindow(title, &now)) return true;
        const std::vector<std::vector<RemoteWidget>> posted = postedPanes(now);
        if (std::none_of(posted.begin(), posted.end(), holds)) return true;
        pane = settledPane(title, holds);
    }
    return false;
}

void OperatorInput::closeMenus() {
    click(kRest);
    caughtUp();
}

namespace {

const std::string kPalette = "Add Object : Palette";
// The grids' pitch (the program's default resources) and the height of a
// grid's title line above its first row.
constexpr int kPitch = 70;
constexpr int kGridTitle = 16;

}  // namespace

Point OperatorInput::paletteSlot(const RemoteWidget& grid, int index) {
    return {grid.x + kPitch / 2 + (index % 10) * kPitch, grid.y + kPitch / 2 + kGridTitle + (index / 10) * kPitch};
}

bool OperatorInput::pickPaletteClass(int index) {
    FoundWidget classes;
    if (!find(kPalette, {}, "classes", &classes)) return false;
    XRaiseWindow(dpy_, classes.shell.window);
    XSync(dpy_, False);
    click(paletteSlot(classes.widget, index));
    // The grid takes a click as a pick once no second click has come in the
    // double-click interval; the types' grid is rebuilt for the class then.
    return clickSettled(classes.shell.window);
}

bool OperatorInput::onTopAt(const RemoteShell& shell, Point at) {
    const Window root = DefaultRootWindow(dpy_);
    int x = 0, y = 0;
    Window under = None;
    if (!XTranslateCoordinates(dpy_, root, root, at.x, at.y, &x, &y, &under) || under == None) return false;
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    const bool top = topOf(dpy_, shell.window) == under;
    XSetErrorHandler(previous);
    return top;
}

bool OperatorInput::moveAside(const std::string& title) {
    FoundWidget any;
    const bool shown = qztest::eventually(
        [&] {
            for (const RemoteShell& s : shells())
                if (s.title == title) {
                    any.shell = s;
                    return true;
                }
            return false;
        },
        20000);
    if (!shown) return false;
    // Under a window manager the shell sits in a frame: the frame is what
    // goes to the edge, moved by the shell's request (its corner is the
    // frame's, as its gravity has it).
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    const Window outer = managed(dpy_) ? topOf(dpy_, any.shell.window) : any.shell.window;
    XSetErrorHandler(previous);
    XWindowAttributes attrs{};
    if (outer == None || XGetWindowAttributes(dpy_, outer, &attrs) == 0) return false;
    const int left = DisplayWidth(dpy_, DefaultScreen(dpy_)) - attrs.width - 2 * attrs.border_width;
    if (attrs.x == left) return true;
    XMoveWindow(dpy_, any.shell.window, left, attrs.y);
    XSync(dpy_, False);
    return qztest::eventually(
        [&] {
            XWindowAttributes now{};
            return XGetWindowAttributes(dpy_, outer, &now) != 0 && now.x == left;
        },
        10000);
}

bool OperatorInput::submapDrawing(const std::string& submapTitle, FoundWidget* out) {
    return find(submapTitle, {"ViewNode", "frame", "mapSW"}, "map", out);
}

bool OperatorInput::dragPaletteType(int index, const std::string& submapTitle, Point at) {
    FoundWidget types, drawing;
    if (!submapDrawing(submapTitle, &drawing) || !find(kPalette, {}, "subClasses", &types)) return false;
    const Point to = {drawing.widget.x + at.x, drawing.widget.y + at.y};
    // The palette opens over the main window: the operator moves it aside
    // when it covers the drop point.
    XWindowAttributes palette{};
    if (XGetWindowAttributes(dpy_, types.shell.window, &palette) == 0) return false;
    if (to.x >= palette.x && to.x < palette.x + palette.width && to.y >= palette.y &&
        to.y < palette.y + palette.height) {
        if (!moveAside(kPalette) || !find(kPalette, {}, "subClasses", &types)) return false;
        const RemoteWidget& p = types.widget;
        if (to.x >= p.x && to.x < p.x + p.width && to.y >= p.y && to.y < p.y + p.height) return false;
    }
    XRaiseWindow(dpy_, drawing.shell.window);
    XRaiseWindow(dpy_, types.shell.window);
    XSync(dpy_, False);
    drag(paletteSlot(types.widget, index), to, 2, {XK_Control_L});
    return true;
}

// Read from the server alone: asking the program over editres for a box it
// is only about to show would make it allocate for the probe.
Window OperatorInput::messageBox(const std::string& kind) {
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    Window found = 0;
    for (Window w : topLevelWindows(dpy_)) {
        XWindowAttributes attrs{};
        char* name = nullptr;
        if (XGetWindowAttributes(dpy_, w, &attrs) != 0 && attrs.map_state == IsViewable &&
            XFetchName(dpy_, w, &name) != 0 && name != nullptr && endsWith(name, " " + kind))
            found = w;
        if (name != nullptr) XFree(name);
        if (found != 0) break;
    }
    XSync(dpy_, False);
    XSetErrorHandler(previous);
    return found;
}

bool OperatorInput::answerBox(Window box, const std::string& kind, int timeoutMs) {
    XWindowAttributes attrs{};
    if (box == 0 || XGetWindowAttributes(dpy_, box, &attrs) == 0) return false;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(dpy_, box, DefaultRootWindow(dpy_), attrs.width / 2, attrs.height / 2, &x, &y, &child);
    XRaiseWindow(dpy_, box);
    XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), x, y, 0);
    const KeyCode enter = XKeysymToKeycode(dpy_, XK_Return);
    XTestFakeKeyEvent(dpy_, enter, True, 0);
    XTestFakeKeyEvent(dpy_, enter, False, 0);
    XFlush(dpy_);
    return qztest::eventually([&] { return messageBox(kind) != box; }, timeoutMs);
}

bool OperatorInput::answerOkWhenShown(const std::string& kind, int timeoutMs) {
    Window box = 0;
    if (!qztest::eventually([&] { return (box = messageBox(kind)) != 0; }, timeoutMs)) return false;
    XWindowAttributes attrs{};
    if (XGetWindowAttributes(dpy_, box, &attrs) == 0) return false;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(dpy_, box, DefaultRootWindow(dpy_), attrs.width / 2, attrs.height / 2, &x, &y, &child);
    XRaiseWindow(dpy_, box);
    moveTo({x, y});
    key(XK_Left);
    key(XK_Return);
    return qztest::eventually([&] { return messageBox(kind) != box; }, 20000);
}

bool OperatorInput::answerBoxWhenShown(const std::string& kind, int timeoutMs) {
    Window box = 0;
    if (!qztest::eventually([&] { return (box = messageBox(kind)) != 0; }, timeoutMs)) return false;
    return answerBox(box, kind);
}

}  // namespace qzwstation
