#include "UserDialog.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>
#include <string.h>

#include "ButtonRow.h"
#include "MessageBoxes.h"
#include "PagerDialog.h"
#include "ProfileLines.h"
#include "TimeField.h"
#include "UserEdit.h"
#include "widgets/Help.h"

namespace zrsadmin {

namespace {

// The least height of the user dialog, whose fields stand at positions of
// its height: each field and the login hours still whole.
constexpr int kLeastHeight = 480;

XmString xms(const std::string& s) { return XmStringCreateLocalized(const_cast<char*>(s.c_str())); }

// Return in the first password field goes on to the second, as the
// operator expects of a form that asks twice; only Return in the second
// presses the default button. The field's own activate action would hand
// the key to the dialog's OK whatever its callbacks did.
void toSecondField(Widget w, XEvent*, String*, Cardinal*) {
    if (Widget second = XtNameToWidget(XtParent(w), "hiddenText2")) XmProcessTraversal(second, XmTRAVERSE_CURRENT);
}

void takeReturnToSecondField(Widget first) {
    static XtActionsRec action = {const_cast<char*>("password-to-second"), toSecondField};
    static bool added = false;
    if (!added) {
        XtAppAddActions(XtWidgetToApplicationContext(first), &action, 1);
        added = true;
    }
    XtOverrideTranslations(first, XtParseTranslationTable("<Key>Return: password-to-second()\n"
                                                          "<Key>KP_Enter: password-to-second()\n"
                                                          "<Key>osfActivate: password-to-second()"));
}

const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const int kDayBits[7] = {0x80, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40};

}  // namespace

// ---- the password dialog --------------------------------------------------------------------------

PasswordDialog::PasswordDialog(Widget parent) : UIComponent("PassClass") {
    XmString title = xms(adminText(75, "Set Password...")), ok = xms(adminText(2, "Ok")),
             cancel = xms(adminText(3, "Cancel"));
    Arg args[4];
    XtSetArg(args[0], XmNdialogTitle, title);
    XtSetArg(args[1], XmNdialogStyle, XmDIALOG_PRIMARY_APPLICATION_MODAL);
    // The template dialog makes the buttons whose labels it is given.
    XtSetArg(args[2], XmNokLabelString, ok);
    XtSetArg(args[3], XmNcancelLabelString, cancel);
    dialog_ = XmCreateTemplateDialog(parent, const_cast<char*>("passkey"), args, 4);
    _w = dialog_;
    InstallDestroyHandler();
    XmStringFree(title);
    XmStringFree(ok);
    XmStringFree(cancel);
    Widget form = XtVaCreateManagedWidget("passForm", xmFormWidgetClass, dialog_, nullptr);
    Widget fields[2];
    const char* captions[2] = {adminText(76, "Enter new password:"), adminText(77, "Enter password again:")};
    Widget above = nullptr;
    for (int i = 0; i < 2; ++i) {
        XmString c = xms(captions[i]);
        Widget label = XtVaCreateManagedWidget(i ? "label2" : "label1", xmLabelWidgetClass, form, XmNlabelString, c,
                                               XmNleftAttachment, XmATTACH_FORM, XmNtopAttachment,
                                               above ? XmATTACH_WIDGET : XmATTACH_FORM, XmNtopWidget, above,
                                               XmNtopOffset, 10, nullptr);
        XmStringFree(c);
        fields[i] = XtVaCreateManagedWidget(i ? "hiddenText2" : "hiddenText1", xmTextFieldWidgetClass, form,
                                            XmNcolumns, 20, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition,
                                            50, XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment,
                                            XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, label, nullptr);
        XtAddCallback(fields[i], XmNmodifyVerifyCallback, onModify, this);
        above = label;
    }
    first_ = fields[0];
    second_ = fields[1];
    // What a password may hold, said before it is refused.
    XmString rule = xms(passwordRule());
    XtVaCreateManagedWidget("passwordRule", xmLabelWidgetClass, form, XmNlabelString, rule, XmNalignment,
                            XmALIGNMENT_BEGINNING, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                            XmATTACH_FORM, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, second_, XmNtopOffset,
                            10, nullptr);
    XmStringFree(rule);
    takeReturnToSecondField(first_);
    // Return in the second field presses the default button, OK.
    XtAddCallback(dialog_, XmNokCallback, onOk, this);
}

PasswordDialog::~PasswordDialog() {
    wipe(typed_[0]);
    wipe(typed_[1]);
    wipe(confirmed_);
}

void PasswordDialog::show() {
    XtManageChild(dialog_);
    XmProcessTraversal(first_, XmTRAVERSE_CURRENT);
}

// Emptied and shown again before the box, which comes up over it; the keys
// typed once the box is answered go to the first field again, not to the
// OK button that refused them.
void PasswordDialog::retype() {
    clear();
    XtManageChild(dialog_);
    XmProcessTraversal(first_, XmTRAVERSE_CURRENT);
}

void PasswordDialog::clear() {
    clearing_ = true;
    XmTextFieldSetString(first_, const_cast<char*>(""));
    XmTextFieldSetString(second_, const_cast<char*>(""));
    clearing_ = false;
    wipe(typed_[0]);
    wipe(typed_[1]);
    wipe(confirmed_);
}

// The field shows one '*' for each character; the characters themselves
// are kept aside, as they were typed, blanks included.
void PasswordDialog::onModify(Widget w, XtPointer self, XtPointer call) {
    auto* d = static_cast<PasswordDialog*>(self);
    if (d->clearing_) return;
    auto* cbs = static_cast<XmTextVerifyCallbackStruct*>(call);
    std::string& typed = d->typed_[w == d->first_ ? 0 : 1];
    const size_t from = static_cast<size_t>(cbs->startPos), to = static_cast<size_t>(cbs->endPos);
    if (from > typed.size() || to > typed.size() || from > to) {
        cbs->doit = False;
        return;
    }
    std::string inserted;
    if (cbs->text && cbs->text->ptr && cbs->text->length > 0) {
        inserted.assign(cbs->text->ptr, static_cast<size_t>(cbs->text->length));
        // The widget's copy holds only stars.
        memset(cbs->text->ptr, '*', static_cast<size_t>(cbs->text->length));
    }
    if (typed.size() - (to - from) + inserted.size() > 256) {
        wipe(inserted);
        cbs->doit = False;
        return;
    }
    typed.replace(from, to - from, inserted);
    wipe(inserted);
}

void PasswordDialog::message(const char* title, const std::string& text) {
    showMessage(dialog_, "passwordError", XmDIALOG_ERROR, title, text);
}

void PasswordDialog::onOk(Widget, XtPointer self, XtPointer) {
    auto* d = static_cast<PasswordDialog*>(self);
    wipe(d->confirmed_);
    if (d->typed_[0] != d->typed_[1]) {
        d->retype();
        d->message(adminText(90, "Error"), adminText(97, "The passwords do not match.\nRetype them."));
        return;
    }
    // The whole text is the password: a blank in it is refused, never cut.
    if (d->typed_[0].size() < 1 || !isValidPassword(d->typed_[0])) {
        logError("Invalid Password.", __FILE__, __LINE__);
        d->retype();
        d->message(adminText(90, "Error"), "\n" + std::string(adminText(98, "Invalid Password.")) + "\n" +
                                               passwordRule() + "\n" + adminText(99, "Retype it."));
        return;
    }
    // Moved, never copied: no stray copy of the password is left.
    std::string password;
    password.swap(d->typed_[0]);
    d->clear();
    d->confirmed_.swap(password);
    XtUnmanageChild(d->dialog_);
    if (d->confirmed) d->confirmed();
}

// ---- the user dialog -------------------------------------------------------------------------------

UserDialog::UserDialog(Widget parent, const std::string& id, Done done)
    : UIComponent("UserAddChg"), isAdd_(id.empty()), done_(std::move(done)) {
    UserFields f;
    f.clients = f.managers = "*";
    int status = 0;
    if (!isAdd_) {
        if (!loadUser(id, f, &status)) logError("Error parsing User Profile " + id + ".", __FILE__, __LINE__);
        f.id = id;
        openedId_ = id;
        openedGroups_ = f.groups;
    }
    char title[300];
    snprintf(title, sizeof title, isAdd_ ? adminText(67, "Add User") : adminText(68, "Change User: %s/%s"),
             "/usr/QZ/security/C/Users", id.c_str());
    XmString t = xms(title);
    Arg args[4];
    XtSetArg(args[0], XmNdialogTitle, t);
    XtSetArg(args[1], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    XtSetArg(args[2], XmNwidth, 720);
    XtSetArg(args[3], XmNheight, 615);
    dialog_ = XmCreateFormDialog(parent, const_cast<char*>("userdialog"), args, 4);
    _w = dialog_;
    InstallDestroyHandler();
    XmStringFree(t);
    XtVaSetValues(dialog_, XmNautoUnmanage, False, XmNfractionBase, 100, nullptr);
    // Its fields stand at positions of its height: it may be made shorter
    // than its own to stand below its window's menu bar, down to this.
    XtVaSetValues(XtParent(dialog_), XmNminHeight, kLeastHeight, nullptr);
    Widget form = XtVaCreateManagedWidget("formInsideForm", xmFormWidgetClass, dialog_, XmNfractionBase, 100,
                                          XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 10, XmNleftAttachment,
                                          XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM,
                                          XmNrightOffset, 10, XmNbottomAttachment, XmATTACH_POSITION,
                                          XmNbottomPosition, 90, nullptr);
    user_ = field(form, "user", adminText(70, "ZR User ID:"), 0, f.id);
    XtVaSetValues(user_, XmNmaxLength, 8, nullptr);
    group_ = field(form, "group", adminText(12, "ZR Group IDs:"), 8, f.groups);
    client_ = field(form, "client", adminText(72, "Client List:"), 15, f.clients);
    manager_ = field(form, "manager", adminText(73, "Manager List:"), 22, f.managers);
    field(form, "timeset", adminText(74, "Last Profile Update:"), 29, f.timeSet, false);
    XmString pw = xms(adminText(75, "Set Password..."));
    Widget pwButton = XtVaCreateManagedWidget("passwordButton", xmPushButtonWidgetClass, form, XmNlabelString, pw,
                                              XmNtopAttachment, XmATTACH_POSITION, XmNtopPosition, 36,
                                              XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 30,
                                              XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 62, nullptr);
    XmStringFree(pw);
    XtAddCallback(pwButton, XmNactivateCallback, onPassword, this);
    pager_ = new PagerDialog(form, user_, group_);
    // Beside the password button, from its right edge on.
    XtVaSetValues(pager_->button(), XmNtopAttachment, XmATTACH_POSITION, XmNtopPosition, 36, XmNleftAttachment,
                  XmATTACH_WIDGET, XmNleftWidget, pwButton, nullptr);
    if (!isAdd_) pager_->fill(f.pager);
    field(form, "pkTimeChanged", adminText(79, "Last Password Update:"), 43, f.passwordChanged, false);
    // The login hours in a frame of their own: its title, Start and End side
    // by side, and the days in a row under them, each in its seventh of it.
    // The frame's margin keeps its form two pixels inside the frame's
    // edges, where a form over it would be.
    Widget frame = XtVaCreateManagedWidget(
        "frameForTimeLabels", xmFrameWidgetClass, form, XmNtopAttachment, XmATTACH_POSITION, XmNtopPosition, 52,
        XmNbottomAttachment, XmATTACH_POSITION, XmNbottomPosition, 77, XmNleftAttachment, XmATTACH_FORM,
        XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, XmNmarginWidth, 2,
        XmNmarginHeight, 2, nullptr);
    Widget hours = XtVaCreateManagedWidget("formInsideFrame", xmFormWidgetClass, frame, XmNfractionBase, 100, nullptr);
    XmString ht = xms(adminText(69, "Permissible Login Time"));
    XtVaCreateManagedWidget("labelInsideFrame", xmLabelWidgetClass, hours, XmNlabelString, ht, XmNtopAttachment,
                            XmATTACH_FORM, XmNtopOffset, 5, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 30,
                            XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 70, nullptr);
    XmStringFree(ht);
    start_ = new TimeField(hours, "start", adminText(80, "Start Time: "), 34, f.start, false, 5, 64);
    end_ = new TimeField(hours, "end", adminText(81, "End Time: "), 34, f.end, false, 74, 64);
    Widget row = XtVaCreateManagedWidget("toggleButtonRowColmn", xmFormWidgetClass, hours, XmNfractionBase, 100,
                                         XmNtopAttachment, XmATTACH_POSITION, XmNtopPosition, 67, XmNtopOffset, 10,
                                         XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10, XmNleftAttachment,
                                         XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM,
                                         XmNrightOffset, 10, nullptr);
    for (int i = 0; i < 7; ++i) {
        char name[16];
        snprintf(name, sizeof name, "tbg_%d", i);
        XmString c = xms(adminText(82 + i, kDays[i]));
        days_[i] = XtVaCreateManagedWidget(name, xmToggleButtonWidgetClass, row, XmNlabelString, c, XmNset,
                                           (f.days & kDayBits[i]) ? True : False, XmNalignment, XmALIGNMENT_BEGINNING,
                                           XmNindicatorType, XmN_OF_MANY, XmNtopAttachment, XmATTACH_FORM,
                                           XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_POSITION,
                                           XmNleftPosition, 15 * i, XmNrightAttachment, XmATTACH_POSITION,
                                           XmNrightPosition, 15 * i + 10, nullptr);
        XmStringFree(c);
    }
    XmString nc = xms(adminText(89, "Notes:"));
    Widget notesLabel = XtVaCreateManagedWidget("notesLabel", xmLabelWidgetClass, form, XmNlabelString, nc,
                                                XmNtopAttachment, XmATTACH_POSITION, XmNtopPosition, 78,
                                                XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 5, nullptr);
    XmStringFree(nc);
    notes_ = XtVaCreateManagedWidget("notes", xmTextWidgetClass, form, XmNeditMode, XmMULTI_LINE_EDIT, XmNrows, 4,
                                     XmNtopAttachment, XmATTACH_POSITION, XmNtopPosition, 78, XmNleftAttachment,
                                     XmATTACH_POSITION, XmNleftPosition, 25, XmNrightAttachment, XmATTACH_FORM,
                                     XmNrightOffset, 5, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 5,
                                     nullptr);
    (void)notesLabel;
    XmTextSetString(notes_, const_cast<char*>(f.notes.c_str()));

    const std::vector<Widget> buttons = makeOkCancelHelp(dialog_);
    for (Widget w : buttons) XtVaSetValues(w, XmNtopAttachment, XmATTACH_POSITION, XmNtopPosition, 92, nullptr);
    XtAddCallback(buttons[0], XmNactivateCallback, onOk, this);
    XtAddCallback(buttons[1], XmNactivateCallback, onCancel, this);
    XtAddCallback(buttons[2], XmNactivateCallback, help_CB,
                  const_cast<char*>(isAdd_ ? "security/Users/add" : "security/Users/change"));
    password_ = new PasswordDialog(dialog_);
    XtAddCallback(dialog_, XmNdestroyCallback, onDestroyed, this);
    // Wider and taller than the main window: centred over it, it would
    // cover that window's title bar, and the map's beside it.
    placeByRuleOnPopup(dialog_, parent);
    XtManageChild(dialog_);
}

UserDialog::~UserDialog() {
    delete password_;
    delete pager_;
    delete start_;
    delete end_;
}

Widget UserDialog::field(Widget form, const char* name, const char* caption, int top, const std::string& value,
                         bool editable) {
    XmString c = xms(caption);
    std::string labelName = std::string(name) + "Label";
    XtVaCreateManagedWidget(labelName.c_str(), xmLabelWidgetClass, form, XmNlabelString, c, XmNtopAttachment,
                            XmATTACH_POSITION, XmNtopPosition, top, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset,
                            5, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 25, XmNalignment,
                            XmALIGNMENT_END, nullptr);
    XmStringFree(c);
    Widget w = XtVaCreateManagedWidget(name, xmTextFieldWidgetClass, form, XmNtopAttachment, XmATTACH_POSITION,
                                       XmNtopPosition, top, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition,
                                       26, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 5, XmNeditable,
                                       editable ? True : False, XmNcursorPositionVisible, editable ? True : False,
                                       XmNtraversalOn, editable ? True : False, nullptr);
    XmTextFieldSetString(w, const_cast<char*>(value.c_str()));
    return w;
}

std::string UserDialog::text(Widget w) const {
    char* s = XmIsTextField(w) ? XmTextFieldGetString(w) : XmTextGetString(w);
    std::string out = s ? s : "";
    XtFree(s);
    return out;
}

void UserDialog::showError(const std::string& title, const std::string& text) {
    logError(title + " " + text, __FILE__, __LINE__);
    showMessage(dialog_, "errorDialog", XmDIALOG_ERROR, title, text);
}

void UserDialog::onOk(Widget, XtPointer self, XtPointer) {
    auto* d = static_cast<UserDialog*>(self);
    // Each time field reports its own bad value; nothing is saved then.
    if (!d->start_->validate() || !d->end_->validate()) return;
    UserFields f;
    f.id = d->text(d->user_);
    f.groups = d->text(d->group_);
    f.clients = d->text(d->client_);
    f.managers = d->text(d->manager_);
    f.start = d->start_->value();
    f.end = d->end_->value();
    f.notes = d->text(d->notes_);
    f.days = 0;
    for (int i = 0; i < 7; ++i)
        if (XmToggleButtonGetState(d->days_[i])) f.days |= kDayBits[i];
    f.pager = d->pager_->fields();
    std::vector<std::string> joined, left;
    const SaveError e =
        saveUser(f, d->isAdd_, d->openedId_, d->openedGroups_, d->password_->password(), &joined, &left);
    if (!e.empty()) {
        d->showError(e.title, e.message);
        return;
    }
    d->password_->clear();
    if (!d->done_ || !d->done_(d->dialog_, joined, left)) closeDialog(d->dialog_);
}

void UserDialog::onCancel(Widget, XtPointer self, XtPointer) {
    auto* d = static_cast<UserDialog*>(self);
    closeDialog(d->dialog_);
}

void UserDialog::onPassword(Widget, XtPointer self, XtPointer) { static_cast<UserDialog*>(self)->password_->show(); }

// The dialog's object goes with its widgets.
void UserDialog::onDestroyed(Widget, XtPointer self, XtPointer) { delete static_cast<UserDialog*>(self); }

}  // namespace zrsadmin
