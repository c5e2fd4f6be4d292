// Dragging framework windows by their boxes, the symbol outline of a drag
// out of a submap window, and the client window under a drop.
#include "classes/WindowDrag.h"

#include <X11/Xatom.h>

#include <vector>

#include "classes/DisplayShell.h"
#include "widgets/XzrDrag.h"

namespace {

// The two callbacks compare the reason in the call data with these before they use its position or
// window, so a call for another reason passes without effect.
enum { reasonDrag = 3, reasonDrop = 4 };

// The client's own shell wins, and the global display shell stands in when it has none. The cast
// is unchecked, so whatever is stored in client->shell has to be a DisplayShell. The result can
// still be null, which dropCallback tests.
DisplayShell* displayShellOf(const ClientType* client) {
    if (client->shell != nullptr) return static_cast<DisplayShell*>(client->shell);
    return _displayShellPtr;
}

// Windows can vanish between the question and the answer: errors on them
// mean "no such window", never the end of the program.
bool trappedError = false;
// Xlib's default handler ends the process. This one only sets the flag and returns, so the failed
// request comes back to its caller as an ordinary failure.
int trapError(Display*, XErrorEvent*) {
    trappedError = true;
    return 0;
}

// Catches X errors for the length of a scope. The handler and the flag belong to the whole
// process, not to one display or one trap: a second trap opened inside the first would clear what
// the first had recorded.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : display_(display) {
        // Errors arrive asynchronously. Syncing first delivers those of earlier requests to the
        // handler that was in force when they were sent, and only then is the flag cleared.
        XSync(display_, False);
        trappedError = false;
        previous_ = XSetErrorHandler(trapError);
    }
    ~ErrorTrap() {
        // The last requests of the scope have to be answered while trapError is still installed,
        // or their errors would reach the previous handler.
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    bool failed() {
        // The round trip brings in every outstanding error, so the answer covers all requests sent
        // so far. The flag stays set once an error has come.
        XSync(display_, False);
        return trappedError;
    }

private:
    Display* display_;
    XErrorHandler previous_ = nullptr;
};

// Asks for zero bytes of the value, since only the type matters: a property that does not exist is
// still answered with Success, but with type None. Xlib may allocate data even for an empty value,
// hence the XFree.
bool hasProperty(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success)
        return false;
    if (data != nullptr) XFree(data);
    return type != None;
}

}  // namespace

void dragCallback(Widget, XtPointer clientData, XtPointer callData) {
    auto* client = static_cast<ClientType*>(clientData);
    auto* cb = static_cast<XzrDragDropCallbackStruct*>(callData);
    if (client == nullptr || cb == nullptr || cb->reason != reasonDrag || client->window == nullptr) return;
    WindowPosition where;
    where.x = cb->x;
    where.y = cb->y;
    // Only the position is filled in from the event; the window works out the rest of the drag
    // itself.
    client->window->drag(&where);
}

void dropCallback(Widget, XtPointer clientData, XtPointer callData) {
    auto* client = static_cast<ClientType*>(clientData);
    auto* cb = static_cast<XzrDragDropCallbackStruct*>(callData);
    if (client == nullptr || cb == nullptr || cb->reason != reasonDrop || client->window == nullptr) return;
    DisplayShell* shell = displayShellOf(client);
    if (shell == nullptr) return;
    WindowPosition where;
    where.x = cb->x;
    where.y = cb->y;
    // Hands over the position, the X window named by the event and the dragged window; the display
    // shell decides what takes the drop.
    shell->dropWindow(&where, cb->window, client->window);
}

// Everything is placed relative to the centre of the given box: with x 100 and width 60 the centre
// is at 130, and a symbol of size 32 starts at 130 - 16 = 114. A shape from points or arcs comes
// first, then the stippled symbol, then the label box. The function changes colours, stipple and
// fill style of the GC but leaves its drawing function as the caller set it.
void drawSymbolOutline(const QzmapDragImage* outline, Display* display, Drawable drawable, GC gc, int x, int y,
                       int width, int height) {
    if (outline == nullptr) return;
    const int cx = x + width / 2;
    const int cy = y + height / 2;
    const int n = outline->count;
    if (outline->points != nullptr && n > 0) {
        // Shifted in a copy, because the outline is const and is drawn again at other positions.
        // Points win over arcs when both are present, and count belongs to whichever is used.
        std::vector<XPoint> points(outline->points, outline->points + n);
        for (XPoint& p : points) {
            p.x = static_cast<short>(p.x + cx);
            p.y = static_cast<short>(p.y + cy);
        }
        XSetForeground(display, gc, outline->interior);
        XFillPolygon(display, drawable, gc, points.data(), n, Complex, CoordModeOrigin);
        XSetForeground(display, gc, outline->edge);
        // XDrawLines does not join the last point to the first, so the edge is closed only if the
        // points themselves end where they began. The fill closes by itself.
        XDrawLines(display, drawable, gc, points.data(), n, CoordModeOrigin);
    } else if (outline->arcs != nullptr && n > 0) {
        std::vector<XArc> arcs(outline->arcs, outline->arcs + n);
        for (XArc& a : arcs) {
            a.x = static_cast<short>(a.x + cx);
            a.y = static_cast<short>(a.y + cy);
        }
        XSetForeground(display, gc, outline->interior);
        XFillArcs(display, drawable, gc, arcs.data(), n);
        XSetForeground(display, gc, outline->edge);
        XDrawArcs(display, drawable, gc, arcs.data(), n);
    }
    const int side = outline->size;
    if (side > 0) {
        const int sx = cx - side / 2;
        const int sy = cy - side / 2;
        // Stipples are laid out from the origin of the drawable unless told otherwise. Moving that
        // origin to the corner of the square makes the bitmap start there, wherever the drag has
        // got to.
        XSetTSOrigin(display, gc, sx, sy);
        XSetFillStyle(display, gc, FillStippled);
        // A stipple that was not made is left out, not sent as pixmap 0.
        if (outline->mask != 0) {
            XSetStipple(display, gc, outline->mask);
            XSetForeground(display, gc, outline->interior);
            XFillRectangle(display, drawable, gc, sx, sy, static_cast<unsigned>(side), static_cast<unsigned>(side));
        }
        if (outline->bitmap != 0) {
            XSetStipple(display, gc, outline->bitmap);
            XSetForeground(display, gc, outline->edge);
            XFillRectangle(display, drawable, gc, sx, sy, static_cast<unsigned>(side), static_cast<unsigned>(side));
        }
        // Back to solid, or the label box below and the next shape drawn with this GC would be
        // filled through the stipple.
        XSetFillStyle(display, gc, FillSolid);
    }
    XFlush(display);
    if (outline->label != nullptr) {
        const int lx = cx + outline->labelBoxX;
        const int ly = cy + outline->labelBoxY;
        // A negative size would turn into a huge unsigned one, so it is cut to zero.
        const auto lw = static_cast<unsigned>(outline->labelBoxWidth > 0 ? outline->labelBoxWidth : 0);
        const auto lh = static_cast<unsigned>(outline->labelBoxHeight > 0 ? outline->labelBoxHeight : 0);
        // The frame in the line colour whatever was drawn before, so that a
        // second drawing takes exactly the first one away.
        XSetForeground(display, gc, outline->edge);
        XDrawRectangle(display, drawable, gc, lx, ly, lw, lh);
        XSetForeground(display, gc, outline->labelBackground);
        XSetBackground(display, gc, outline->labelColor);
        XFillRectangle(display, drawable, gc, lx, ly, lw, lh);
        XSetForeground(display, gc, outline->labelColor);
        XSetBackground(display, gc, outline->labelBackground);
    }
}

// Finds the window that carries WM_STATE, the property a window manager puts on client windows:
// first the window itself, then those below it. The atom is looked up without creating it; if it
// does not exist, no window can have the property and the given window is returned, as it is when
// the search finds nothing.
Window clientWindow(Display* display, Window window) {
    Atom wmState = XInternAtom(display, "WM_STATE", True);
    if (wmState == None) return window;
    if (hasProperty(display, window, wmState)) return window;
    Window found = findWindowWithProperty(display, window, wmState);
    return found != 0 ? found : window;
}

// Looks at all direct children before going into any of them, so a match at this level is
// preferred to a deeper one. The window passed in is not tested. Returns 0 when nothing matches or
// the window cannot be queried.
Window findWindowWithProperty(Display* display, Window window, Atom property) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
        if (hasProperty(display, children[i], property)) found = children[i];
    for (unsigned int i = 0; i < count && found == 0; ++i)
        found = findWindowWithProperty(display, children[i], property);
    // Xlib allocated the list, and it is freed after the recursion because the loops read it until
    // then.
    if (children != nullptr) XFree(children);
    return found;
}

// The entry point that tolerates vanishing windows: the trap covers the geometry query and the
// whole search. The root window gives 0, since searching from there could return some unrelated
// client.
Window clientWindowOfChild(Window window, Display* display) {
    if (display == nullptr || window == 0) return 0;
    ErrorTrap trap(display);
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth) || trap.failed() ||
        window == root)
        return 0;
    Window found = clientWindow(display, window);
    // An error anywhere in the search discards the result, even if a window was found. The flag is
    // read here, before the trap's destructor puts the old handler back.
    return trap.failed() ? 0 : found;
}
