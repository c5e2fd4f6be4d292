// The message boxes of the editor and the small routines every window shares.
#include <X11/Shell.h>
#include <Xm/DialogS.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Editor.h"
#include "EditorTexts.h"
#include "ListSearch.h"
#include "SubnetMath.h"

namespace {

// Index, counted from 0, of the last line findSubstringInList hit, whichever list was searched; -5
// can be no index and so marks that nothing was found yet.
int last_session_array_search_pos = -5;
// Made on the first call of setWaitCursor that needs it and then kept for the process.
Cursor busyCursor = None;

// An answer 0 is still open; a box that is closed by the window manager or
// destroyed while it waits counts as Cancel or No.
void closedByManager(Widget, XtPointer answer, XtPointer) {
    int* a = static_cast<int*>(answer);
    // An answer already given stands: after OK has stored 1, a later destroy leaves the 1 alone.
    if (*a == 0) *a = 2;
}

// An information box is not waited for; once hidden by its button it goes.
void destroyWhenHidden(Widget box, XtPointer, XtPointer) { XtDestroyWidget(XtParent(box)); }

// Draws an hourglass of side n into a bitmap (least significant bit first,
// as X bitmaps are), wider by `grow` pixels on each side for the mask.
std::vector<unsigned char> hourglass(int n, int grow) {
    // Rows are padded to whole bytes: 16 pixels take 2 bytes, 32 take 4.
    int stride = (n + 7) / 8;
    std::vector<unsigned char> bits(static_cast<size_t>(stride * n), 0);
    int mid = n / 2;
    for (int y = 0; y < n; ++y) {
        // Half the width of the row's span. For n = 16, mid is 8: the frame rows get 7, row 2 gets
        // 6 * 6 / 8 + 1 = 5 and row 8, the neck, gets 1.
        int half;
        if (y < 2 || y >= n - 2)
            half = mid - 1;  // the frames at top and bottom
        else
            half = std::abs(y - mid) * (mid - 2) / mid + 1;
        half += grow;
        // The span is half open: half 7 around 8 sets columns 1 to 14, and with grow 1 columns 0
        // to 15.
        for (int x = mid - half; x < mid + half; ++x)
            if (x >= 0 && x < n) bits[static_cast<size_t>(y * stride + x / 8)] |= static_cast<unsigned char>(1 << (x % 8));
    }
    return bits;
}

}  // namespace

// Registers its own address as client data, so the object must stay where it is for as long as it
// watches the widget.
WidgetAlive::WidgetAlive(Widget w) : widget_(w) {
    if (widget_) XtAddCallback(widget_, XmNdestroyCallback, gone, this);
}

WidgetAlive::~WidgetAlive() {
    // Without this removal, a widget that outlives the guard would later write into a stack frame
    // that no longer exists.
    if (widget_) XtRemoveCallback(widget_, XmNdestroyCallback, gone, this);
}

void WidgetAlive::gone(Widget, XtPointer self, XtPointer) { static_cast<WidgetAlive*>(self)->widget_ = nullptr; }

// Copies the text and frees the buffer Motif allocated, so callers have nothing to release; a null
// widget reads as empty.
std::string textOf(Widget text) {
    if (!text) return std::string();
    char* s = XmTextGetString(text);
    std::string out = s ? s : "";
    XtFree(s);
    return out;
}

// An item whose text cannot be fetched under the default tag reads as an empty line, just like an
// item that is empty.
std::string itemText(XmString item) {
    char* s = nullptr;
    if (!item || !XmStringGetLtoR(item, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &s)) return std::string();
    std::string out = s ? s : "";
    XtFree(s);
    return out;
}

// Stores 1 for OK or Yes and 2 for Cancel or No in the int that cf_dialog waits on; other reasons
// leave it at 0 and the wait goes on.
void response(Widget, XtPointer answer, XtPointer callData) {
    auto* cbs = static_cast<XmAnyCallbackStruct*>(callData);
    int* a = static_cast<int*>(answer);
    if (!cbs || !a) return;
    if (cbs->reason == XmCR_OK) *a = 1;
    if (cbs->reason == XmCR_CANCEL) *a = 2;
}

// An information box returns 1 at once and removes itself later. The other kinds run a nested
// event loop until the answer is 1 or 2. Any callback of the program may run in that loop, so the
// caller's own widgets can be gone on return; callers that go on using them hold a WidgetAlive.
int cf_dialog(Widget w, int kind, const char* text, XtCallbackProc ok, XtCallbackProc cancel, XtCallbackProc help) {
    Widget parent = find_shell(w);
    if (!parent) parent = toplevel;
    Arg args[12];
    int n = 0;
    XmString message = XmStringCreateLtoR(const_cast<char*>(text ? text : ""),
                                          const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
    bool yesNo = kind == boxWarning || kind == boxQuestion;
    XmString okLabel = XmStringCreateLocalized(const_cast<char*>(editorText(yesNo ? 1 : 3)));
    XmString cancelLabel = XmStringCreateLocalized(const_cast<char*>(editorText(yesNo ? 2 : 4)));
    XmString helpLabel = XmStringCreateLocalized(const_cast<char*>(editorText(5)));
    // The title's number is computed from the kind, so the values of the box kinds and the order
    // of the title texts have to agree.
    XmString title = XmStringCreateLocalized(const_cast<char*>(editorText(5 + kind)));
    XtSetArg(args[n], XmNminWidth, 125); ++n;
    XtSetArg(args[n], XmNmessageAlignment, XmALIGNMENT_BEGINNING); ++n;
    XtSetArg(args[n], XmNmessageString, message); ++n;
    XtSetArg(args[n], XmNokLabelString, okLabel); ++n;
    XtSetArg(args[n], XmNcancelLabelString, cancelLabel); ++n;
    XtSetArg(args[n], XmNhelpLabelString, helpLabel); ++n;
    XtSetArg(args[n], XmNdialogTitle, title); ++n;
    XtSetArg(args[n], XmNdialogStyle, kind == boxInformation ? XmDIALOG_MODELESS : XmDIALOG_FULL_APPLICATION_MODAL); ++n;
    Widget box;
    switch (kind) {
    case boxWarning: box = XmCreateWarningDialog(parent, const_cast<char*>("warning"), args, n); break;
    case boxQuestion: box = XmCreateQuestionDialog(parent, const_cast<char*>("question"), args, n); break;
    case boxError: box = XmCreateErrorDialog(parent, const_cast<char*>("error"), args, n); break;
    default: box = XmCreateInformationDialog(parent, const_cast<char*>("info"), args, n); break;
    }
    // The box made its own copies of the strings when it was created.
    XmStringFree(message);
    XmStringFree(okLabel);
    XmStringFree(cancelLabel);
    XmStringFree(helpLabel);
    XmStringFree(title);

    int answer = 0;
    bool waits = kind != boxInformation;
    bool recordsOk = yesNo || (kind == boxError && !ok);
    if (recordsOk)
        XtAddCallback(box, XmNokCallback, response, &answer);
    else if (ok)
        XtAddCallback(box, XmNokCallback, ok, nullptr);
    // Without a Yes/No choice or a callback of its own the Cancel button is taken away, so a plain
    // error box shows only OK.
    if (yesNo)
        XtAddCallback(box, XmNcancelCallback, response, &answer);
    else if (cancel)
        XtAddCallback(box, XmNcancelCallback, cancel, nullptr);
    else
        XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
    if (help)
        XtAddCallback(box, XmNhelpCallback, help, nullptr);
    else
        XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
    Widget shell = XtParent(box);
    Atom deleteWindow = XmInternAtom(XtDisplay(box), const_cast<char*>("WM_DELETE_WINDOW"), False);
    // A box can vanish without a button being pressed; unless both ways are caught, the loop below
    // would never see an answer.
    if (waits) {
        XtAddCallback(box, XmNdestroyCallback, closedByManager, &answer);
        XmAddWMProtocolCallback(shell, deleteWindow, closedByManager, &answer);
    }
    if (!waits) XtAddCallback(box, XmNunmapCallback, destroyWhenHidden, nullptr);
    XtManageChild(box);
    XtPopup(shell, XtGrabNone);
    if (!waits) return 1;

    bool stillThere;
    {
        // The inner block ends the guard, and takes its callback off the box, before the box is
        // destroyed below.
        WidgetAlive boxAlive(box);
        while (answer == 0) XtAppProcessEvent(app, XtIMAll);
        stillThere = boxAlive.alive();
    }
    // The box may already be gone; the callbacks that point at this frame's
    // answer are taken off before it is destroyed, which may happen later.
    if (stillThere) {
        XtRemoveCallback(box, XmNdestroyCallback, closedByManager, &answer);
        XmRemoveWMProtocolCallback(shell, deleteWindow, closedByManager, &answer);
        if (recordsOk) XtRemoveCallback(box, XmNokCallback, response, &answer);
        if (yesNo) XtRemoveCallback(box, XmNcancelCallback, response, &answer);
        XtDestroyWidget(shell);
    }
    return answer;
}

void api_error_dialog(Widget w) {
    // Fetched before the box is shown, so that the test afterwards judges the same error the user
    // saw, whatever ran in the event loop.
    int code = zrCollectionError();
    cf_dialog(w, boxError, apiErrorText(code), nullptr, nullptr, nullptr);
    if (code == ZRCOL_NO_MEMORY) set_editor_cb(nullptr, reinterpret_cast<XtPointer>(actClose), nullptr);
}

namespace {
void create_wait_cursor(Widget w) {
    Display* d = XtDisplay(w);
    Window root = RootWindowOfScreen(XtScreen(w));
    unsigned int bw = 0, bh = 0;
    // Both directions must allow 32 pixels; a best size of 32 by 16, or a failed query, gives the
    // 16-pixel shape.
    int side = XQueryBestCursor(d, root, 32, 32, &bw, &bh) && bw >= 32 && bh >= 32 ? 32 : 16;
    std::vector<unsigned char> shape = hourglass(side, 0), mask = hourglass(side, 1);
    Pixmap s = XCreateBitmapFromData(d, root, reinterpret_cast<char*>(shape.data()), side, side);
    Pixmap m = XCreateBitmapFromData(d, root, reinterpret_cast<char*>(mask.data()), side, side);
    XColor black, white;
    black.pixel = BlackPixelOfScreen(XtScreen(w));
    white.pixel = WhitePixelOfScreen(XtScreen(w));
    Colormap cmap = DefaultColormapOfScreen(XtScreen(w));
    // XCreatePixmapCursor works from RGB values, so the screen's two pixels are looked up first.
    XQueryColor(d, cmap, &black);
    XQueryColor(d, cmap, &white);
    busyCursor = XCreatePixmapCursor(d, s, m, &black, &white, side == 32 ? 15 : 7, side == 32 ? 15 : 7);
    XFreePixmap(d, s);
    XFreePixmap(d, m);
}
}  // namespace

// Mode 1 shows the hourglass over the shell of w, any other mode removes it. Calls are not
// counted: a single removal undoes several settings. A shell that is not realized has no window
// yet and is left alone.
void setWaitCursor(int mode, Widget w) {
    Widget shell = find_shell(w);
    if (!shell || !XtIsRealized(shell)) return;
    if (busyCursor == None) create_wait_cursor(shell);
    if (mode == 1)
        XDefineCursor(XtDisplay(shell), XtWindow(shell), busyCursor);
    else
        XUndefineCursor(XtDisplay(shell), XtWindow(shell));
    // A caller that goes on to block would otherwise leave the request in Xlib's buffer and
    // exposed areas undrawn.
    XSync(XtDisplay(shell), False);
    XmUpdateDisplay(shell);
}

// A shell passed in is its own answer; null gives null.
Widget find_shell(Widget w) {
    while (w && !XtIsShell(w)) w = XtParent(w);
    return w;
}

Widget find_wm_shell(Widget w) {
    while (w && !XtIsWMShell(w)) w = XtParent(w);
    return w;
}

// Positions count from 1. The list scrolls only when the position is out of sight, and then brings
// it near the middle: with 100 items, 10 visible and position 50, the top becomes 45. Positions
// below 5 show the start, those above 95 the end.
void select_list_pos(Widget list, int position, Boolean notify) {
    int count = 0, top = 0, visible = 0;
    XtVaGetValues(list, XmNitemCount, &count, XmNtopItemPosition, &top, XmNvisibleItemCount, &visible, nullptr);
    XmListDeselectAllItems(list);
    XmListSelectPos(list, position, notify);
    if (count > visible && (position < top || position >= top + visible)) {
        int half = visible / 2;
        if (position < half)
            XmListSetPos(list, 1);
        else if (position > count - half)
            XmListSetBottomPos(list, count);
        else
            XmListSetPos(list, position - half);
    }
}

// Of several equal items the first is selected; without a match the old selection stays.
void select_list_item(Widget list, XmString item, Boolean notify) {
    int* positions = nullptr;
    int count = 0;
    if (XmListGetMatchPos(list, item, &positions, &count) && count > 0) select_list_pos(list, positions[0], notify);
    XtFree(reinterpret_cast<char*>(positions));
}

int findSubstringInList(Widget list, const char* text, Boolean notify) {
    int count = 0;
    XmStringTable items = nullptr;
    XtVaGetValues(list, XmNitemCount, &count, XmNitems, &items, nullptr);
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.push_back(itemText(items[i]));
    int* selected = nullptr;
    int selectedCount = 0;
    // 0 says that nothing is selected, since list positions start at 1.
    int first = XmListGetSelectedPos(list, &selected, &selectedCount) && selectedCount > 0 ? selected[0] : 0;
    XtFree(reinterpret_cast<char*>(selected));
    int at = nextMatch(lines, first, last_session_array_search_pos, text ? text : "");
    if (at < 0) {
        cf_dialog(list, boxError, editorFormat(86, text).c_str(), nullptr, nullptr, nullptr);
        return -1;
    }
    // nextMatch counts from 0 and the list from 1, so match 0 selects position 1.
    select_list_pos(list, at + 1, notify);
    last_session_array_search_pos = at;
    return 1;
}

// On success *subnet is a malloc'd string the caller must free; on -1 the user has been told and
// *subnet is untouched.
int calc_subnet(const char* address, const char* mask, char** subnet, Widget w) {
    if (check_ip_address(address) < 0) {
        cf_dialog(w, boxError, editorText(10), nullptr, nullptr, nullptr);
        return -1;
    }
    if (check_ip_address(mask) < 0) {
        cf_dialog(w, boxError, editorText(11), nullptr, nullptr, nullptr);
        return -1;
    }
    std::string out;
    subnetOf(address, mask, out);
    *subnet = strdup(out.c_str());
    return 1;
}
