/*
 * Builds the distribution dialog and, on each Send, a report dialog over it. Picking in the list
 * and typing both change one targets text, and it is this text, not the list's selection, that
 * send() hands to distribute() with the chosen file sets. The member callbacks are static and get
 * the object as client data, so it has to live as long as the widgets that call it. The shell's
 * destroy callback is where closed_ tells the owner that they are going.
 */
#include "DistribDialog.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/SelectioB.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <string>
#include <vector>

#include "ButtonRow.h"
#include "Distribution.h"
#include "MessageBoxes.h"
#include "ProfileLines.h"
#include "widgets/Help.h"

namespace zrsadmin {

namespace {

const char* msg(int n, const char* text) { return adminText(n, text); }
// The caller owns the result and frees it with XmStringFree once a widget has taken its copy.
XmString xms(const std::string& s) { return XmStringCreateLocalized(const_cast<char*>(s.c_str())); }

// Motif hands back a copy that belongs to the caller, hence the XtFree; a null becomes an empty
// string.
std::string textOf(Widget text) {
    char* s = XmTextGetString(text);
    std::string out = s ? s : "";
    XtFree(s);
    return out;
}

void onReportOk(Widget, XtPointer report, XtPointer) { closeDialog(static_cast<Widget>(report)); }

}  // namespace

// The form is built from the bottom up, because an attachment can only name a sibling that already
// exists: the button row, the separator on it, the Clear Targets row, the file sets column above
// that, and last the target list, which fills what is left beside the column.
DistribDialog::DistribDialog(Widget parent, std::function<void()> closed) : UIComponent("SecDistrib"), closed_(std::move(closed)) {
    dialog_ = makeFormDialog(parent, "zrSecAudit", msg(201, "Security Distribution"), 530, 280);
    _w = dialog_;
    InstallDestroyHandler();
    // Set on the shell, not on the form: Xt runs the destroy callbacks of children before those of
    // their parent, so the form's and an open report's have run by the time closed_ lets the owner
    // delete this object.
    XtAddCallback(XtParent(dialog_), XmNdestroyCallback, onDestroyed, this);
    Widget row = XtVaCreateManagedWidget("buttons", xmFormWidgetClass, dialog_, XmNfractionBase, 100, XmNheight, 40,
                                         XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                         XmNbottomAttachment, XmATTACH_FORM, nullptr);
    // The result keeps the order of the specs: b[0] is Send, b[1] Cancel and b[2] Help. Their
    // positions are read against the row's fraction base of 100, so Send covers 10 to 30 percent
    // of the width.
    const std::vector<Widget> b = makeButtonRow(
        row, {{"Send", msg(111, "Send")}, {"Cancel", msg(3, "Cancel")}, {"Help", msg(10, "Help")}});
    XtAddCallback(b[0], XmNactivateCallback, onSend, this);
    XtAddCallback(b[1], XmNactivateCallback, onCancel, this);
    XtAddCallback(b[2], XmNactivateCallback, help_CB, const_cast<char*>("security/distribution"));
    Widget sep = XtVaCreateManagedWidget("separatorHor", xmSeparatorWidgetClass, dialog_, XmNleftAttachment,
                                         XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                         XmATTACH_WIDGET, XmNbottomWidget, row, nullptr);
    Widget clearRow = XtVaCreateManagedWidget("clearRow", xmFormWidgetClass, dialog_, XmNfractionBase, 100,
                                              XmNheight, 40, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition,
                                              60, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                              XmATTACH_WIDGET, XmNbottomWidget, sep, nullptr);
    XmString c = xms(msg(202, "Clear Targets"));
    Widget clear = XtVaCreateManagedWidget("ClearTargets", xmPushButtonWidgetClass, clearRow, XmNlabelString, c,
                                           XmNnavigationType, XmTAB_GROUP, XmNleftAttachment, XmATTACH_POSITION,
                                           XmNleftPosition, 5, XmNrightAttachment, XmATTACH_POSITION,
                                           XmNrightPosition, 95, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XmStringFree(c);
    XtAddCallback(clear, XmNactivateCallback, onClear, this);
    Widget column = XtVaCreateManagedWidget("fileSets", xmRowColumnWidgetClass, dialog_, XmNorientation, XmVERTICAL,
                                            XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 60,
                                            XmNtopAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                            XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, clearRow, nullptr);
    XmString t = xms(msg(203, "File Sets:"));
    XtVaCreateManagedWidget("title", xmLabelWidgetClass, column, XmNlabelString, t, nullptr);
    XmStringFree(t);
    // The order has to match bits in send(), which pairs toggle i with bit i.
    const char* names[3] = {msg(198, "Users"), msg(199, "Groups"), msg(200, "Security Registration")};
    for (int i = 0; i < 3; ++i) {
        XmString s = xms(names[i]);
        const std::string name = "tb" + std::to_string(i);
        // The toggles start set, so a Send without further choice asks for all three file sets.
        sets_[i] = XtVaCreateManagedWidget(name.c_str(), xmToggleButtonWidgetClass, column, XmNlabelString, s,
                                           XmNset, True, nullptr);
        XmStringFree(s);
    }
    Arg args[2];
    XmString listLabel = xms(msg(204, "Target Zavarov_Oriroro_v Server")), selLabel = xms(msg(205, "Selected Targets"));
    XtSetArg(args[0], XmNlistLabelString, listLabel);
    XtSetArg(args[1], XmNselectionLabelString, selLabel);
    box_ = XmCreateSelectionBox(dialog_, const_cast<char*>("targetList"), args, 2);
    XmStringFree(listLabel);
    XmStringFree(selLabel);
    XtVaSetValues(box_, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_WIDGET, XmNrightWidget, column, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, sep,
                  nullptr);
    // The dialog has its own buttons and separator, so of the selection box only the list, the
    // text field and their labels stay in view.
    for (unsigned char child : {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON, XmDIALOG_HELP_BUTTON,
                                XmDIALOG_SEPARATOR, XmDIALOG_APPLY_BUTTON})
        XtUnmanageChild(XmSelectionBoxGetChild(box_, child));
    Widget list = XmSelectionBoxGetChild(box_, XmDIALOG_LIST);
    XtVaSetValues(list, XmNselectionPolicy, XmMULTIPLE_SELECT, nullptr);
    // Takes away the selection box's own handling of a double click on an item; the targets text
    // is to change through onPicked, which adds or removes one host and keeps the others.
    XtRemoveAllCallbacks(list, XmNdefaultActionCallback);
    XtAddCallback(list, XmNmultipleSelectionCallback, onPicked, this);
    for (const std::string& host : managerHosts()) {
        XmString s = xms(host);
        // Position 0 appends, which keeps the order managerHosts returned.
        XmListAddItemUnselected(list, s, 0);
        XmStringFree(s);
    }
    XmTextSetString(XmSelectionBoxGetChild(box_, XmDIALOG_TEXT), const_cast<char*>(""));
    XtManageChild(box_);
    // The form is managed last, so that it comes up with its children already in place.
    XtManageChild(dialog_);
}

// Motif makes this call for selecting and for deselecting alike, so the list is asked which of the
// two it was. With "a b" in the text, selecting c gives "a b c", and deselecting a gives "b".
// Targets typed by hand stay, since the text is edited and not rebuilt from the selection.
void DistribDialog::onPicked(Widget list, XtPointer self, XtPointer call) {
    auto* d = static_cast<DistribDialog*>(self);
    auto* cbs = static_cast<XmListCallbackStruct*>(call);
    char* item = nullptr;
    XmStringGetLtoR(cbs->item, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &item);
    const bool selected = XmListPosSelected(list, cbs->item_position);
    Widget text = XmSelectionBoxGetChild(d->box_, XmDIALOG_TEXT);
    const std::string now = targetsAfter(textOf(text), item ? item : "", selected);
    XtFree(item);
    XmTextSetString(text, const_cast<char*>(now.c_str()));
}

// Both have to be cleared: deselecting through this call does not run onPicked, so the text would
// keep its targets. Were only the text cleared, the next click on a highlighted host would
// deselect it instead of adding it.
void DistribDialog::onClear(Widget, XtPointer self, XtPointer) {
    auto* d = static_cast<DistribDialog*>(self);
    XmListDeselectAllItems(XmSelectionBoxGetChild(d->box_, XmDIALOG_LIST));
    XmTextSetString(XmSelectionBoxGetChild(d->box_, XmDIALOG_TEXT), const_cast<char*>(""));
}

void DistribDialog::onCancel(Widget, XtPointer self, XtPointer) { closeDialog(static_cast<DistribDialog*>(self)->dialog_); }

void DistribDialog::onSend(Widget, XtPointer self, XtPointer) { static_cast<DistribDialog*>(self)->send(); }

// Collects the request from the widgets, sends it and shows the outcome. The sets are added up as
// bits: Users and Security Registration without Groups give 2 | 8 = 10. With no toggle set the
// request still goes out, with 0.
void DistribDialog::send() {
    int sets = 0;
    const int bits[3] = {kDistribUsers, kDistribGroups, kDistribRegistration};
    for (int i = 0; i < 3; ++i)
        if (XmToggleButtonGetState(sets_[i])) sets |= bits[i];
    std::string message;
    // Runs to its end before the report is built, so the report shows finished results and is not
    // updated later; the dialog handles no events of its own in this function while the sends go
    // on.
    const std::vector<DistribResult> results =
        distribute(textOf(XmSelectionBoxGetChild(box_, XmDIALOG_TEXT)), sets, sendThroughDaemon, message);
    if (report_) closeDialog(report_);
    report_ = makeFormDialog(dialog_, "zrDistRes", msg(212, "Security Distribution: Report"), 980, 500);
    Widget report = report_;
    XtAddCallback(XtParent(report), XmNdestroyCallback, [](Widget, XtPointer self, XtPointer) {
        auto* d = static_cast<DistribDialog*>(self);
        d->report_ = nullptr;
    }, this);
    // The report is shared out in hundredths of its height: the result list down to 70, the
    // messages from 72 to 90 and the OK button's row from 90 to the bottom.
    Widget okRow = XtVaCreateManagedWidget("buttons", xmFormWidgetClass, report, XmNfractionBase, 100,
                                           XmNtopAttachment, XmATTACH_POSITION, XmNtopPosition, 90,
                                           XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                           XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XmString ok = xms(msg(211, "OK"));
    Widget okButton = XtVaCreateManagedWidget("OK", xmPushButtonWidgetClass, okRow, XmNlabelString, ok,
                                              XmNnavigationType, XmTAB_GROUP, XmNleftAttachment, XmATTACH_POSITION,
                                              XmNleftPosition, 40, XmNrightAttachment, XmATTACH_POSITION,
                                              XmNrightPosition, 60, XmNtopAttachment, XmATTACH_FORM,
                                              XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XmStringFree(ok);
    // The client data is the report's form, not this object, so OK closes the report and leaves
    // the distribution dialog open for another Send.
    XtAddCallback(okButton, XmNactivateCallback, onReportOk, report);
    XmString m = xms(msg(135, "Messages:"));
    XtVaCreateManagedWidget("labelMessage", xmLabelWidgetClass, report, XmNlabelString, m, XmNalignment,
                            XmALIGNMENT_BEGINNING, XmNtopAttachment, XmATTACH_POSITION, XmNtopPosition, 72,
                            XmNbottomAttachment, XmATTACH_POSITION, XmNbottomPosition, 82, XmNleftAttachment,
                            XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment, XmATTACH_POSITION,
                            XmNrightPosition, 20, nullptr);
    XmStringFree(m);
    Arg targs[2];
    XtSetArg(targs[0], XmNeditable, False);
    // Without multi-line editing the text widget would show one line only.
    XtSetArg(targs[1], XmNeditMode, XmMULTI_LINE_EDIT);
    Widget text = XmCreateScrolledText(report, const_cast<char*>("messageBox"), targs, 2);
    // XmCreateScrolledText returns the text, but the child of the form is the scrolled window
    // around it; the attachments therefore go on the parent. The same holds for the result list
    // below.
    XtVaSetValues(XtParent(text), XmNtopAttachment, XmATTACH_POSITION, XmNtopPosition, 72, XmNbottomAttachment,
                  XmATTACH_POSITION, XmNbottomPosition, 90, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition,
                  20, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, nullptr);
    XmTextSetString(text, const_cast<char*>(message.c_str()));
    XtManageChild(text);
    Widget listForm = XtVaCreateManagedWidget("Target List", xmFormWidgetClass, report, XmNtopAttachment,
                                              XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10,
                                              XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10,
                                              XmNbottomAttachment, XmATTACH_POSITION, XmNbottomPosition, 70, nullptr);
    // One string serves as heading for all four columns, its blanks placing each title over the
    // fields that resultLine pads. A change of the widths there needs the same change here and in
    // the catalogue's text.
    XmString title = xms(msg(207, "Target Server                           Users                     Groups"
                                  "                    Security Registration"));
    Widget label = XtVaCreateManagedWidget("title", xmLabelWidgetClass, listForm, XmNlabelString, title,
                                           XmNalignment, XmALIGNMENT_BEGINNING, XmNtopAttachment, XmATTACH_FORM,
                                           XmNleftAttachment, XmATTACH_FORM, nullptr);
    XmStringFree(title);
    Widget list = XmCreateScrolledList(listForm, const_cast<char*>("resultList"), nullptr, 0);
    XtVaSetValues(XtParent(list), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, label, XmNleftAttachment,
                  XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    // One line per target, in the order in which they stand in the targets text.
    for (const DistribResult& r : results) {
        XmString s = xms(resultLine(r));
        XmListAddItemUnselected(list, s, 0);
        XmStringFree(s);
    }
    XtManageChild(list);
    XtManageChild(report);
}

void DistribDialog::onDestroyed(Widget, XtPointer self, XtPointer) {
    auto* d = static_cast<DistribDialog*>(self);
    // A copy, because the owner may delete this object inside the call, and closed_ with it.
    // Nothing of d may be touched afterwards.
    std::function<void()> closed = d->closed_;
    if (closed) closed();
}

}  // namespace zrsadmin
