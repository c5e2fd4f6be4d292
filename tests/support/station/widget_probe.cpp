/*
 * Reads the widget trees of other programs by exchanging editres messages through an X selection,
 * and offers lookups and a text dump of the result. viewableShells goes through the titled
 * top-level windows and calls readTree for each; that has transact fetch the reply, decodes it,
 * then takes mapped state and geometry from the widgets' windows. The connection, the window own_,
 * the message number and the protocol version are kept across reads, so a probe runs one exchange
 * at a time. The lookups and the dump work on trees already read, where a widget's parent is an
 * index into its shell's list.
 */
#include "station/widget_probe.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/Xmu/WinUtil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <sstream>

namespace qzwstation {

namespace {

enum Op : uint8_t { kSendWidgetTree = 0 };
enum ReplyType : uint8_t { kFormatted = 0, kUnformatted = 1, kProtocolMismatch = 2 };
// One byte of message number, one of operation or reply type and four of body length; the body
// starts at offset 6 in requests and replies alike.
constexpr size_t kHeader = 6;

// The program's windows may go while they are read: such a read only fails.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// Numbers go out with the high byte first, whatever the host's order: put32 of 0x0102 appends 00
// 00 01 02.
void put8(std::vector<uint8_t>* out, unsigned v) { out->push_back(static_cast<uint8_t>(v & 0xff)); }
void put16(std::vector<uint8_t>* out, unsigned v) {
    put8(out, v >> 8);
    put8(out, v);
}
void put32(std::vector<uint8_t>* out, uint32_t v) {
    put16(out, v >> 16);
    put16(out, v & 0xffff);
}

// A window without a name gives an empty string, which viewableShells takes as a reason to skip
// it.
std::string windowTitle(Display* dpy, Window w) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(dpy, w, &name) != 0 && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

}  // namespace

WidgetProbe::WidgetProbe(const std::string& display) {
    dpy_ = XOpenDisplay(display.c_str());
    if (dpy_ == nullptr) return;
    // A program holds the server while it drags something; its widgets are
    // read all the same, as the hands' input reaches it.
    XTestGrabControl(dpy_, True);
    // Never mapped. It owns the selection while a request is offered and receives the property
    // that carries the reply.
    own_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), -10, -10, 1, 1, 0, 0, 0);
}

WidgetProbe::~WidgetProbe() {
    if (dpy_ == nullptr) return;
    XDestroyWindow(dpy_, own_);
    XCloseDisplay(dpy_);
}

// One request and its reply. The probe takes the selection and sends the shell a client message;
// the program fetches the request from the selection, then takes the selection over to offer its
// reply, which the probe converts into a property on own_. The loop follows the events as they
// come, and those of other kinds or selections are dropped.
bool WidgetProbe::transact(Window shell, uint8_t op, const std::vector<uint8_t>& body, std::vector<uint8_t>* reply,
                           int timeoutMs) {
    const Atom editres = XInternAtom(dpy_, "Editres", False);
    const Atom command = XInternAtom(dpy_, "EditresCommand", False);
    const Atom protocol = XInternAtom(dpy_, "EditresProtocol", False);
    const Atom clientValue = XInternAtom(dpy_, "EditresClientVal", False);
    const Atom selection = XInternAtom(dpy_, "EditresComm", False);
    const Atom landing = XInternAtom(dpy_, "QZW_PROBE_REPLY", False);
    // One deadline for both attempts: a retry gets only the time the first one left.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);

    // A protocol mismatch names the version to use: one more try with it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A fresh number for each attempt, wrapping from 255 to 0; a reply that carries another
        // one fails the read.
        const uint8_t ident = ++ident_;
        std::vector<uint8_t> request;
        put8(&request, ident);
        put8(&request, op);
        put32(&request, static_cast<uint32_t>(body.size()));
        request.insert(request.end(), body.begin(), body.end());

        // Owned before the message goes out, since the program answers that message by asking the
        // selection's owner for the request.
        XSetSelectionOwner(dpy_, selection, own_, CurrentTime);
        if (XGetSelectionOwner(dpy_, selection) != own_) return false;
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = shell;
        ev.xclient.message_type = editres;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = CurrentTime;
        ev.xclient.data.l[1] = static_cast<long>(selection);
        ev.xclient.data.l[2] = ident;
        ev.xclient.data.l[3] = version_;
        // With an empty event mask the server delivers to the client that created the window, so
        // this has to be the program's own window and not a window manager's frame.
        if (XSendEvent(dpy_, shell, False, NoEventMask, &ev) == 0) return false;
        XFlush(dpy_);

        bool retry = false;
        while (!retry) {
            // XPending also takes in what has arrived on the connection, so poll sleeps only when
            // no event is queued, and no longer than the time left.
            while (XPending(dpy_) == 0) {
                const long left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      end - std::chrono::steady_clock::now())
                                      .count();
                if (left <= 0) return false;
                pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
                poll(&p, 1, static_cast<int>(left));
            }
            XNextEvent(dpy_, &ev);
            if (ev.type == SelectionRequest && ev.xselectionrequest.selection == selection) {
                // The program fetches the request.
                const XSelectionRequestEvent& req = ev.xselectionrequest;
                XEvent answer{};
                answer.xselection.type = SelectionNotify;
                answer.xselection.requestor = req.requestor;
                answer.xselection.selection = req.selection;
                answer.xselection.target = req.target;
                answer.xselection.time = req.time;
                // None tells the requestor that the conversion is refused; it stays so for every
                // target but the command.
                answer.xselection.property = None;
                if (req.target == command) {
                    XChangeProperty(dpy_, req.requestor, req.property, protocol, 8, PropModeReplace, request.data(),
                                    static_cast<int>(request.size()));
                    answer.xselection.property = req.property;
                }
                XSendEvent(dpy_, req.requestor, False, NoEventMask, &answer);
                XFlush(dpy_);
            } else if (ev.type == SelectionClear && ev.xselectionclear.selection == selection) {
                // The program owns the selection now: it holds the reply.
                XConvertSelection(dpy_, selection, clientValue, landing, own_, CurrentTime);
                XFlush(dpy_);
            } else if (ev.type == SelectionNotify && ev.xselection.selection == selection) {
                if (ev.xselection.property == None) return false;
                Atom type = None;
                int format = 0;
                unsigned long n = 0, after = 0;
                unsigned char* data = nullptr;
                // The length counts 32-bit units, so 1 << 24 allows 64 MB. The property is deleted
                // once it is read to its end, leaving the place free for the next reply.
                if (XGetWindowProperty(dpy_, own_, landing, 0, 1 << 24, True, AnyPropertyType, &type, &format, &n,
                                       &after, &data) != Success ||
                    data == nullptr)
                    return false;
                std::vector<uint8_t> bytes(data, data + n);
                XFree(data);
                if (type != protocol || format != 8 || bytes.size() < kHeader || bytes[0] != ident) return false;
                if (bytes[1] == kProtocolMismatch && bytes.size() > kHeader) {
                    // Kept in the probe, so later reads start with the version this program named.
                    // A second mismatch in the same call ends the loop and fails the read.
                    version_ = bytes[kHeader];
                    retry = true;
                    continue;
                }
                if (bytes[1] != kFormatted) return false;
                reply->assign(bytes.begin() + kHeader, bytes.end());
                return true;
            }
        }
    }
    return false;
}

// The error handler belongs to the whole process, not to this connection. Called from
// viewableShells, this puts back that function's ignoring handler, and the caller's own returns
// only at the end there.
bool WidgetProbe::readTree(Window shell, std::vector<RemoteWidget>* out, int timeoutMs) {
    // The shell may go while it is asked (the operator just closed it): the
    // error that brings only fails the read, and it is taken before the
    // handler is given back, as errors come after their requests.
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    const bool read = readTreeOf(shell, out, timeoutMs);
    XSync(dpy_, False);
    XSetErrorHandler(previous);
    return read;
}

// The list is emptied first, so when no reply comes the caller gets no widgets of an earlier read.
bool WidgetProbe::readTreeOf(Window shell, std::vector<RemoteWidget>* out, int timeoutMs) {
    out->clear();
    std::vector<uint8_t> reply;
    if (!transact(shell, kSendWidgetTree, {}, &reply, timeoutMs)) return false;
    if (!decodeWidgetTree(reply.data(), reply.size(), out)) return false;

    // The ids are the program's pointers cut to 32 bits, which it cannot
    // take back: the places come from the widgets' windows instead.
    for (RemoteWidget& w : *out) {
        // Unrealized widgets (0) and windowless objects (2) have no window to ask about and keep
        // what the decoder gave them.
        if (w.window == 0 || w.window == 2) continue;
        XWindowAttributes attrs{};
        Window child = 0;
        if (XGetWindowAttributes(dpy_, w.window, &attrs) == 0) continue;
        // IsViewable needs every ancestor mapped too, so a mapped button in an unmapped pane
        // counts as unmapped.
        w.mapped = attrs.map_state == IsViewable;
        w.width = attrs.width;
        w.height = attrs.height;
        // The inner origin is moved out by the border: with a border of 2 and the inside starting
        // at 102,52 the place is 100,50. Width and height leave the border out.
        XTranslateCoordinates(dpy_, w.window, DefaultRootWindow(dpy_), -attrs.border_width, -attrs.border_width, &w.x,
                              &w.y, &child);
    }
    return true;
}

// The time limit holds for each shell, not for the whole call: with 5000 ms, three silent shells
// can take 15 seconds.
std::vector<RemoteShell> WidgetProbe::viewableShells(int timeoutMs) {
    std::vector<RemoteShell> out;
    if (dpy_ == nullptr) return out;
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    for (Window w : topLevelWindows(dpy_)) {
        XWindowAttributes attrs{};
        if (w == own_ || XGetWindowAttributes(dpy_, w, &attrs) == 0 || attrs.map_state != IsViewable) continue;
        RemoteShell shell;
        shell.window = w;
        shell.title = windowTitle(dpy_, w);
        // Left out before its tree is asked for, so an untitled window that answers nothing costs
        // no wait.
        if (shell.title.empty()) continue;
        if (readTree(w, &shell.widgets, timeoutMs)) out.push_back(shell);
    }
    XSync(dpy_, False);
    XSetErrorHandler(previous);
    return out;
}

namespace {

// Null for a root and for an index outside the list. The pointer leads into the shell's own vector
// and lasts only as long as that is unchanged.
const RemoteWidget* parentOf(const RemoteShell& shell, const RemoteWidget& w) {
    if (w.parent < 0 || static_cast<size_t>(w.parent) >= shell.widgets.size()) return nullptr;
    return &shell.widgets[static_cast<size_t>(w.parent)];
}

// Writes the widget, then its children two spaces deeper. Places are relative to the parent, so
// moving a window does not change them: a widget at 110,225 in a parent at 100,200 prints as
// 10,25. A widget without a parent prints its root coordinates.
void describe(const RemoteShell& shell, const RemoteWidget& w, int depth, const std::vector<std::string>& placed,
              std::ostringstream& out) {
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << w.name << " (" << w.widgetClass << ")";
    if (!onScreen(w)) {
        out << (w.window == 0 ? " unrealized" : " unmapped") << "\n";
        return;
    }
    if (std::find(placed.begin(), placed.end(), w.widgetClass) != placed.end()) {
        const RemoteWidget* p = parentOf(shell, w);
        out << " at " << (p ? w.x - p->x : w.x) << "," << (p ? w.y - p->y : w.y) << " " << w.width << "x"
            << w.height;
    }
    out << "\n";
    for (const RemoteWidget* c : childrenOf(shell, w)) describe(shell, *c, depth + 1, placed, out);
}

}  // namespace

std::vector<Window> topLevelWindows(Display* dpy) {
    std::vector<Window> tops;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    // Unmapped windows are listed too; the callers here check the map state themselves.
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n) != 0) {
        // Without a window manager no window has WM_STATE, and each child
        // of the root is its own client.
        for (unsigned int i = 0; i < n; ++i) tops.push_back(XmuClientWindow(dpy, children[i]));
        if (children != nullptr) XFree(children);
    }
    return tops;
}

std::vector<std::string> viewableTitles(const std::string& display, const std::string& windowClass) {
    std::vector<std::string> titles;
    Display* dpy = XOpenDisplay(display.c_str());
    if (dpy == nullptr) return titles;
    // A window may go between listing and reading it: it is only skipped.
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    for (Window w : topLevelWindows(dpy)) {
        XWindowAttributes attrs{};
        if (XGetWindowAttributes(dpy, w, &attrs) == 0 || attrs.map_state != IsViewable) continue;
        // The class part of the hint is compared, not the instance name, and a window without a
        // hint is skipped. Both strings are freed before the loop moves on.
        if (!windowClass.empty()) {
            XClassHint hint{};
            if (XGetClassHint(dpy, w, &hint) == 0) continue;
            const bool named = hint.res_class != nullptr && windowClass == hint.res_class;
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
            if (!named) continue;
        }
        char* name = nullptr;
        if (XFetchName(dpy, w, &name) != 0 && name != nullptr) {
            titles.emplace_back(name);
            XFree(name);
        }
    }
    XSync(dpy, False);
    XSetErrorHandler(previous);
    XCloseDisplay(dpy);
    return titles;
}

// For a windowless object mapped is not looked at, as no window could have set it.
bool onScreen(const RemoteWidget& w) { return w.window == 2 || (w.window != 0 && w.mapped); }

// Parents are compared by address, so the parent must be an element of this shell's list; a copy
// of it finds no children.
std::vector<const RemoteWidget*> childrenOf(const RemoteShell& shell, const RemoteWidget& parent) {
    std::vector<const RemoteWidget*> out;
    for (const RemoteWidget& w : shell.widgets)
        if (parentOf(shell, w) == &parent) out.push_back(&w);
    return out;
}

// Sorting the finished blocks keeps the stacking order out of the dump; shells of equal title fall
// in the order of their contents. The first widget is taken as the root of the tree.
std::string describeShells(const std::vector<RemoteShell>& shells, const std::vector<std::string>& placedClasses) {
    std::vector<std::string> blocks;
    for (const RemoteShell& s : shells) {
        std::ostringstream out;
        out << "shell \"" << s.title << "\"\n";
        if (!s.widgets.empty()) describe(s, s.widgets[0], 1, placedClasses, out);
        blocks.push_back(out.str());
    }
    std::sort(blocks.begin(), blocks.end());
    std::string all;
    for (const std::string& b : blocks) all += b;
    return all;
}

// Walks up one parent per name, from the last name to the first, with no level skipped: for
// {"form", "row"} the parent must be "row" and its parent "form". An empty list accepts any
// widget.
bool descendsFrom(const RemoteShell& shell, const RemoteWidget& w, const std::vector<std::string>& ancestors) {
    const RemoteWidget* up = &w;
    for (auto a = ancestors.rbegin(); a != ancestors.rend(); ++a) {
        up = parentOf(shell, *up);
        if (up == nullptr || up->name != *a) return false;
    }
    return true;
}

// A widget of that name that is off the screen is passed over and the search goes on. The result
// points into the shell, which must outlive it.
const RemoteWidget* findWidget(const RemoteShell& shell, const std::vector<std::string>& ancestors,
                               const std::string& name) {
    for (const RemoteWidget& w : shell.widgets)
        if (w.name == name && onScreen(w) && descendsFrom(shell, w, ancestors)) return &w;
    return nullptr;
}

}  // namespace qzwstation
