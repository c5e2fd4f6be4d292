/*
 * Builds the message, file selection and pop-up boxes and runs the Xt event loop. The creators use
 * the pending argument list and name buffer of the widget creators: each queues its strings,
 * creates the dialog, clears the count and frees the strings. The Show functions format a text,
 * build a box under toplevel and return once it is managed, without waiting for an answer. The
 * loop functions work on app_c, so both globals must be set before these are used.
 */
#include "widgets/Dialogs.h"

#include <Xm/FileSB.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "CreateArgs.h"
#include "widgets/Create.h"
#include "widgets/WidgetShield.h"

// Parent of the boxes the Show functions put up.
Widget toplevel = nullptr;
XtAppContext app_c = nullptr;

namespace {

const char kFile[] = "Dialogs.cpp";

// The list keeps only the pointer, so the caller must hold the string until the dialog exists and
// then free it, whether or not the list had room for it.
XmString queueMessage(const char* text) {
    XmString s = MakeXmString(text);
    wlib::queueArg(XmNmessageString, reinterpret_cast<XtArgVal>(s));
    return s;
}

// Pressing the button unmanages and destroys the dialog.
void dropOn(Widget dialog, unsigned char child) {
    Widget b = XmMessageBoxGetChild(dialog, child);
    // The dialog travels as client data, because DropWidget destroys that and not the button that
    // was pressed.
    if (b) XtAddCallback(b, XmNactivateCallback, DropWidget, dialog);
}

void unmanageChild(Widget dialog, unsigned char child) {
    Widget b = XmMessageBoxGetChild(dialog, child);
    if (b) XtUnmanageChild(b);
}

void dropOnDialog(Widget dialog, bool ok, bool cancel) {
    if (ok) dropOn(dialog, XmDIALOG_OK_BUTTON);
    if (cancel) dropOn(dialog, XmDIALOG_CANCEL_BUTTON);
}

// A box is titled with a word the operator reads ("Error") or the program's
// name, never with its widget's: a box whose caller queued no title would
// be titled by the toolkit with its shell's name ("Error_popup"). Answers
// the string queued, for the caller to free after the creation (null when
// the caller gave a title of its own).
XmString queueTitleUnlessGiven(const char* title) {
    // Names are compared by content, since a caller's copy of a resource name may sit at another
    // address.
    for (Cardinal i = 0; i < wlib::argCount(); ++i)
        if (strcmp(widgetArgs[i].name, XmNdialogTitle) == 0 || strcmp(widgetArgs[i].name, XmNtitle) == 0)
            return nullptr;
    XmString s = MakeXmString(title);
    // A full list did not take the pointer, so the string is freed here; null then tells the
    // caller there is nothing left to free.
    if (!wlib::queueArg(XmNdialogTitle, reinterpret_cast<XtArgVal>(s))) {
        XmStringFree(s);
        return nullptr;
    }
    return s;
}

void freeTitle(XmString title) {
    if (title != nullptr) XmStringFree(title);
}

// The program's own name, for a box that says no kind of its own.
const char* programName(Widget w) {
    String name = nullptr, cls = nullptr;
    // The strings belong to Xt and must not be freed.
    XtGetApplicationNameAndClass(XtDisplay(w), &name, &cls);
    return name != nullptr && *name ? name : "";
}

}  // namespace

// Takes the parent's application name as title when the caller queued none, and connects no
// button: closing and destroying the box is up to the caller.
Widget CreateMessageDialog(Widget parent, const char* name) {
    static int counter;
    MakeUniqueName(name, "messagebox", &counter);
    // programName needs a display, which it gets from the parent, so without a parent no title is
    // queued.
    XmString title = parent != nullptr ? queueTitleUnlessGiven(programName(parent)) : nullptr;
    Widget w = wsXmCreateMessageDialog(kFile, __LINE__, "XmCreateMessageDialog", parent, _nptr, widgetArgs,
                                       wlib::argCount());
    widgetArgCnt = 0;
    freeTitle(title);
    return w;
}

// With keep zero, OK destroys the box; otherwise its lifetime is the caller's affair. Cancel is
// hidden either way, and the box comes back unmanaged.
Widget CreateErrorDialog(Widget parent, const char* name, const char* text, int keep) {
    static int counter;
    MakeUniqueName(name, "error", &counter);
    XmString s = queueMessage(text);
    XmString title = queueTitleUnlessGiven(_util_libMsg(1, 6, "Error"));
    Widget w = wsXmCreateErrorDialog(kFile, __LINE__, "XmCreateErrorDialog", parent, _nptr, widgetArgs,
                                     wlib::argCount());
    widgetArgCnt = 0;
    XmStringFree(s);
    freeTitle(title);
    if (!w) return w;
    if (!keep) dropOnDialog(w, true, false);
    unmanageChild(w, XmDIALOG_CANCEL_BUTTON);
    return w;
}

// Here Cancel stays visible, so with keep zero both buttons have to destroy the box.
Widget CreateWarningDialog(Widget parent, const char* name, const char* text, int keep) {
    static int counter;
    MakeUniqueName(name, "warn", &counter);
    XmString s = queueMessage(text);
    XmString title = queueTitleUnlessGiven(_util_libMsg(1, 7, "Warning"));
    Widget w = wsXmCreateWarningDialog(kFile, __LINE__, "XmCreateWarningDialog", parent, _nptr, widgetArgs,
                                       wlib::argCount());
    widgetArgCnt = 0;
    XmStringFree(s);
    freeTitle(title);
    if (w && !keep) dropOnDialog(w, true, true);
    return w;
}

// With keep zero either answer destroys the box, and neither is reported by this function; a
// caller who needs the answer adds callbacks to the returned dialog.
Widget CreateQuestionDialog(Widget parent, const char* name, const char* text, int keep) {
    static int counter;
    MakeUniqueName(name, "question", &counter);
    XmString s = queueMessage(text);
    XmString title = queueTitleUnlessGiven(_util_libMsg(1, 26, "Question"));
    Widget w = wsXmCreateQuestionDialog(kFile, __LINE__, "XmCreateQuestionDialog", parent, _nptr, widgetArgs,
                                        wlib::argCount());
    widgetArgCnt = 0;
    XmStringFree(s);
    freeTitle(title);
    if (w && !keep) dropOnDialog(w, true, true);
    return w;
}

Widget CreateInformationDialog(Widget parent, const char* name, const char* text, int keep) {
    static int counter;
    MakeUniqueName(name, "inform", &counter);
    XmString s = queueMessage(text);
    XmString title = queueTitleUnlessGiven(_util_libMsg(1, 5, "Information"));
    // Turns off the bulletin board's automatic centring over its parent, so the box's own position
    // applies.
    wlib::queueArg(XmNdefaultPosition, False);
    Widget w = XmCreateInformationDialog(parent, _nptr, widgetArgs, wlib::argCount());
    widgetArgCnt = 0;
    XmStringFree(s);
    freeTitle(title);
    if (!w) return w;
    if (!keep) dropOnDialog(w, true, true);
    unmanageChild(w, XmDIALOG_CANCEL_BUTTON);
    unmanageChild(w, XmDIALOG_HELP_BUTTON);
    return w;
}

namespace {

enum class BoxKind { error, warning, info };

void showBox(BoxKind kind, const char* format, va_list ap) {
    // A longer text is cut to the buffer, never written past it.
    char text[2048];
    // At most 2047 characters and the terminator fit. The format follows printf rules, so a
    // literal percent sign is written twice.
    vsnprintf(text, sizeof text, format, ap);
    const char* title = kind == BoxKind::error     ? _util_libMsg(1, 6, "Error")
                        : kind == BoxKind::warning ? _util_libMsg(1, 7, "Warning")
                                                   : _util_libMsg(1, 5, "Information");
    XmString t = MakeXmString(title);
    // Queued before the creator runs, so queueTitleUnlessGiven finds it and adds no second title.
    // The string is owned here and freed after the creation.
    wlib::queueArg(XmNdialogTitle, reinterpret_cast<XtArgVal>(t));
    // The title doubles as the widget name, so resource files address these boxes by it. Error and
    // warning boxes pass keep 0 and are destroyed by OK.
    Widget w = kind == BoxKind::error     ? CreateErrorDialog(toplevel, title, text, 0)
               : kind == BoxKind::warning ? CreateWarningDialog(toplevel, title, text, 0)
                                          : CreateInformationDialog(toplevel, title, text, 1);
    XmStringFree(t);
    if (!w) return;
    // CreateInformationDialog has already hidden these two buttons for its own box.
    if (kind != BoxKind::info) {
        unmanageChild(w, XmDIALOG_HELP_BUTTON);
        unmanageChild(w, XmDIALOG_CANCEL_BUTTON);
    }
    XtManageChild(w);
}

}  // namespace

void ShowErrorMessage(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    showBox(BoxKind::error, format, ap);
    va_end(ap);
}

void ShowWarningMessage(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    showBox(BoxKind::warning, format, ap);
    va_end(ap);
}

void ShowInfoMessage(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    showBox(BoxKind::info, format, ap);
    va_end(ap);
}

// ---- file selection --------------------------------------------------------

namespace {

// One per open dialog, on the heap, because the callbacks need it long after the creator has
// returned.
struct FileSelection {
    Widget dialog;
    XtPointer clientData;
    FileSelectionProc ok;
    FileSelectionProc cancel;
};

// The dialog goes after the caller's procedure; its record goes with the
// widget, however the widget goes (a parent destroyed with it, say).
void endSelection(FileSelection* rec, FileSelectionProc proc, XtPointer callData) {
    // Read before the caller's procedure runs; the record is not touched afterwards, in case the
    // procedure destroys the dialog and the record with it.
    Widget dialog = rec->dialog;
    if (proc) proc(dialog, rec->clientData, callData);
    DropWidget(dialog, dialog, nullptr);
}

// Runs from the destroy callback, the one place a record is freed once its dialog exists.
void forgetSelection(Widget, XtPointer clientData, XtPointer) { delete static_cast<FileSelection*>(clientData); }

}  // namespace

// Either button runs the caller's procedure, if there is one, and then destroys the dialog, so the
// procedures must take what they need from the call data before returning. A null directory or
// pattern is passed on as an empty string.
Widget CreateFileSelectionDialog(Widget parent, const char* name, const char* directory, const char* pattern,
                                 XtPointer clientData, FileSelectionProc okProc, FileSelectionProc cancelProc) {
    static int counter;
    MakeUniqueName(name, "file", &counter);
    XmString dir = MakeXmString(directory);
    XmString mask = MakeXmString(pattern);
    wlib::queueArg(XmNdirectory, reinterpret_cast<XtArgVal>(dir));
    wlib::queueArg(XmNdirMask, reinterpret_cast<XtArgVal>(mask));
    auto* rec = new FileSelection{nullptr, clientData, okProc, cancelProc};
    XmString title = queueTitleUnlessGiven(_util_libMsg(1, 27, "File Selection"));
    Widget w = wsXmCreateFileSelectionDialog(kFile, __LINE__, "XmCreateFileSelectionDialog", parent, _nptr,
                                             widgetArgs, wlib::argCount());
    widgetArgCnt = 0;
    freeTitle(title);
    XmStringFree(dir);
    XmStringFree(mask);
    if (!w) {
        // Without a widget there will be no destroy callback, so the record is freed here.
        delete rec;
        return w;
    }
    Widget list = XmFileSelectionBoxGetChild(w, XmDIALOG_LIST);
    // Keeps the file list's vertical scroll bar shown even when all names fit.
    if (list) XtVaSetValues(list, XmNscrollBarDisplayPolicy, XmSTATIC, nullptr);
    rec->dialog = w;
    XtAddCallback(w, XmNcancelCallback, FileCancel, rec);
    XtAddCallback(w, XmNokCallback, FileFound, rec);
    XtAddCallback(w, XmNdestroyCallback, forgetSelection, rec);
    return w;
}

// The client data must be the record made by CreateFileSelectionDialog, so this cannot serve as a
// callback on other dialogs.
void FileFound(Widget, XtPointer clientData, XtPointer callData) {
    auto* rec = static_cast<FileSelection*>(clientData);
    endSelection(rec, rec->ok, callData);
}

void FileCancel(Widget, XtPointer clientData, XtPointer callData) {
    auto* rec = static_cast<FileSelection*>(clientData);
    endSelection(rec, rec->cancel, callData);
}

// ---- event loop ------------------------------------------------------------

void ProcessEvent(XtAppContext appContext, XtInputMask mask) { XtAppProcessEvent(appContext, mask); }

// Handles waiting input of the kinds in the mask and returns without blocking. It stops as soon as
// nothing waiting matches, leaving the other kinds queued.
void ProcessPendingMask(XtInputMask mask) {
    XtInputMask pending;
    while ((pending = XtAppPending(app_c)) != 0) {
        XtInputMask kinds = pending & mask;
        if (!kinds) return;
        // X events go first: with an X event and a timer both waiting, this pass takes the X event
        // and a later one the timer. Only kinds known to be waiting are asked for, because
        // XtAppProcessEvent would otherwise block.
        XtAppProcessEvent(app_c, (kinds & XtIMXEvent) ? XtIMXEvent : kinds);
    }
}

// Blocks until something of the given kinds arrives, unlike ProcessPendingMask.
void ProcessNextMask(XtInputMask mask) { XtAppProcessEvent(app_c, mask); }

void ProcessPendingEvents() { ProcessPendingMask(XtIMAll); }

void ProcessNextEvent() { ProcessNextMask(XtIMAll); }

// Sleeps in ProcessNextEvent until there is input, then drains what has piled up. It never
// returns, so the program has to end from within a callback.
void MainLoop() {
    for (;;) {
        ProcessNextEvent();
        ProcessPendingEvents();
    }
}
