// The end of the program when the operator's session ends elsewhere: a
// logout of the same account in another shell, or an administrator's forced
// log-off, makes the security library send SIGTERM to the session's
// programs. One account has one session on a station, so the map program
// goes too; it says so first rather than vanishing.
#include <X11/Intrinsic.h>
#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include <cstring>
#include <string>

#include "CoreInternal.h"
#include "qztl.h"
#include "widgets/Dialogs.h"

namespace {

// How long the notice stays before the program ends without an answer.
constexpr unsigned long kNoticeMs = 10000;

bool noticeDone = false;
bool timedOut = false;

void closeNotice(Widget, XtPointer, XtPointer) { noticeDone = true; }
void noticeTimeout(XtPointer, XtIntervalId*) {
    timedOut = true;
    noticeDone = true;
}

}  // namespace

namespace appcore {

bool endsSession(const char* senderName) {
    if (senderName == nullptr) return false;
    for (const char* name : {"zrauth", "zrsecd", "zrsecltd"})
        if (std::strcmp(senderName, name) == 0) return true;
    return false;
}

void announceSessionEnd(const char* senderName) {
    const char* by = std::strcmp(senderName, "zrauth") == 0 ? "a logout of this account" : "the security service";
    QZuLogS(80, 8, "qzw", 6, 0, "Ending: the user's session was ended by %s (signal from %s)", by, senderName);
    const std::string text = std::string("Your session on this station has been ended by ") + by +
                             ".\nAn account has one session on a station: the map program closes now.";
    if (toplevel == nullptr || app_c == nullptr) return;

    Arg args[2];
    XmString message = XmStringCreateLocalized(const_cast<char*>(text.c_str()));
    XmString title = XmStringCreateLocalized(const_cast<char*>("Session Ended"));
    XtSetArg(args[0], XmNmessageString, message);
    XtSetArg(args[1], XmNdialogTitle, title);
    Widget box = XmCreateWarningDialog(toplevel, const_cast<char*>("sessionEnded"), args, 2);
    XmStringFree(message);
    XmStringFree(title);
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
    XtAddCallback(box, XmNokCallback, closeNotice, nullptr);
    noticeDone = timedOut = false;
    XtIntervalId timer = XtAppAddTimeOut(app_c, kNoticeMs, noticeTimeout, nullptr);
    XtManageChild(box);
    while (!noticeDone) XtAppProcessEvent(app_c, XtIMAll);
    if (!timedOut) XtRemoveTimeOut(timer);
    XtDestroyWidget(box);
}

}  // namespace appcore
