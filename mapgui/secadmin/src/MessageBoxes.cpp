#include "MessageBoxes.h"

#include <Xm/Form.h>
#include <Xm/MessageB.h>
#include <Xm/Xm.h>
#include <X11/Xatom.h>

#include <algorithm>
#include <chrono>

#include "ProfileLines.h"
#include "WindowPlace.h"

namespace zrsadmin {

namespace {

struct Answer {
    std::function<void()> answered;
};

void onAnswered(Widget w, XtPointer data, XtPointer) {
    auto* a = static_cast<Answer*>(data);
    std::function<void()> then = std::move(a->answered);
    closeDialog(w);
    if (then) then();
}

void onDestroyed(Widget, XtPointer data, XtPointer) { delete static_cast<Answer*>(data); }

struct Centre {
    int x, y;
    int width = 0, height = 0;        // the size it was centred for
    int left = -1, top = -1;          // the frame it was centred in
    std::chrono::steady_clock::time_point at;
    int moves = 0;
};

// A box whose layout settles only after it shows changes its size at once
// (on a loaded machine "at once" may be a few seconds), and the window
// manager's frame round it is known only once it is framed: it is centred
// again for them, a few times at most; later sizes and places are the
// operator's.
constexpr std::chrono::milliseconds kSettling{5000};
constexpr int kMoves = 3;

// The frame's left and top edges round the shell's window, as the window
// manager tells them; the room the station keeps for one before it does.
void frameEdges(Widget shell, int* left, int* top) {
    *left = qzplace::kBorder;
    *top = qzplace::kTitle;
    if (!XtIsRealized(shell)) return;
    Display* dpy = XtDisplay(shell);
    const Atom extents = XInternAtom(dpy, "_NET_FRAME_EXTENTS", True);
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (extents != None &&
        XGetWindowProperty(dpy, XtWindow(shell), extents, 0, 4, False, XA_CARDINAL, &type, &format, &n, &after,
                           &data) == Success &&
        data && format == 32 && n == 4) {
        const long* v = reinterpret_cast<const long*>(data);
        *left = static_cast<int>(v[0]);
        *top = static_cast<int>(v[2]);
    }
    if (data) XFree(data);
}

// The window manager puts the frame's corner where the shell asks.
void centreAt(Widget shell, Centre* c, int w, int h) {
    c->width = w;
    c->height = h;
    frameEdges(shell, &c->left, &c->top);
    Screen* screen = XtScreen(shell);
    const int maxX = WidthOfScreen(screen) - w - c->left - qzplace::kBorder;
    const int maxY = HeightOfScreen(screen) - h - c->top - qzplace::kBorder;
    const int x = std::max(0, std::min(maxX, c->x - w / 2 - c->left));
    const int y = std::max(0, std::min(maxY, c->y - h / 2 - c->top));
    XtVaSetValues(shell, XmNx, static_cast<Position>(x), XmNy, static_cast<Position>(y), nullptr);
}

// As it pops up, when its size is known and before its window maps.
void placeCentred(Widget shell, XtPointer data, XtPointer) {
    auto* c = static_cast<Centre*>(data);
    Dimension w = 0, h = 0;
    XtVaGetValues(shell, XmNwidth, &w, XmNheight, &h, nullptr);
    c->at = std::chrono::steady_clock::now();
    c->moves = 0;
    centreAt(shell, c, w, h);
}

void recentre(Widget shell, XtPointer data, XEvent* event, Boolean*) {
    auto* c = static_cast<Centre*>(data);
    if ((event->type != ConfigureNotify && event->type != MapNotify) || c->moves >= kMoves ||
        std::chrono::steady_clock::now() - c->at > kSettling)
        return;
    int w = c->width, h = c->height, left = 0, top = 0;
    if (event->type == ConfigureNotify) {
        w = event->xconfigure.width;
        h = event->xconfigure.height;
    }
    frameEdges(shell, &left, &top);
    if (w == c->width && h == c->height && left == c->left && top == c->top) return;
    ++c->moves;
    centreAt(shell, c, w, h);
}

void forgetCentre(Widget, XtPointer data, XtPointer) { delete static_cast<Centre*>(data); }

void placeByRule(Widget shell, XtPointer over, XtPointer) {
    qzplace::placeByRuleNow(shell, static_cast<Widget>(over), qzplace::Beside::overWhenItFits);
}

}  // namespace

void closeDialog(Widget dialog) {
    XtUnmanageChild(dialog);
    XtDestroyWidget(XtParent(dialog));
}

Widget makeFormDialog(Widget parent, const char* name, const std::string& title, int width, int height) {
    Arg args[4];
    int n = 0;
    XmString t = XmStringCreateLocalized(const_cast<char*>(title.c_str()));
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL), ++n;
    XtSetArg(args[n], XmNdialogTitle, t), ++n;
    if (width > 0) XtSetArg(args[n], XmNwidth, width), ++n;
    if (height > 0) XtSetArg(args[n], XmNheight, height), ++n;
    Widget w = XmCreateFormDialog(parent, const_cast<char*>(name), args, n);
    XmStringFree(t);
    XtVaSetValues(w, XmNautoUnmanage, False, XmNfractionBase, 100, nullptr);
    return w;
}

void showCentredAt(Widget dialog, int x, int y) {
    Widget shell = XtParent(dialog);
    qzplace::placedByItsProgram(shell);
    auto* c = new Centre{};
    c->x = x;
    c->y = y;
    XtAddCallback(shell, XtNpopupCallback, placeCentred, c);
    XtAddEventHandler(shell, StructureNotifyMask, False, recentre, c);
    XtAddCallback(shell, XmNdestroyCallback, forgetCentre, c);
    XtManageChild(dialog);
}

void placeByRuleOnPopup(Widget dialog, Widget over) {
    Widget shell = XtParent(dialog);
    qzplace::placedByItsProgram(shell);
    XtAddCallback(shell, XtNpopupCallback, placeByRule, over);
}

Widget showMessage(Widget parent, const char* name, unsigned char type, const std::string& title,
                   const std::string& text, std::function<void()> answered) {
    XmString t = XmStringCreateLocalized(const_cast<char*>(title.c_str()));
    XmString m = XmStringCreateLtoR(const_cast<char*>(text.c_str()), const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
    XmString ok = XmStringCreateLocalized(const_cast<char*>(adminText(2, "Ok")));
    Arg args[6];
    XtSetArg(args[0], XmNdialogTitle, t);
    XtSetArg(args[1], XmNmessageString, m);
    XtSetArg(args[2], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    XtSetArg(args[3], XmNmessageAlignment, XmALIGNMENT_CENTER);
    XtSetArg(args[4], XmNokLabelString, ok);
    XtSetArg(args[5], XmNnoResize, True);
    Widget box = XmCreateMessageDialog(parent, const_cast<char*>(name), args, 6);
    XtVaSetValues(box, XmNdialogType, type, nullptr);
    XmStringFree(t);
    XmStringFree(m);
    XmStringFree(ok);
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
    auto* a = new Answer{std::move(answered)};
    XtAddCallback(box, XmNokCallback, onAnswered, a);
    XtAddCallback(box, XmNdestroyCallback, onDestroyed, a);
    XtManageChild(box);
    return box;
}

}  // namespace zrsadmin
