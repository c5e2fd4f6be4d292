// What every window of opmail uses: its texts, the busy cursor, the error
// and warning boxes, the dialog list, shells shown and hidden, file tests and
// the way out.
#include <X11/IntrinsicP.h>
#include <X11/cursorfont.h>
#include <Xm/CascadeB.h>
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <vector>

#include "widgets/Help.h"
#include "XzrApplShell.h"
#include "MailSending.h"
#include "OpmailGui.h"
#include "qzcat.h"
#include "qzwdb.h"

// Holds the state that opmail's windows share and the helpers they build on. Errors and warnings
// pass through one route: a modal box is made under the main shell, registered in the dialog list,
// filled with its text and then managed. The list is handed to the main shell after each change,
// and a destroy callback takes dead dialogs out of it. Both message boxes and the popup helpers
// rely on Motif showing a dialog shell when its child is managed. Leaving from the menu rewrites
// the folder first and then goes through the common exit, which ends the map session and the
// process.
QZ_DEFINE_MSG_CATALOG(_filteredMsg, "opmail.cat", Program)

AppResources data;
XtAppContext appContext = nullptr;
Widget mainShell = nullptr;
Widget messageList = nullptr;
Widget menuBar = nullptr;
MailFolder folder;
std::string userName;
std::string mailFile;
std::string actualMailFile;
std::string runDir;
bool sendImages = false;
bool Activity = false;
bool File_Open_Error = false;
XtIntervalId timeoutId = 0;
// Starts as not connected, so that bye closes the map session only after a connection has set this
// to 0.
int mapConnection = -1;

const char* msg(int number, const char* text) { return _filteredMsg(1, number, text); }

namespace {

// Registered dialogs in order of arrival, each at most once. Any change must be followed by
// handDialogsToShell, because the pointer and count given before no longer describe the vector.
std::vector<Widget> dialogs;
const size_t kMaxDialogs = 20;

// The top shell holds the list as it stands, so that the display shell
// keeps the dialogs over the window wherever it shows it.
void handDialogsToShell() {
    // While the main shell is being destroyed its dialogs' destroy callbacks still come through
    // here, and a dying widget must not be given new values.
    if (mainShell == nullptr || mainShell->core.being_destroyed) return;
    XtVaSetValues(mainShell, XzrNdialogs, dialogs.empty() ? nullptr : dialogs.data(), XzrNnumDialogs,
                  static_cast<Cardinal>(dialogs.size()), nullptr);
}

// Destroy callback set by registerDialog; without it the list would keep a pointer to a freed
// widget.
void forgetDialog(Widget w, XtPointer, XtPointer) {
    for (size_t i = 0; i < dialogs.size(); ++i)
        if (dialogs[i] == w) {
            dialogs.erase(dialogs.begin() + static_cast<long>(i));
            break;
        }
    handDialogsToShell();
}

// Makes a box with only an OK button, registered but not yet shown; showBox gives it its text and
// manages it. The main shell must exist, being the parent.
Widget messageBox(const char* title, unsigned char type) {
    Arg args[6];
    int n = 0;
    XmString t = XmStringCreateLocalized(const_cast<char*>(title));
    XtSetArg(args[n], XmNdialogTitle, t), ++n;
    XtSetArg(args[n], XmNautoUnmanage, True), ++n;
    XtSetArg(args[n], XmNdeleteResponse, XmDESTROY), ++n;
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL), ++n;
    XtSetArg(args[n], XmNdialogType, type), ++n;
    // This creates a dialog shell and returns the box inside it. The OK callback therefore
    // destroys the box's parent; destroying the box alone would leave the shell behind.
    Widget box = XmCreateMessageDialog(mainShell, const_cast<char*>("messageBox"), args, n);
    XmStringFree(t);
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
    // A box is made for every message; the one acknowledged goes.
    XtAddCallback(box, XmNokCallback, [](Widget w, XtPointer, XtPointer) { XtDestroyWidget(XtParent(w)); },
                  nullptr);
    registerDialog(box);
    return box;
}

void showBox(Widget box, const std::string& text) {
    // This form of string turns each newline into a line break, which texts of several lines such
    // as the one in checkTmpSpace need.
    XmString s = XmStringCreateLtoR(const_cast<char*>(text.c_str()), const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
    XtVaSetValues(box, XmNmessageString, s, nullptr);
    XmStringFree(s);
    XtManageChild(box);
}

}  // namespace

// Not counted: one call with false ends the busy state however many calls with true came before.
// The two cursors are made on first use and kept for later calls. Before the main shell is
// realized there is no window to set them on, so the call does nothing.
void setBusy(bool on) {
    static Cursor watch = 0, pointer = 0;
    if (!mainShell || !XtIsRealized(mainShell)) return;
    Display* dpy = XtDisplay(mainShell);
    if (on && !watch) watch = XCreateFontCursor(dpy, XC_watch);
    if (!on && !pointer) pointer = XCreateFontCursor(dpy, XC_left_ptr);
    XDefineCursor(dpy, XtWindow(mainShell), on ? watch : pointer);
    // The work that follows may not return to the event loop for a while; unflushed, the cursor
    // change could sit in the output buffer until it is over.
    XFlush(dpy);
}

void showError(const std::string& detail, const std::string& headline) {
    Widget box = messageBox(msg(79, "Error"), XmDIALOG_ERROR);
    // Runs after the callback from messageBox that destroys the shell. Xt puts the actual
    // destruction off until the event's dispatch ends, so the box is still there for OkError.
    XtAddCallback(box, XmNokCallback, OkError, nullptr);
    showBox(box, detail + headline);
}

void showWarning(const std::string& text) { showBox(messageBox(msg(80, "Warning"), XmDIALOG_WARNING), text); }

// A second registration of the same widget is ignored, so forgetDialog is attached just once to
// each listed dialog.
void registerDialog(Widget w) {
    for (Widget d : dialogs)
        if (d == w) return;
    // The list holds the first twenty; a dialog past them still works.
    if (dialogs.size() >= kMaxDialogs) return;
    dialogs.push_back(w);
    XtAddCallback(w, XmNdestroyCallback, forgetDialog, nullptr);
    handDialogsToShell();
}

namespace {

// Looks no further than the direct parent: a widget nested deeper in its shell gives null, and
// popupShell and popdownShell then return -1.
Widget shellOf(Widget w) {
    if (!w) return nullptr;
    if (XtIsShell(w)) return w;
    Widget p = XtParent(w);
    return p && XtIsShell(p) ? p : nullptr;
}

}  // namespace

namespace {

// A dialog shell shows while its child is managed.
void manageChildren(Widget shell, bool on) {
    // Xt returns a pointer to the shell's own array of children, not a copy, so it must not be
    // freed.
    WidgetList kids = nullptr;
    Cardinal n = 0;
    XtVaGetValues(shell, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    for (Cardinal i = 0; i < n; ++i) (on ? XtManageChild : XtUnmanageChild)(kids[i]);
}

}  // namespace

// Shows the shell that w is or sits directly in; 0, or -1 without one. grab counts only for shells
// that are not dialog shells, as a dialog's modality comes from its own dialog style.
int popupShell(Widget w, XtGrabKind grab) {
    Widget shell = shellOf(w);
    if (!shell) return -1;
    if (XmIsDialogShell(shell))
        manageChildren(shell, true);
    else
        XtPopup(shell, grab);
    return 0;
}

void closeFromWindowManager(Widget shell, XtCallbackProc close) {
    Atom wmDelete = XmInternAtom(XtDisplay(shell), const_cast<char*>("WM_DELETE_WINDOW"), False);
    // Motif would otherwise unmanage or destroy the window by itself on the close button; with
    // this, what happens is left to the callback, which gets null client data.
    XtVaSetValues(shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    XmAddWMProtocolCallback(shell, wmDelete, close, nullptr);
}

// Undoes popupShell by the same choice: a dialog shell hides when its children are unmanaged.
// Nothing is destroyed, so the window can be shown again.
int popdownShell(Widget w) {
    Widget shell = shellOf(w);
    if (!shell) return -1;
    if (XmIsDialogShell(shell))
        manageChildren(shell, false);
    else
        XtPopdown(shell);
    return 0;
}

// Makes a form as the pane and a label at its top, and returns the label. Callers attach their
// content below it and reach the form as the label's parent.
Widget paneTitle(Widget paned, const char* name, int number, const char* text) {
    Widget form = XtVaCreateManagedWidget(name, xmFormWidgetClass, paned, nullptr);
    XmString s = XmStringCreateLocalized(const_cast<char*>(msg(number, text)));
    Widget l = XtVaCreateManagedWidget("paneTitle", xmLabelWidgetClass, form, XmNlabelString, s, XmNtopAttachment,
                                       XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    XmStringFree(s);
    return l;
}

Widget imagePane(Widget paned, int height) {
    Widget title = paneTitle(paned, "imagePane", 51, "Image");
    // With the automatic policy the scrolled window handles the scrolling of its work widget
    // itself, so a picture larger than the pane needs no code here.
    return XtVaCreateManagedWidget("imageArea", xmScrolledWindowWidgetClass, XtParent(title), XmNscrollingPolicy,
                                   XmAUTOMATIC, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, title,
                                   XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                   XmNbottomAttachment, XmATTACH_FORM, XmNheight, height, nullptr);
}

// Returns the text widget, not the scrolled window round it. An editable pane gets 10 rows and a
// visible cursor, a read-only one 12 rows and none.
Widget textPane(Widget paned, const char* name, bool editable) {
    Widget title = paneTitle(paned, "textPane", 50, "Text");
    Arg args[4];
    int n = 0;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
    XtSetArg(args[n], XmNeditable, editable), ++n;
    XtSetArg(args[n], XmNcursorPositionVisible, editable), ++n;
    XtSetArg(args[n], XmNrows, editable ? 10 : 12), ++n;
    Widget text = XmCreateScrolledText(XtParent(title), const_cast<char*>(name), args, n);
    // The form's child is the scrolled window that Motif put round the text, so the attachments
    // belong on the text's parent; set on the text itself they would not place it in the form.
    XtVaSetValues(XtParent(text), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, title, XmNleftAttachment,
                  XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(text);
    return text;
}

// Follows symbolic links, so a link to a regular file passes, while directories, pipes and devices
// fail even when readable.
bool isReadableFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

void checkTmpSpace() {
    // Tests the run's own directory once it is set and /tmp before that. The warning doesn't stop
    // the caller, and it needs the main shell to exist.
    if (!tmpSpaceLow(runDir.empty() ? "/tmp" : runDir)) return;
    showWarning(msg(88, " The opmail uses the directory /tmp to build temporary files.\n Please check if there is free "
                        "space in it, \n otherwise it will not be possible to send or receive messages.\n"));
}

void bye(int status) {
    killHelpProcesses();
    if (mapConnection == 0) QZwDone();
    // What the image sender still reads stays; an empty directory goes.
    if (!runDir.empty()) rmdir(runDir.c_str());
    // Runs the destructors of globals such as folder, but not those of locals in the functions
    // that led here.
    exit(status);
}

void activateCB_menu1_p1_b6(Widget, XtPointer, XtPointer) {
    Activity = true;
    setBusy(true);
    // Off the screen before the rewrite, which may wait for a delivery.
    if (mainShell) {
        XtUnmapWidget(mainShell);
        // Waits until the server has handled the unmap; a request merely queued would leave the
        // window on the screen while the rewrite blocks.
        XSync(XtDisplay(mainShell), False);
    }
    // Done before the rewrite, so that no record still has a timer pending while the folder is
    // written out.
    for (MessageRecord& r : folder.records()) cancelRecordTimer(r);
    int rc = folder.rewrite();
    // The window is already gone, so a failure goes to standard error instead of a box. The
    // program still ends with status 0.
    if (rc != MailFolder::rewritten)
        fprintf(stderr, "%s%s\n", msg(74, "Error actualizing mail file data.\n"), folder.path().c_str());
    setBusy(false);
    bye(0);
}

// Letters and digits are kept and each run of other characters becomes one underscore. The suffix
// is added as it stands, so its underscore is not merged: "Save As..." with "_i" gives
// "menuBar_Save_As__i".
std::string widgetName(const char* label, const char* suffix) {
    std::string name = "menuBar_";
    bool underscore = false;
    for (const char* p = label; *p; ++p) {
        // isalnum is undefined for negative values, which plain char can hold for accented
        // letters.
        unsigned char c = static_cast<unsigned char>(*p);
        if (isalnum(c)) {
            name += static_cast<char>(c);
            underscore = false;
        } else if (!underscore) {
            name += '_';
            underscore = true;
        }
    }
    return name + suffix;
}

Widget createMenuBar(Widget form) {
    Widget bar = XmCreateMenuBar(form, const_cast<char*>("menuBar"), nullptr, 0);
    XtVaSetValues(bar, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, XmNmenuAccelerator, "<KeyUp>F10", nullptr);
    XtManageChild(bar);
    return bar;
}

Widget addMenu(Widget bar, const char* title, char mnemonic, bool help) {
    std::string pane = widgetName(title, "_p");
    // The pane must exist before the cascade button, which takes it as its submenu. It is not
    // managed here, because Motif posts it when the cascade is opened.
    Widget pulldown = XmCreatePulldownMenu(bar, const_cast<char*>(pane.c_str()), nullptr, 0);
    XmString t = XmStringCreateLocalized(const_cast<char*>(title));
    Widget cascade = XtVaCreateManagedWidget(widgetName(title, "_b").c_str(), xmCascadeButtonWidgetClass, bar,
                                             XmNlabelString, t, XmNmnemonic, static_cast<KeySym>(mnemonic),
                                             XmNsubMenuId, pulldown, nullptr);
    XmStringFree(t);
    // Motif keeps one help button per bar and sets it apart at the end, so a later call with help
    // replaces the earlier choice.
    if (help) XtVaSetValues(bar, XmNmenuHelpWidget, cascade, nullptr);
    return pulldown;
}

// Only the pointer data is kept, so what it points to must live as long as the item. A null cb
// gives an item that does nothing when chosen. The widget's name comes from the label, so changing
// or translating a label changes the name too.
Widget addMenuItem(Widget pulldown, const char* label, char mnemonic, XtCallbackProc cb, XtPointer data) {
    XmString t = XmStringCreateLocalized(const_cast<char*>(label));
    Widget b = XtVaCreateManagedWidget(widgetName(label, "_i").c_str(), xmPushButtonWidgetClass, pulldown,
                                       XmNlabelString, t, XmNmnemonic, static_cast<KeySym>(mnemonic), nullptr);
    XmStringFree(t);
    if (cb) XtAddCallback(b, XmNactivateCallback, cb, data);
    return b;
}
