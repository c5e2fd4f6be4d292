#include "ErrDiag.h"

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <Xm/MessageB.h>
#include <Xm/Xm.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

// Only the catalogue lookup of the security library: its header's types
// clash with the toolkit's.
const char* _zrsecMsg(int setn, int n, const char* s);

namespace {

void ended(Widget, XtPointer, XtPointer) { exit(1); }
void timedOut(XtPointer, XtIntervalId*) { exit(1); }

}  // namespace

void errDiag(const char* reason, const char* title) {
    const std::string text = std::string(_zrsecMsg(1, 78, "Remote execution failed: ")) + (reason ? reason : "");
    XtToolkitInitialize();
    XtAppContext app = XtCreateApplicationContext();
    int argc = 0;
    Display* display = XtOpenDisplay(app, nullptr, " ", "XRd", nullptr, 0, &argc, nullptr);
    if (!display) {
        fputs(_zrsecMsg(1, 79, "clientRsam: Cannot open display\n"), stderr);
        exit(1);
    }
    Widget shell = XtVaAppCreateShell(" ", "XRd", applicationShellWidgetClass, display, XmNmappedWhenManaged, False,
                                      nullptr);
    Widget box = XmCreateErrorDialog(shell, const_cast<char*>("cmdErr"), nullptr, 0);
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
    // Converted from the plain texts (their sizes with the NUL, as Xt asks).
    const std::string heading = title ? title : "";
    XtVaSetValues(box, XtVaTypedArg, XmNdialogTitle, XmRString, heading.c_str(), static_cast<int>(heading.size() + 1),
                  XtVaTypedArg, XmNmessageString, XmRString, text.c_str(), static_cast<int>(text.size() + 1), nullptr);
    XtAddCallback(box, XmNokCallback, ended, shell);
    XtAddCallback(box, XmNcancelCallback, ended, shell);
    XtManageChild(box);
    XtRealizeWidget(shell);
    // Nobody may be there to answer: the dialog does not wait for ever.
    XtAppAddTimeOut(app, 120000, timedOut, nullptr);
    XtAppMainLoop(app);
    exit(1);
}
