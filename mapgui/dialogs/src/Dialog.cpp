// The dialog base: construction and build, the standard button rows, showing
// and hiding, and the two lists through which the model closes dialogs.
#include "dialogs/Dialog.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <Xm/Form.h>
#include <Xm/Protocols.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "DialogArgs.h"
#include "WindowPlace.h"
#include "DialogScope.h"
#include "MessageBoxesWait.h"
#include "dialogs/MessageBoxes.h"
#include "model/Containers.h"
#include "model/Helpers.h"
#include "qzcat.h"
#include "widgets/Create.h"
#include "widgets/Dialogs.h"
#include "widgets/Menus.h"
#include "widgets/Qzmap.h"
#include "widgets/XzrUtil.h"

Cursor Dialog::busyc = 0;
DialogTree* Dialog::r_boxes = nullptr;
DialogTree* Dialog::snap_boxes = nullptr;
Widget currentMainWindowWidget = nullptr;

namespace {

unsigned long lastSerial = 0;

// The busy cursor: an hourglass outline over the filled hourglass.
const unsigned char hourglassBits[] = {
    0xff, 0xff, 0x01, 0x80, 0x02, 0x40, 0x04, 0x20, 0x08, 0x10, 0x10, 0x08, 0x20, 0x04, 0x40, 0x02,
    0x40, 0x02, 0x20, 0x04, 0x10, 0x08, 0x08, 0x10, 0x04, 0x20, 0x02, 0x40, 0x01, 0x80, 0xff, 0xff};
const unsigned char hourglassMaskBits[] = {
    0xff, 0xff, 0xff, 0xff, 0xfe, 0x7f, 0xfc, 0x3f, 0xf8, 0x1f, 0xf0, 0x0f, 0xe0, 0x07, 0xc0, 0x03,
    0xc0, 0x03, 0xe0, 0x07, 0xf0, 0x0f, 0xf8, 0x1f, 0xfc, 0x3f, 0xfe, 0x7f, 0xff, 0xff, 0xff, 0xff};

int forgetBusyCursor(Display*, XExtCodes*) {
    Dialog::busyc = 0;
    return 0;
}

void createBusyCursor(Widget parent) {
    Display* dpy = XtDisplay(parent);
    int screen = DefaultScreen(dpy);
    XColor fg{}, bg{};
    fg.pixel = 1;
    bg.pixel = 0;
    XQueryColor(dpy, DefaultColormap(dpy, screen), &fg);
    XQueryColor(dpy, DefaultColormap(dpy, screen), &bg);
    Window root = RootWindow(dpy, screen);
    Pixmap source = XCreateBitmapFromData(dpy, root, reinterpret_cast<const char*>(hourglassBits), 16, 16);
    Pixmap mask = XCreateBitmapFromData(dpy, root, reinterpret_cast<const char*>(hourglassMaskBits), 16, 16);
    Dialog::busyc = XCreatePixmapCursor(dpy, source, mask, &fg, &bg, 8, 8);
    XFreePixmap(dpy, source);
    XFreePixmap(dpy, mask);
    dlgargs::onDisplayClose(dpy, forgetBusyCursor);
}

}  // namespace

// Xlib's hook for a closing display; its header is Xlib's internal one,
// whose macros clash with the standard library.
extern "C" int (*XESetCloseDisplay(Display*, int, int (*)(Display*, XExtCodes*)))(Display*, XExtCodes*);

void dlgargs::onDisplayClose(Display* dpy, int (*fn)(Display*, XExtCodes*)) {
    if (XExtCodes* codes = XAddExtension(dpy)) XESetCloseDisplay(dpy, codes->extension, fn);
}

DialogScope::DialogScope(Dialog* dialog) : dialog_(dialog) { ++dialog_->callDepth_; }

DialogScope::~DialogScope() {
    if (--dialog_->callDepth_ == 0 && dialog_->closed_) dialog_->finishClose();
}

bool DialogScope::closed() const { return dialog_->closed_; }

Dialog::Dialog(Widget parent, int kind, const char* title, const char* name, bool deferBuild) {
    if (dlgargs::unattended()) {
        unattended_ = true;
        return;
    }
    if (r_boxes == nullptr) r_boxes = new DialogTree;
    formDialog = nullptr;
    helpKind = kind;
    titleString = copyString(title);
    widgetName = name;
    if (!deferBuild) build(parent);
}

Dialog::Dialog(int kind, const char* name) {
    if (dlgargs::unattended()) {
        unattended_ = true;
        return;
    }
    if (r_boxes == nullptr) r_boxes = new DialogTree;
    helpKind = kind;
    widgetName = name;
    titleString = nullptr;
}

Dialog::~Dialog() {
    if (r_boxes != nullptr) r_boxes->remove(this);
    unregisterSnapshotDialog();
    deleteString(titleString);
    titleString = nullptr;
}

void Dialog::closeDown(bool destroyWidgets) {
    if (closed_) return;
    closed_ = true;
    unregisterSnapshotDialog();
    if (r_boxes != nullptr) r_boxes->remove(this);
    if (destroyWidgets && formDialog != nullptr) {
        // A box over the dialog would otherwise wait for a button that goes
        // with the dialog's widgets.
        endMessageWaitsOver(formDialog);
        // The toolkit postpones the destruction of a widget whose callback
        // is still running until that dispatch is over.
        destroyDialogWidget(formDialog);
        formDialog = nullptr;
        paneWidget = okButtonWidget = verifyButtonWidget = nullptr;
        for (Widget& w : workForms) w = nullptr;
        for (Widget& w : workItems) w = nullptr;
    }
    if (callDepth_ == 0) delete this;
}

void Dialog::finishClose() { delete this; }

void Dialog::dismiss() { closeDown(false); }
void Dialog::closeWindow() { closeDown(true); }
void Dialog::okAction() { closeWindow(); }
void Dialog::verifyAction() {}
void Dialog::cancelAction() { closeWindow(); }
void Dialog::showHelp() { showHelpFor(helpKind, nullptr); }
void Dialog::mapClosing() { cancelAction(); }
void Dialog::snapshotClosing() {}

void Dialog::build(Widget parent) {
    // In unattended mode nothing is shown: the dialog keeps null widgets and
    // every operation on them does nothing.
    if (unattended_ || parent == nullptr) return;
    toplevel = parent;
    if (serial_ == 0) serial_ = ++lastSerial;
    if (r_boxes == nullptr) r_boxes = new DialogTree;
    r_boxes->insert(this);
    if (busyc == 0) createBusyCursor(parent);

    formDialog = CreateFormDialog(parent, widgetName, titleString);

    dlgargs::push(XmNmarginWidth, 5);
    dlgargs::push(XmNmarginHeight, 5);
    dlgargs::push(XmNtopAttachment, XmATTACH_FORM);
    dlgargs::push(XmNbottomAttachment, XmATTACH_FORM);
    dlgargs::push(XmNleftAttachment, XmATTACH_FORM);
    dlgargs::push(XmNrightAttachment, XmATTACH_FORM);
    paneWidget = CreatePanedWindow(formDialog, "pane", 1);
    XmAddTabGroup(paneWidget);

    if (Widget xmDisplay = XmGetXmDisplay(XtDisplay(paneWidget)))
        XtVaSetValues(xmDisplay, XmNdragInitiatorProtocolStyle, XmDRAG_NONE, XmNdragReceiverProtocolStyle,
                      XmDRAG_NONE, nullptr);

    Widget shell = XtParent(formDialog);
    Atom deleteWindow = XmInternAtom(XtDisplay(shell), const_cast<char*>("WM_DELETE_WINDOW"), False);
    XmAddWMProtocolCallback(shell, deleteWindow, wmDeleteCB, this);
    XtVaSetValues(shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);

    for (Widget& w : workForms) w = nullptr;
    for (Widget& w : workItems) w = nullptr;
}

char* Dialog::titleText(const char* title, bool forSnapshot) {
    // One buffer for all dialogs; a title that does not fit is cut.
    static char buffer[8192];
    snprintf(buffer, sizeof buffer, "%s%s", title != nullptr ? title : "",
             forSnapshot ? _qzwMsg(5, 419, " [Snapshot]") : "");
    return buffer;
}

Widget Dialog::createWorkForm(const char* name) {
    if (paneWidget == nullptr) return nullptr;
    dlgargs::push(XmNmarginWidth, 18);
    dlgargs::push(XmNmarginHeight, 18);
    return CreateForm(paneWidget, name);
}

void Dialog::createButtonRow(int count, XtCallbackProc ok, XtCallbackProc verify, XtCallbackProc cancel) {
    if (paneWidget == nullptr) return;
    okProc_ = ok;
    verifyProc_ = verify;
    cancelProc_ = cancel;
    ButtonItem items[4];
    int n = 0;
    items[n++] = ButtonItem{_qzwMsg(5, 1, "OK"), "ok", rowOkCB, this, 1};
    if (count == 4) items[n++] = ButtonItem{_qzwMsg(5, 2, "Verify"), "verify", rowVerifyCB, this, 0};
    if (count >= 3) items[n++] = ButtonItem{_qzwMsg(5, 3, "Cancel"), "cancel", rowCancelCB, this, 0};
    items[n++] = ButtonItem{_qzwMsg(5, 4, "Help"), "help", helpCB, this, 0};
    Widget* buttons = nullptr;
    Widget row = CreateButtonPanel(paneWidget, "buttons", items, n, 0, &buttons);
    if (row != nullptr) {
        XmAddTabGroup(row);
        // A dialog made shorter to fit the screen keeps its buttons whole:
        // the panes above give up the height.
        Dimension height = 0;
        XtVaGetValues(row, XmNheight, &height, nullptr);
        XtVaSetValues(row, XmNskipAdjust, True, nullptr);
        if (height > 0) XtVaSetValues(row, XmNpaneMinimum, height, nullptr);
    }
    if (buttons != nullptr) {
        okButtonWidget = buttons[0];
        // Without a Verify button the second is Cancel (none in the OK row).
        if (count >= 3) verifyButtonWidget = buttons[1];
        XtFree(reinterpret_cast<char*>(buttons));
    }
}

void Dialog::createOkVerifyCancelHelpButtons(XtCallbackProc ok, XtCallbackProc verify, XtCallbackProc cancel) {
    createButtonRow(4, ok, verify, cancel);
}

void Dialog::createOkCancelHelpButtons(XtCallbackProc ok, XtCallbackProc cancel) {
    createButtonRow(3, ok, nullptr, cancel);
}

void Dialog::createOkHelpButtons(XtCallbackProc ok) { createButtonRow(2, ok, nullptr, nullptr); }

namespace {

// A dialog opened from a main window comes up over it (beside it when it
// does not fit in its work area) by the station's one rule of places, and
// stays above it: every dialog's parent is the one hidden shell they share,
// at the screen's corner, so without this the window manager would stack
// them all there. The shell's size is known once it is managed; the window
// manager honours the move that follows. A dialog shown again after it was
// hidden is placed again, over the window it is opened from now.
// The client's size asked for (-1: the shell's own).
// False when it has no window to come up over.
bool placeOverMainWindow(Widget shell, int width = -1, int height = -1) {
    Widget main = currentMainWindowWidget;
    while (main != nullptr && !XtIsShell(main)) main = XtParent(main);
    if (main == nullptr || !XtIsRealized(main) || !XtIsRealized(shell)) return false;
    XtVaSetValues(shell, XmNtransientFor, main, nullptr);
    qzplace::placeByRuleNow(shell, main, qzplace::Beside::overWhenItFits, nullptr, width, height);
    return true;
}

// The shell's client size, or the one asked for.
void clientSize(Widget shell, int* width, int* height) {
    Dimension w = 0, h = 0;
    XtVaGetValues(shell, XmNwidth, &w, XmNheight, &h, nullptr);
    if (*width < 0) *width = w;
    if (*height < 0) *height = h;
}

struct ScreenBox {
    int x = 0, y = 0, width = 0, height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
};

// Where a window's frame stands on the root, from the window manager's
// frame extents (none: the window alone).
ScreenBox frameOf(Display* dpy, Window w, int* left, int* right, int* top, int* bottom) {
    *left = *right = *top = *bottom = 0;
    Atom extents = XInternAtom(dpy, "_NET_FRAME_EXTENTS", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (extents != None &&
        XGetWindowProperty(dpy, w, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr && format == 32 && count == 4) {
        const long* v = reinterpret_cast<const long*>(data);
        *left = static_cast<int>(v[0]);
        *right = static_cast<int>(v[1]);
        *top = static_cast<int>(v[2]);
        *bottom = static_cast<int>(v[3]);
    }
    if (data != nullptr) XFree(data);
    XWindowAttributes a{};
    ScreenBox box;
    if (XGetWindowAttributes(dpy, w, &a) == 0) return box;
    Window child = 0;
    XTranslateCoordinates(dpy, w, a.root, 0, 0, &box.x, &box.y, &child);
    box.x -= *left;
    box.y -= *top;
    box.width = a.width + *left + *right;
    box.height = a.height + *top + *bottom;
    return box;
}

// The largest map drawing shown under the widget, on the root; false when
// it shows none.
bool largestDrawing(Widget w, ScreenBox* out) {
    bool found = false;
    if (QzmapWidgetClass != nullptr && XtIsSubclass(w, QzmapWidgetClass) && XtIsRealized(w) && XtIsManaged(w)) {
        XWindowAttributes a{};
        Display* dpy = XtDisplay(w);
        if (XGetWindowAttributes(dpy, XtWindow(w), &a) != 0 && a.map_state == IsViewable &&
            a.width * a.height > out->width * out->height) {
            Window child = 0;
            XTranslateCoordinates(dpy, XtWindow(w), a.root, 0, 0, &out->x, &out->y, &child);
            out->width = a.width;
            out->height = a.height;
            found = true;
        }
    }
    if (!XtIsComposite(w)) return found;
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(w, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; ++i) found = largestDrawing(children[i], out) || found;
    return found;
}

// A dialog the operator drags from onto a submap stands beside that
// submap's drawing: beside the whole window where the screen has room for
// it there, else in the room right of, below, left of or above the drawing
// that shows most of it, made smaller to fit; the station's rule of places
// picks its place there, over no title or menu bar. Over the window it
// comes from, as any dialog, when that window shows no drawing.
bool placeBesideDrawing(Widget shell, int askedWidth = -1, int askedHeight = -1) {
    Widget main = currentMainWindowWidget;
    while (main != nullptr && !XtIsShell(main)) main = XtParent(main);
    if (main == nullptr || !XtIsRealized(main) || !XtIsRealized(shell)) return false;
    ScreenBox drawing;
    if (!largestDrawing(main, &drawing)) return placeOverMainWindow(shell, askedWidth, askedHeight);
    Display* dpy = XtDisplay(shell);
    int left = 0, right = 0, top = 0, bottom = 0;
    const ScreenBox window = frameOf(dpy, XtWindow(main), &left, &right, &top, &bottom);
    Screen* screen = XtScreen(shell);
    const int screenWidth = WidthOfScreen(screen), screenHeight = HeightOfScreen(screen);
    int clientWidth = askedWidth, clientHeight = askedHeight;
    clientSize(shell, &clientWidth, &clientHeight);
    // The dialog's frame is decorated as its window's is.
    const int width = clientWidth + left + right, height = clientHeight + top + bottom;

    // The rooms beside the whole window, then those beside the drawing
    // alone, each right, below, left and above.
    // A room beside the window keeps a gap from it, so that the frames
    // share no corner and read as two windows.
    const int gap = 10;
    const ScreenBox beside[] = {{window.right() + gap, 0, screenWidth - window.right() - gap, screenHeight},
                                {0, window.bottom() + gap, screenWidth, screenHeight - window.bottom() - gap},
                                {0, 0, window.x - gap, screenHeight},
                                {0, 0, screenWidth, window.y - gap}};
    const ScreenBox nextTo[] = {{drawing.right(), 0, screenWidth - drawing.right(), screenHeight},
                                {0, drawing.bottom(), screenWidth, screenHeight - drawing.bottom()},
                                {0, 0, drawing.x, screenHeight},
                                {0, 0, screenWidth, drawing.y}};
    const ScreenBox* best = nullptr;
    for (const ScreenBox& r : beside)
        if (r.width >= width && r.height >= height) {
            best = &r;
            break;
        }
    // Else a room that takes its whole height first: its panes keep their
    // heights and scroll sideways, where a shorter one would hide the lower
    // panes. Beside the whole window before beside the drawing alone, which
    // would reach over the window's frame, its title bar's buttons and the
    // end of its menu bar.
    long bestShown = 0;
    bool bestWholeHeight = false;
    for (const ScreenBox* rooms : {beside, nextTo}) {
        if (best != nullptr && (bestShown == 0 || bestWholeHeight)) break;
        for (int i = 0; i < 4; ++i) {
            const ScreenBox& r = rooms[i];
            const int w = std::min(width, r.width), h = std::min(height, r.height);
            // Too small to hold its decoration and a little of it: no room.
            if (w <= left + right + 50 || h <= top + bottom + 50) continue;
            const bool wholeHeight = h == height;
            const long shown = static_cast<long>(w) * h;
            if ((wholeHeight && !bestWholeHeight) || (wholeHeight == bestWholeHeight && shown > bestShown)) {
                best = &r;
                bestShown = shown;
                bestWholeHeight = wholeHeight;
            }
        }
    }
    if (best == nullptr) return placeOverMainWindow(shell, askedWidth, askedHeight);
    // Made as small as that room, it takes its place by the station's rule
    // beside the window, the drawing left in sight.
    const int w = std::min(width, best->width), h = std::min(height, best->height);
    const qzplace::Area shown{drawing.x, drawing.y, drawing.width, drawing.height};
    XtVaSetValues(shell, XmNtransientFor, main, nullptr);
    // Its panes scroll: shorter, down to half its height, rather than over
    // another window's title.
    qzplace::placeByRuleNow(shell, main, qzplace::Beside::always, &shown, w - left - right, h - top - bottom,
                            (h - top - bottom) / 2);
    return true;
}

// A box opened by a drop from a palette comes up over that palette, which
// waits while the box is up: no larger than the palette, the submap's
// window left in sight, and made as short as a third of its height (its
// fields scroll) rather than cover a title or menu bar. Beside the drawing
// as the palette itself stands when that window is not shown.
bool placeOverWindow(Widget shell, Widget over, int askedWidth, int askedHeight) {
    while (over != nullptr && !XtIsShell(over)) over = XtParent(over);
    XWindowAttributes a{};
    if (over == nullptr || !XtIsRealized(over) || !XtIsRealized(shell) ||
        XGetWindowAttributes(XtDisplay(over), XtWindow(over), &a) == 0 || a.map_state != IsViewable)
        return placeBesideDrawing(shell, askedWidth, askedHeight);
    Widget main = currentMainWindowWidget;
    while (main != nullptr && !XtIsShell(main)) main = XtParent(main);
    Display* dpy = XtDisplay(shell);
    int left = 0, right = 0, top = 0, bottom = 0;
    // The whole window dropped onto stays in sight (its drawing and the
    // lines under it), where the screen has room.
    ScreenBox dropped;
    const bool seen = main != nullptr && XtIsRealized(main);
    if (seen) dropped = frameOf(dpy, XtWindow(main), &left, &right, &top, &bottom);
    const qzplace::Area keep{dropped.x, dropped.y, dropped.width, dropped.height};
    const ScreenBox window = frameOf(dpy, XtWindow(over), &left, &right, &top, &bottom);
    int clientWidth = askedWidth, clientHeight = askedHeight;
    clientSize(shell, &clientWidth, &clientHeight);
    // No larger than the palette's own room below its title, down to a
    // third of its height: elsewhere on the screen it would stand over
    // windows it has nothing to do with.
    const int width = std::min(clientWidth, window.width - left - right);
    const int height = std::max(std::min(clientHeight, window.height - 2 * top - bottom), clientHeight / 3);
    XtVaSetValues(shell, XmNtransientFor, over, nullptr);
    qzplace::placeByRuleNow(shell, over, qzplace::Beside::overWhenItFits, seen ? &keep : nullptr,
                            std::max(width, 100), height, clientHeight / 3);
    return true;
}

}  // namespace

void Dialog::show() {
    if (formDialog == nullptr || closed_) return;
    if (paneWidget != nullptr) XtManageChild(paneWidget);
    Widget shell = XtParent(formDialog);
    const bool first = !XtIsManaged(formDialog);
    // Its place is its own (below), not the one every other box is given.
    qzplace::placedByItsProgram(shell);
    XtManageChild(formDialog);
    int width = -1, height = -1;
    if (first) fitContents(&width, &height);
    if (first) {
        // The window is looked at once, while it is known to be there.
        Widget over = overWindow;
        overWindow = nullptr;
        const bool placed = over != nullptr ? placeOverWindow(shell, over, width, height)
                            : besideDrawing  ? placeBesideDrawing(shell, width, height)
                                             : placeOverMainWindow(shell, width, height);
        // Placed nowhere, it still takes the size it asked for, as much of
        // it as the screen shows.
        if (!placed && width > 0 && height > 0)
            XtVaSetValues(shell, XmNwidth, static_cast<Dimension>(width), XmNheight,
                          static_cast<Dimension>(std::min(height, qzplace::tallestOnScreen(shell))),
                          nullptr);
    }
    XtMapWidget(shell);
    if (XtIsRealized(shell)) XRaiseWindow(XtDisplay(shell), XtWindow(shell));
}

void Dialog::hide() {
    if (formDialog != nullptr) XtUnmanageChild(formDialog);
}

void Dialog::setBusy(bool busy) {
    if (formDialog == nullptr || !XtIsRealized(formDialog)) return;
    Display* dpy = XtDisplay(formDialog);
    if (busy)
        XDefineCursor(dpy, XtWindow(formDialog), busyc);
    else
        XUndefineCursor(dpy, XtWindow(formDialog));
    XSync(dpy, False);
}

void Dialog::setSensitive(bool sensitive) {
    if (paneWidget != nullptr) XtSetSensitive(paneWidget, sensitive ? True : False);
}

void Dialog::registerSnapshotDialog() {
    if (closed_) return;
    if (snap_boxes == nullptr) snap_boxes = new DialogTree;
    snap_boxes->insert(this);
}

void Dialog::unregisterSnapshotDialog() {
    if (snap_boxes != nullptr) snap_boxes->remove(this);
}

// The boxes answer 0 once the dialog has closed while they waited: none of
// the answers, so the action that asked goes no further.
int Dialog::showError(const char* text) {
    DialogScope keep(this);
    int answer = showErrorDialog(text, formDialog);
    return closed_ ? 0 : answer;
}

int Dialog::showWarning(const char* text, bool okOnly) {
    DialogScope keep(this);
    int answer = okOnly ? showWarningNotice(text, formDialog, true) : showWarningDialog(text, formDialog);
    return closed_ ? 0 : answer;
}

int Dialog::showChoice(const char* text, const char* okLabel, const char* cancelLabel, const char* helpLabel,
                       int defaultButton) {
    DialogScope keep(this);
    int answer = showChoiceDialog(text, formDialog, okLabel, cancelLabel, helpLabel, defaultButton);
    return closed_ ? 0 : answer;
}

namespace {

// The members of a list as they are now: a called dialog may close others.
std::vector<std::pair<Dialog*, unsigned long>> membersOf(DialogTree* list) {
    std::vector<std::pair<Dialog*, unsigned long>> out;
    DialogTreeIter it(list);
    for (Dialog* d = static_cast<Dialog*>(it++); d != nullptr; d = static_cast<Dialog*>(it++)) out.emplace_back(d, 0);
    return out;
}

}  // namespace

void Dialog::closeAllDialogs() {
    if (r_boxes == nullptr) return;
    std::vector<std::pair<Dialog*, unsigned long>> members = membersOf(r_boxes);
    for (auto& m : members) m.second = m.first->serial_;
    for (const auto& m : members) {
        // Only a dialog still listed is alive; its serial tells it from a
        // new one built at the same address meanwhile.
        if (r_boxes->find(m.first) == nullptr || m.first->serial_ != m.second || m.first->closed_) continue;
        DialogScope keep(m.first);
        m.first->mapClosing();
    }
}

void Dialog::closeSnapshotDialogs() {
    if (snap_boxes == nullptr) return;
    std::vector<std::pair<Dialog*, unsigned long>> members = membersOf(snap_boxes);
    for (auto& m : members) m.second = m.first->serial_;
    for (const auto& m : members) {
        if (snap_boxes->find(m.first) == nullptr || m.first->serial_ != m.second) continue;
        snap_boxes->remove(m.first);
        DialogScope keep(m.first);
        m.first->snapshotClosing();
    }
}

void Dialog::okCB(Widget, XtPointer dialog, XtPointer) {
    auto* d = static_cast<Dialog*>(dialog);
    DialogScope keep(d);
    d->okAction();
}

void Dialog::verifyCB(Widget, XtPointer dialog, XtPointer) {
    auto* d = static_cast<Dialog*>(dialog);
    DialogScope keep(d);
    d->verifyAction();
}

void Dialog::cancelCB(Widget, XtPointer dialog, XtPointer) {
    auto* d = static_cast<Dialog*>(dialog);
    DialogScope keep(d);
    d->cancelAction();
}

void Dialog::helpCB(Widget, XtPointer dialog, XtPointer) {
    auto* d = static_cast<Dialog*>(dialog);
    DialogScope keep(d);
    d->showHelp();
}

void Dialog::wmDeleteCB(Widget, XtPointer dialog, XtPointer) {
    auto* d = static_cast<Dialog*>(dialog);
    if (d->closed_) return;
    DialogScope keep(d);
    d->cancelAction();
}

// The rows' buttons run the caller's callback, or the default action, with
// the dialog kept alive until they return.
void Dialog::rowOkCB(Widget w, XtPointer dialog, XtPointer call) {
    auto* d = static_cast<Dialog*>(dialog);
    if (d->closed_) return;
    DialogScope keep(d);
    if (d->okProc_ != nullptr)
        d->okProc_(w, d, call);
    else
        d->okAction();
}

void Dialog::rowVerifyCB(Widget w, XtPointer dialog, XtPointer call) {
    auto* d = static_cast<Dialog*>(dialog);
    if (d->closed_) return;
    DialogScope keep(d);
    if (d->verifyProc_ != nullptr)
        d->verifyProc_(w, d, call);
    else
        d->verifyAction();
}

void Dialog::rowCancelCB(Widget w, XtPointer dialog, XtPointer call) {
    auto* d = static_cast<Dialog*>(dialog);
    if (d->closed_) return;
    DialogScope keep(d);
    if (d->cancelProc_ != nullptr)
        d->cancelProc_(w, d, call);
    else
        d->cancelAction();
}

void destroyDialogWidget(Widget w) {
    if (w == nullptr) return;
    XtUnmanageChild(w);
    if (!XzrIsBeingDestroyed(w)) XtDestroyWidget(w);
}
