#include "QueryWindow.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>
#include <stdio.h>

#include "widgets/Help.h"
#include "MessageBoxes.h"
#include "ProfileLines.h"

namespace zrsadmin {

namespace {

const char* msg(int n, const char* text) { return adminText(n, text); }

XmString xms(const std::string& s) { return XmStringCreateLocalized(const_cast<char*>(s.c_str())); }

Widget button(Widget parent, const char* name, const char* label) {
    XmString s = xms(label);
    Widget w = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent, XmNlabelString, s, nullptr);
    XmStringFree(s);
    return w;
}

// A box of the kind on the parent; OK (and Cancel) make it go.
Widget box(Widget parent, const char* name, unsigned char type, const std::string& title, const std::string& text,
           bool withCancel) {
    XmString t = xms(title), m = xms(text);
    Arg args[3];
    XtSetArg(args[0], XmNdialogTitle, t);
    XtSetArg(args[1], XmNmessageString, m);
    XtSetArg(args[2], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    Widget b = XmCreateMessageDialog(parent, const_cast<char*>(name), args, 3);
    XtVaSetValues(b, XmNdialogType, type, nullptr);
    XmStringFree(t);
    XmStringFree(m);
    if (!withCancel) XtUnmanageChild(XmMessageBoxGetChild(b, XmDIALOG_CANCEL_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(b, XmDIALOG_HELP_BUTTON));
    auto gone = [](Widget w, XtPointer, XtPointer) { closeDialog(w); };
    XtAddCallback(b, XmNokCallback, gone, nullptr);
    XtAddCallback(b, XmNcancelCallback, gone, nullptr);
    return b;
}

}  // namespace

QueryWindow::QueryWindow(Widget parent, int level) : UIComponent("QueryWindowEUI"), level_(level) {
    XmString title = xms(msg(119, "Logged In Users"));
    Arg args[4];
    XtSetArg(args[0], XmNdialogTitle, title);
    XtSetArg(args[1], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    XtSetArg(args[2], XmNwidth, 810);
    XtSetArg(args[3], XmNheight, 300);
    dialog_ = XmCreateFormDialog(parent, const_cast<char*>("topadmin"), args, 4);
    _w = dialog_;
    InstallDestroyHandler();
    XmStringFree(title);
    XtVaSetValues(dialog_, XmNautoUnmanage, False, nullptr);
    Widget column = XtVaCreateManagedWidget("buttons", xmRowColumnWidgetClass, dialog_, XmNorientation, XmVERTICAL,
                                            XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 30, XmNrightAttachment,
                                            XmATTACH_FORM, XmNrightOffset, 10, nullptr);
    logoff_ = button(column, "logoffButton", msg(120, "Logoff"));
    message_ = button(column, "messageButton", msg(121, "Message..."));
    Widget refresh = button(column, "refreshButton", msg(122, "Refresh"));
    Widget close = button(column, "closeButton", msg(112, "Close"));
    Widget help = button(column, "helpButton", msg(10, "Help"));
    XtAddCallback(help, XmNactivateCallback, help_CB, const_cast<char*>("security/Users/query"));
    XmString t = xms(msg(110, "User      Group     Client                         Time Logged-in             "));
    Widget label = XtVaCreateManagedWidget("title", xmLabelWidgetClass, dialog_, XmNlabelString, t, XmNtopAttachment,
                                           XmATTACH_FORM, XmNtopOffset, 10, XmNleftAttachment, XmATTACH_FORM,
                                           XmNleftOffset, 10, nullptr);
    XmStringFree(t);
    Arg largs[2];
    XtSetArg(largs[0], XmNselectionPolicy, XmSINGLE_SELECT);
    XtSetArg(largs[1], XmNvisibleItemCount, 10);
    list_ = XmCreateScrolledList(dialog_, const_cast<char*>("SLBusers"), largs, 2);
    XtVaSetValues(XtParent(list_), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, label, XmNleftAttachment,
                  XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, column,
                  XmNrightOffset, 10, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10, nullptr);
    XtManageChild(list_);
    XtAddCallback(list_, XmNsingleSelectionCallback, onSelect, this);
    XtAddCallback(logoff_, XmNactivateCallback, onLogoff, this);
    XtAddCallback(message_, XmNactivateCallback, onMessage, this);
    XtAddCallback(refresh, XmNactivateCallback, onRefresh, this);
    XtAddCallback(close, XmNactivateCallback, onClose, this);
}

void QueryWindow::error(const char* title, const std::string& text) {
    logError(std::string(title) + " " + text, __FILE__, __LINE__);
    XtManageChild(box(XtParent(XtParent(dialog_)), "queryError", XmDIALOG_ERROR, title, text, false));
}

void QueryWindow::show(const std::string& user) {
    if (level_ != 22) {
        char text[200];
        if (level_ == 23)
            snprintf(text, sizeof text, "%s", msg(45, "Security Server is OFF\nCan't query users."));
        else
            snprintf(text, sizeof text, "%s(%d)", msg(47, "Unexpected Error Message"), level_);
        error(msg(44, "Message Error:"), text);
        return;
    }
    user_ = user;
    const int err = fill();
    if (err) {
        char text[200];
        snprintf(text, sizeof text, "%s:%d\n%s", msg(43, "ERROR"), err,
                 msg(46, "Unable to obtain\nlogin information\nfrom server."));
        error(msg(44, "Message Error:"), text);
        return;
    }
    XtManageChild(dialog_);
}

int QueryWindow::fill() {
    std::vector<SessionLine> lines;
    const int err = querySessions(user_, lines);
    if (err) return err;
    lines_ = lines;
    XmListDeleteAllItems(list_);
    for (const SessionLine& l : lines_) {
        XmString s = xms(l.text);
        XmListAddItemUnselected(list_, s, 0);
        XmStringFree(s);
    }
    XtSetSensitive(logoff_, False);
    XtSetSensitive(message_, False);
    return 0;
}

const SessionLine* QueryWindow::selected() const {
    int* positions = nullptr;
    int count = 0;
    if (!XmListGetSelectedPos(list_, &positions, &count) || count < 1) return nullptr;
    const int at = positions[0] - 1;
    XtFree(reinterpret_cast<char*>(positions));
    return at >= 0 && at < static_cast<int>(lines_.size()) ? &lines_[at] : nullptr;
}

// A click on a process selects its user's line.
void QueryWindow::onSelect(Widget, XtPointer self, XtPointer call) {
    auto* q = static_cast<QueryWindow*>(self);
    auto* cbs = static_cast<XmListCallbackStruct*>(call);
    int at = cbs ? cbs->item_position - 1 : -1;
    while (at > 0 && at < static_cast<int>(q->lines_.size()) && q->lines_[at].isProcess) --at;
    if (at >= 0 && cbs && at != cbs->item_position - 1) XmListSelectPos(q->list_, at + 1, False);
    const bool any = q->selected() != nullptr;
    XtSetSensitive(q->logoff_, any);
    XtSetSensitive(q->message_, any);
}

void QueryWindow::onRefresh(Widget, XtPointer self, XtPointer) {
    auto* q = static_cast<QueryWindow*>(self);
    if (const int err = q->fill()) {
        char text[200];
        snprintf(text, sizeof text, "%s(%d)\n%s", msg(43, "ERROR"), err, msg(113, "Cannot refresh query users."));
        q->error(msg(114, "Server Error Message"), text);
    }
}

void QueryWindow::onMessage(Widget, XtPointer self, XtPointer) {
    auto* q = static_cast<QueryWindow*>(self);
    const SessionLine* line = q->selected();
    if (!line) return;
    q->target_ = *line;
    std::string title = std::string(msg(123, "Send Message to")) + " " + line->login;
    XmString t = xms(title);
    Arg args[3];
    XtSetArg(args[0], XmNdialogTitle, t);
    XtSetArg(args[1], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    XtSetArg(args[2], XmNwidth, 405);
    Widget d = XmCreateFormDialog(q->dialog_, const_cast<char*>("messDlg"), args, 3);
    XmStringFree(t);
    XtVaSetValues(d, XmNautoUnmanage, False, XmNfractionBase, 100, nullptr);
    Widget send = button(d, "Send", msg(111, "Send"));
    Widget cancel = button(d, "Cancel", msg(3, "Cancel"));
    XtVaSetValues(send, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10, XmNleftAttachment,
                  XmATTACH_POSITION, XmNleftPosition, 20, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 40,
                  nullptr);
    XtVaSetValues(cancel, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10, XmNleftAttachment,
                  XmATTACH_POSITION, XmNleftPosition, 60, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 80,
                  nullptr);
    XmString c = xms(msg(124, "Message:"));
    Widget label = XtVaCreateManagedWidget("messageLabel", xmLabelWidgetClass, d, XmNlabelString, c, XmNtopAttachment,
                                           XmATTACH_FORM, XmNtopOffset, 10, XmNleftAttachment, XmATTACH_FORM,
                                           XmNleftOffset, 10, nullptr);
    XmStringFree(c);
    XtVaCreateManagedWidget("message", xmTextWidgetClass, d, XmNeditMode, XmMULTI_LINE_EDIT, XmNrows, 5,
                            XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, label, XmNleftAttachment, XmATTACH_FORM,
                            XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10,
                            XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, send, XmNbottomOffset, 10,
                            nullptr);
    XtAddCallback(send, XmNactivateCallback, onSend, q);
    XtAddCallback(
        cancel, XmNactivateCallback, [](Widget w, XtPointer, XtPointer) { closeDialog(XtParent(w)); },
        nullptr);
    q->messageDialog_ = d;
    XtManageChild(d);
}

void QueryWindow::onSend(Widget, XtPointer self, XtPointer) {
    auto* q = static_cast<QueryWindow*>(self);
    Widget d = q->messageDialog_;
    char* text = XmTextGetString(XtNameToWidget(d, "message"));
    const int rc = messageSession(q->target_, text ? text : "");
    XtFree(text);
    q->messageDialog_ = nullptr;
    closeDialog(d);
    char out[400];
    if (rc) {
        snprintf(out, sizeof out, "%s(%d)\n%s\n%s.", msg(43, "ERROR"), rc, msg(48, "Cannot send message to "),
                 q->target_.login.c_str());
        q->error(msg(44, "Message Error:"), out);
    } else {
        snprintf(out, sizeof out, "%s\n%s", msg(49, "Message was sent to"), q->target_.login.c_str());
        XtManageChild(box(q->dialog_, "messageSent", XmDIALOG_INFORMATION, msg(16, "Information"), out, false));
    }
}

void QueryWindow::onLogoff(Widget, XtPointer self, XtPointer) {
    auto* q = static_cast<QueryWindow*>(self);
    const SessionLine* line = q->selected();
    if (!line) return;
    q->target_ = *line;
    char text[300];
    snprintf(text, sizeof text, "%s \"%s\".\n%s", msg(116, "LogOff user"), line->login.c_str(), msg(117, "Confirm ?"));
    Widget b = box(q->dialog_, "logoffConfirm", XmDIALOG_QUESTION, msg(118, "LogOff Confirmation"), text, true);
    XtAddCallback(b, XmNokCallback, onLogoffConfirmed, q);
    XtManageChild(b);
}

void QueryWindow::onLogoffConfirmed(Widget, XtPointer self, XtPointer) {
    auto* q = static_cast<QueryWindow*>(self);
    if (const int rc = logoffSession(q->target_)) {
        char text[200];
        snprintf(text, sizeof text, "%s(%d)\n%s", msg(43, "ERROR"), rc, msg(125, "Cannot LogOff this user."));
        q->error(msg(114, "Server Error Message"), text);
    }
}

void QueryWindow::onClose(Widget, XtPointer self, XtPointer) { XtUnmanageChild(static_cast<QueryWindow*>(self)->dialog_); }

}  // namespace zrsadmin
