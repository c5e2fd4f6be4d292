// The modal message boxes: error, warning, notice and choice, each waiting
// in a local event loop for its own answer, the no-entry cursor over the
// rest of the program, and placing a new widget at the pointer.
#include "dialogs/MessageBoxes.h"

#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <Xm/MessageB.h>

#include <cstring>
#include <string>
#include <vector>

#include "DialogArgs.h"
#include "MessageBoxesWait.h"
#include "dialogs/Dialog.h"
#include "model/Globals.h"
#include "qzcat.h"
#include "widgets/Create.h"
#include "widgets/Dialogs.h"
#include "widgets/WidgetShield.h"

// Every box function fills a BoxRequest and passes it to runBox, which builds the Motif dialog and
// runs a nested event loop until that box's own Wait holds an answer. Button callbacks, the
// destroy callback and endMessageWaitsOver end a wait by writing to this stack-held record,
// reached through callback data and the waits() list, so runBox must unhook it before returning. A
// button yields 1, 2 or 3; a box that could not be shown, or that ended without a button, yields
// 0. The widget arguments queued by the placement and set-up steps go to the next widget created,
// so their order counts.
int messageAnswer = 0;
Cursor messageModalCursor = 0;
XmString _qzwError = nullptr;
XmString _qzwWarning = nullptr;
XmString _qzwQuestion = nullptr;
XmString _qzwWaiting = nullptr;

namespace {

// The titles exist before the program's main runs.
struct Titles {
    // Runs during static initialisation. The four strings above have constant initialisers, so
    // nothing resets them to null afterwards. They are shared by all boxes and stay allocated; a
    // box must not free them.
    Titles() {
        _qzwWarning = XmStringCreateLocalized(const_cast<char*>(_qzwMsg(5, 103, "QZ WARNING")));
        _qzwError = XmStringCreateLocalized(const_cast<char*>(_qzwMsg(5, 102, "QZ ERROR")));
        _qzwQuestion = XmStringCreateLocalized(const_cast<char*>(_qzwMsg(5, 104, "QZ QUESTION")));
        _qzwWaiting = XmStringCreateLocalized(const_cast<char*>(_qzwMsg(5, 416, "QZ HOT BACKUP")));
    }
} titles;

// One waiting box: its own answer, so that a box raised by a timer while
// another waits ends only its own wait.
struct Wait {
    Widget box = nullptr;
    // The resolved parent, after defaultParent, not what the caller passed. endMessageWaitsOver
    // walks up from here to see whether a closing dialog contains it.
    Widget parent = nullptr;
    int answer = 0;     // 1 OK, 2 Cancel, 3 the third; -1 ended without a button
    bool gone = false;  // the box widget has been destroyed
};

// The boxes waiting now, innermost last.
std::vector<Wait*>& waits() {
    static std::vector<Wait*> list;
    return list;
}

// The no-entry sign: a disc 33 across with a bar 29 by 5 cut out, over a
// disc 35 across; 41 by 41, hot spot in the middle.
constexpr int kCursorSize = 41;

// Builds an X bitmap: each row is padded to whole bytes, (41 + 7) / 8 = 6, and the leftmost pixel
// is the lowest bit. The centre pixel x = 20 is therefore bit 4 of byte 2 in its row. With
// diameter 33 the radius is 16.5, so dx runs from -16 to 16 on the middle row, which is 33 pixels.
std::vector<unsigned char> discBitmap(int diameter, bool cutBar) {
    const int rowBytes = (kCursorSize + 7) / 8;
    std::vector<unsigned char> bits(static_cast<size_t>(rowBytes * kCursorSize), 0);
    const double r = diameter / 2.0;
    for (int y = 0; y < kCursorSize; ++y) {
        for (int x = 0; x < kCursorSize; ++x) {
            double dx = x - 20, dy = y - 20;
            bool in = dx * dx + dy * dy <= r * r;
            if (cutBar && dx >= -14 && dx <= 14 && dy >= -2 && dy <= 2) in = false;
            if (in) bits[static_cast<size_t>(y * rowBytes + x / 8)] |= static_cast<unsigned char>(1 << (x % 8));
        }
    }
    return bits;
}

// A widget counts as inside itself. A null ancestor matches nothing, because the walk stops at
// null before comparing.
bool isInside(Widget w, Widget ancestor) {
    for (; w != nullptr; w = XtParent(w))
        if (w == ancestor) return true;
    return false;
}

// Falls back from the caller's parent to the main window, then the dialog shell, then the top
// level. The result can still be null, which runBox tests.
Widget defaultParent(Widget parent) {
    if (parent != nullptr) return parent;
    if (currentMainWindowWidget != nullptr) return currentMainWindowWidget;
    if (dialogShell != nullptr) return dialogShell;
    return toplevel;
}

// Marks the box as gone so that runBox does not touch the dead widget's callbacks. An answer
// already given is kept; only an unanswered wait becomes -1.
void boxGoneCB(Widget, XtPointer wait, XtPointer) {
    auto* w = static_cast<Wait*>(wait);
    w->gone = true;
    if (w->answer == 0) w->answer = -1;
}

// A button ends its box's wait with its answer and takes the box down.
void answer(Widget button, Wait* w, int value, bool unmanageFirst) {
    // Only the first button counts; a second press handled before the box is really destroyed
    // changes nothing.
    if (w->answer != 0) return;
    Widget box = w->box;
    XSync(XtDisplay(w->parent != nullptr ? w->parent : button), False);
    if (unmanageFirst) XtUnmanageChild(box);
    wsDestroyWidget("nl_Error", __LINE__, "XtDestroyWidget", box);
    // Written after the destroy call: should the destroy callback run at once and store -1, the
    // button's value still replaces it.
    w->answer = value;
    messageAnswer = value;
}

// The kind decides the title, the default button, which buttons stay visible and which callbacks
// are attached.
enum BoxKind { errorBox, warningBox, noticeBox, choiceBox };

// The strings are borrowed from the caller for the length of the runBox call. The labels and
// defaultButton are read for a choiceBox only, okOnly for a noticeBox only.
struct BoxRequest {
    BoxKind kind = errorBox;
    const char* text = nullptr;
    Widget parent = nullptr;
    bool okOnly = false;
    const char* okLabel = nullptr;
    const char* cancelLabel = nullptr;
    const char* helpLabel = nullptr;
    int defaultButton = 0;
};

Cursor leftPointerCursor = 0;

// Runs when the display closes. The server frees a closing client's cursors, so only the stale ids
// are dropped, and the next box makes new ones.
int forgetCursors(Display*, XExtCodes*) {
    messageModalCursor = 0;
    leftPointerCursor = 0;
    return 0;
}


// Returns the button's number, or 0 when nothing was shown or the box went away unanswered.
// Callers that offer Cancel can thus tell 2, a pressed Cancel, from 0.
int runBox(const BoxRequest& r) {
    if (dlgargs::unattended()) return 0;
    Widget parent = defaultParent(r.parent);
    if (parent == nullptr) return 0;
    createMessageCursor(parent);

    std::string text = r.text != nullptr ? r.text : "";
    if (r.kind != choiceBox) {
        // Short texts are padded to the error title's length, so the box is
        // never narrower than its title.
        size_t width = strlen(_qzwMsg(5, 102, "QZ ERROR"));
        if (text.size() < width) text.append(width - text.size(), ' ');
    }

    placeAtPointer(parent);
    dlgargs::push(XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    XmString labels[3] = {nullptr, nullptr, nullptr};
    switch (r.kind) {
    case errorBox:
        dlgargs::push(XmNdefaultButtonType, XmDIALOG_OK_BUTTON);
        dlgargs::push(XmNdialogTitle, reinterpret_cast<XtArgVal>(_qzwError));
        break;
    case warningBox:
        dlgargs::push(XmNdefaultButtonType, XmDIALOG_CANCEL_BUTTON);
        dlgargs::push(XmNdialogTitle, reinterpret_cast<XtArgVal>(_qzwWarning));
        break;
    case noticeBox:
        dlgargs::push(XmNdefaultButtonType, r.okOnly ? XmDIALOG_OK_BUTTON : XmDIALOG_CANCEL_BUTTON);
        dlgargs::push(XmNdialogTitle, reinterpret_cast<XtArgVal>(_qzwWarning));
        break;
    case choiceBox:
        dlgargs::push(XmNdefaultButtonType, XmDIALOG_CANCEL_BUTTON);
        // A caller's 0 leaves Cancel as the default; other values are passed on as Motif's button
        // constants.
        if (r.defaultButton != 0) dlgargs::push(XmNdefaultButtonType, r.defaultButton);
        dlgargs::push(XmNdialogTitle, reinterpret_cast<XtArgVal>(_qzwQuestion));
        labels[0] = MakeXmString(r.okLabel != nullptr ? r.okLabel : "");
        labels[1] = MakeXmString(r.cancelLabel != nullptr ? r.cancelLabel : "");
        labels[2] = MakeXmString(r.helpLabel != nullptr ? r.helpLabel : "");
        dlgargs::push(XmNokLabelString, reinterpret_cast<XtArgVal>(labels[0]));
        dlgargs::push(XmNcancelLabelString, reinterpret_cast<XtArgVal>(labels[1]));
        dlgargs::push(XmNhelpLabelString, reinterpret_cast<XtArgVal>(labels[2]));
        break;
    }
    // The window manager's close does nothing, so the box cannot vanish without giving the wait an
    // answer.
    dlgargs::push(XmNdeleteResponse, XmDO_NOTHING);

    Widget box = nullptr;
    switch (r.kind) {
    case errorBox: box = CreateErrorDialog(parent, "error", text.c_str(), 1); break;
    case warningBox:
    case noticeBox: box = CreateWarningDialog(parent, "warning", text.c_str(), 1); break;
    case choiceBox: box = CreateQuestionDialog(parent, "special", text.c_str(), 1); break;
    }
    // The dialog holds its own copies of the label strings once it is created, so these are
    // released even when creation failed.
    for (XmString s : labels)
        if (s != nullptr) XmStringFree(s);
    widgetArgCnt = 0;
    if (box == nullptr) return 0;

    if (r.kind != choiceBox) XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
    if (r.kind == noticeBox && r.okOnly) XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));

    Wait wait;
    wait.box = box;
    wait.parent = parent;
    XtAddCallback(box, XmNdestroyCallback, boxGoneCB, &wait);
    XtAddCallback(box, XmNokCallback, messageOkCB, &wait);
    // Kept in a variable because the removal further down must match what was attached here.
    bool withCancel = r.kind == warningBox || (r.kind == noticeBox && !r.okOnly) || r.kind == choiceBox;
    if (withCancel) XtAddCallback(box, XmNcancelCallback, messageCancelCB, &wait);
    if (r.kind == choiceBox) XtAddCallback(box, XmNhelpCallback, messageHelpCB, &wait);

    XtManageChild(box);
    Display* dpy = XtDisplay(box);
    // The shell shows the no-entry sign and the box the arrow; without a cursor of its own the
    // box's window would inherit the shell's.
    if (XtIsRealized(XtParent(box))) XDefineCursor(dpy, XtWindow(XtParent(box)), messageModalCursor);
    if (XtIsRealized(box)) XDefineCursor(dpy, XtWindow(box), messageBoxPointer(dpy));

    waits().push_back(&wait);
    messageAnswer = 0;
    // Boxes nest: if a handler run here raises another box, its loop runs inside this one. An
    // answer given to the outer box meanwhile is kept in its Wait, and the outer call returns only
    // after the inner one has.
    while (wait.answer == 0) {
        ProcessNextEvent();
        ProcessPendingEvents();
    }
    ProcessPendingEvents();
    auto& list = waits();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == &wait) {
            list.erase(it);
            break;
        }
    }
    // The box may still exist (its destruction waits for the end of the
    // dispatch that ended the wait): nothing of it may reach this frame later.
    if (!wait.gone) {
        XtRemoveCallback(box, XmNdestroyCallback, boxGoneCB, &wait);
        XtRemoveCallback(box, XmNokCallback, messageOkCB, &wait);
        if (withCancel) XtRemoveCallback(box, XmNcancelCallback, messageCancelCB, &wait);
        if (r.kind == choiceBox) XtRemoveCallback(box, XmNhelpCallback, messageHelpCB, &wait);
    }
    // The internal -1 is turned into 0 for callers.
    return wait.answer > 0 ? wait.answer : 0;
}

}  // namespace

Cursor messageBoxPointer(Display* dpy) {
    // Made after the no-entry cursor, whose display's closing forgets both.
    if (leftPointerCursor == 0) leftPointerCursor = XCreateFontCursor(dpy, XC_left_ptr);
    return leftPointerCursor;
}

// Called when a dialog closes. The copied pointers stay valid, because the runBox frames that own
// them lie below this call on the stack and cannot return before it does.
void endMessageWaitsOver(Widget w) {
    if (w == nullptr) return;
    // Copied: destroying a box runs callbacks that may change the list.
    std::vector<Wait*> list = waits();
    for (Wait* wait : list) {
        if (wait->answer != 0 || wait->gone || !isInside(wait->parent, w)) continue;
        // Set before the destroy, so that the loop ends even if the destruction is deferred, and a
        // late button press is ignored.
        wait->answer = -1;
        wsDestroyWidget("nl_Error", __LINE__, "XtDestroyWidget", wait->box);
    }
}

int showErrorDialog(const char* text, Widget parent) {
    BoxRequest r;
    r.kind = errorBox;
    r.text = text;
    r.parent = parent;
    return runBox(r);
}

int showWarningDialog(const char* text, Widget parent) {
    BoxRequest r;
    r.kind = warningBox;
    r.text = text;
    r.parent = parent;
    return runBox(r);
}

int showWarningNotice(const char* text, Widget parent, bool okOnly) {
    BoxRequest r;
    r.kind = noticeBox;
    r.text = text;
    r.parent = parent;
    r.okOnly = okOnly;
    return runBox(r);
}

int showChoiceDialog(const char* text, Widget parent, const char* okLabel, const char* cancelLabel,
                     const char* helpLabel, int defaultButton) {
    BoxRequest r;
    r.kind = choiceBox;
    r.text = text;
    r.parent = parent;
    r.okLabel = okLabel;
    r.cancelLabel = cancelLabel;
    r.helpLabel = helpLabel;
    r.defaultButton = defaultButton;
    return runBox(r);
}

// Queues x and y for the next widget created, so call it just before that. The pointer's root
// position is converted to w's window: at root (500, 300) over a window whose corner is at (400,
// 250) it queues (100, 50). With the pointer on another screen nothing is queued.
void placeAtPointer(Widget w) {
    if (w == nullptr) return;
    Display* dpy = XtDisplay(w);
    Window root = RootWindow(dpy, DefaultScreen(dpy));
    Window rootReturn = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(dpy, root, &rootReturn, &child, &rootX, &rootY, &winX, &winY, &mask)) return;
    Window target = XtIsRealized(w) ? XtWindow(w) : root;
    int x = rootX, y = rootY;
    XTranslateCoordinates(dpy, root, target, rootX, rootY, &x, &y, &child);
    dlgargs::push(XmNx, x);
    dlgargs::push(XmNy, y);
}

// Makes the cursor once and does nothing while it exists. The mask disc is wider than the source
// and has no bar, so the bar and a thin rim appear in the background colour.
void createMessageCursor(Widget w) {
    if (messageModalCursor != 0 || w == nullptr) return;
    Display* dpy = XtDisplay(w);
    int screen = DefaultScreen(dpy);
    XColor fg{}, bg{};
    fg.pixel = 0;
    bg.pixel = 1;
    XQueryColor(dpy, DefaultColormap(dpy, screen), &fg);
    XQueryColor(dpy, DefaultColormap(dpy, screen), &bg);
    Window root = RootWindow(dpy, screen);
    std::vector<unsigned char> source = discBitmap(33, true);
    std::vector<unsigned char> mask = discBitmap(35, false);
    Pixmap s = XCreateBitmapFromData(dpy, root, reinterpret_cast<const char*>(source.data()), kCursorSize,
                                     kCursorSize);
    Pixmap m = XCreateBitmapFromData(dpy, root, reinterpret_cast<const char*>(mask.data()), kCursorSize,
                                     kCursorSize);
    messageModalCursor = XCreatePixmapCursor(dpy, s, m, &fg, &bg, 20, 20);
    // Cleared so that messageBoxPointer makes its arrow anew for this display.
    leftPointerCursor = 0;
    dlgargs::onDisplayClose(dpy, forgetCursors);
    XFreePixmap(dpy, s);
    XFreePixmap(dpy, m);
}

// The client data of these three callbacks is the Wait, not a widget, whatever the parameter is
// called.
void messageOkCB(Widget w, XtPointer box, XtPointer) { answer(w, static_cast<Wait*>(box), 1, false); }
void messageCancelCB(Widget w, XtPointer box, XtPointer) { answer(w, static_cast<Wait*>(box), 2, false); }
// Unmanages first, because Motif's automatic unmanaging covers OK and Cancel but not Help.
void messageHelpCB(Widget w, XtPointer box, XtPointer) { answer(w, static_cast<Wait*>(box), 3, true); }
