// The launcher's error box: its own application on the display of the
// environment, since the program that called it has none yet.
#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ErrDiag.h"

namespace {

struct Resources {
    int timeout;
};

XtResource kResources[] = {
    {const_cast<char*>("timeout"), const_cast<char*>("Timeout"), XtRInt, sizeof(int), XtOffsetOf(Resources, timeout),
     XtRImmediate, reinterpret_cast<XtPointer>(60000)},
};

}  // namespace

void errDiag_CB(Widget w, XtPointer clientData, XtPointer) {
    Widget shell = static_cast<Widget>(clientData);
    Display* dpy = XtDisplay(w);
    if (XtWindow(shell)) XUnmapWindow(dpy, XtWindow(XtParent(w)));
    XCloseDisplay(dpy);
    std::exit(1);
}

void T_errDiag_CB(XtPointer, XtIntervalId*) { std::exit(1); }

void errDiag(const char* reason, const char* title) {
    std::string message = std::string(_xkq_libMsg(1, 78, "Remote execution failed: ")) + (reason ? reason : "");
    int argc = 0;
    char* argv[] = {nullptr};
    XtToolkitInitialize();
    XtAppContext app = XtCreateApplicationContext();
    Display* dpy = XtOpenDisplay(app, nullptr, " ", "XRd", nullptr, 0, &argc, argv);
    if (dpy == nullptr) {
        std::fputs(_xkq_libMsg(1, 79, "clientRsam: Cannot open display\n"), stderr);
        std::exit(1);
    }
    Widget shell = XtVaAppCreateShell(" ", "XRd", applicationShellWidgetClass, dpy, XmNmappedWhenManaged, False,
                                      nullptr);
    Resources res{};
    XtGetApplicationResources(shell, &res, kResources, XtNumber(kResources), nullptr, 0);

    XmString text = XmStringCreateLocalized(const_cast<char*>(message.c_str()));
    XmString head = XmStringCreateLocalized(const_cast<char*>(title ? title : ""));
    Arg args[2];
    XtSetArg(args[0], XmNmessageString, text);
    XtSetArg(args[1], XmNdialogTitle, head);
    Widget box = XmCreateErrorDialog(shell, const_cast<char*>("cmdErr"), args, 2);
    XmStringFree(text);
    XmStringFree(head);
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
    XtAddCallback(box, XmNokCallback, errDiag_CB, shell);
    XtAddCallback(box, XmNcancelCallback, errDiag_CB, shell);
    XtAppAddTimeOut(app, static_cast<unsigned long>(res.timeout > 0 ? res.timeout : 60000), T_errDiag_CB, nullptr);
    XtRealizeWidget(shell);
    XtManageChild(box);
    XtAppMainLoop(app);
    std::exit(1);
}
