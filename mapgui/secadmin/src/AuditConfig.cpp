/*
 * Moves audit settings between a Settings object, which it points to but does not free, and a form
 * of toggles and text fields. fill() copies the context into the widgets; apply() copies them
 * back, hands the context to applyAudit() and appends the resulting lines to the message area. The
 * hooks connect the form to its surroundings: they supply the level, receive the saved
 * distribution flag and close the form. The constructor does not call fill(), so the owner has to
 * do so when the context holds its values.
 */
#include "AuditConfig.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <cstdlib>

#include "ButtonRow.h"
#include "ProfileLines.h"
#include "SettingsSteps.h"
#include "widgets/Help.h"

namespace zrsadmin {

namespace {

const char* msg(int n, const char* text) { return adminText(n, text); }
// The mask bit of each toggle, by toggle index: the first and third set give 4 | 1 = 5. Reading
// and setting the toggles share this table, which keeps both directions in step.
const int kBits[3] = {4, 8, 1};

// Each row under the one above at its own height (the form's top for the
// first): shared out by fractions of the form's height, the smallest row
// set the height of the whole, and Global Settings, which holds this form,
// came out taller than a 768-pixel screen.
void stack(Widget w, Widget above, int offset) {
    // The left edge is set here too, so a caller that wants another one must set it after this
    // call, as the constructor does for the megabytes label.
    XtVaSetValues(w, XmNtopAttachment, above ? XmATTACH_WIDGET : XmATTACH_FORM, XmNtopWidget, above, XmNtopOffset,
                  offset, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 5, XmNrightAttachment, XmATTACH_FORM,
                  XmNrightOffset, 5, nullptr);
}

// atoi() stops at the first character that is not part of a number: "12 MB" gives 12, while an
// empty field or "abc" gives 0 with no error.
int leadingNumber(const std::string& s) { return std::atoi(s.c_str()); }

}  // namespace

// The toggles are created in the order of kBits, so toggles[i] stands for kBits[i]. The form comes
// back managed but without attachments of its own; the caller places it in the parent.
Widget makeAuditCategories(Widget parent, Widget toggles[3]) {
    Widget form = XtVaCreateManagedWidget("categoriesForm", xmFormWidgetClass, parent, XmNfractionBase, 100, nullptr);
    XmString c = XmStringCreateLocalized(const_cast<char*>(msg(126, "Select Audit Categories:")));
    XtVaCreateManagedWidget("categoriesLabel", xmLabelWidgetClass, form, XmNlabelString, c, XmNalignment,
                            XmALIGNMENT_BEGINNING, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 5,
                            XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_POSITION,
                            XmNrightPosition, 35, nullptr);
    // The label keeps its own copy of the string, so this one can be freed at once.
    XmStringFree(c);
    Widget column = XtVaCreateManagedWidget("toggleButtonsRowColumn", xmRowColumnWidgetClass, form,
                                            XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 10, XmNleftAttachment,
                                            XmATTACH_POSITION, XmNleftPosition, 35, XmNrightAttachment,
                                            XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    // Three results of msg() are held together, so each pointer has to stay valid across the later
    // calls.
    const char* captions[3] = {msg(127, "Configuration Changes"), msg(128, "Function Access"),
                               msg(129, "Login/Logoff")};
    for (int i = 0; i < 3; ++i) {
        const std::string name = "tb" + std::to_string(i);
        XmString s = XmStringCreateLocalized(const_cast<char*>(captions[i]));
        toggles[i] = XtVaCreateManagedWidget(name.c_str(), xmToggleButtonWidgetClass, column, XmNlabelString, s,
                                             nullptr);
        XmStringFree(s);
    }
    return form;
}

int categoriesMask(Widget toggles[3]) {
    int mask = 0;
    for (int i = 0; i < 3; ++i)
        if (XmToggleButtonGetState(toggles[i])) mask |= kBits[i];
    // 4 + 8 + 1 = 13 becomes -1; the first two alone give 12, and no toggle gives 0.
    return mask == 13 ? -1 : mask;
}

// -1 has all its bits set, so it turns on all three toggles. Bits outside kBits have no toggle: 6
// sets the first one and reads back as 4. The final False keeps value-changed callbacks from
// running.
void setCategories(Widget toggles[3], int mask) {
    for (int i = 0; i < 3; ++i) XmToggleButtonSetState(toggles[i], (mask & kBits[i]) != 0, False);
}

// Each part is attached to the one created before it, so the order of creation is the order on
// screen. The context has to outlive this object; embedded affects nothing but the help topic.
AuditConfig::AuditConfig(Widget parent, const char* name, Settings* context, bool embedded, Hooks hooks)
    : UIComponent("AuditConfigEUI"), context_(context), hooks_(std::move(hooks)) {
    (void)name;
    form_ = XtVaCreateManagedWidget("auditConfigurations", xmFormWidgetClass, parent, XmNfractionBase, 100, nullptr);
    _w = form_;
    InstallDestroyHandler();
    Widget categories = makeAuditCategories(form_, toggles_);
    XtVaSetValues(categories, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 10, XmNleftAttachment, XmATTACH_FORM,
                  XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, nullptr);
    Widget separator = XtVaCreateManagedWidget("separator1", xmSeparatorWidgetClass, form_, XmNtopAttachment,
                                               XmATTACH_WIDGET, XmNtopWidget, categories, XmNtopOffset, 5,
                                               XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                               nullptr);
    Widget fields = XtVaCreateManagedWidget("labeledTextsForm", xmFormWidgetClass, form_, XmNfractionBase, 100,
                                            XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, separator,
                                            XmNtopOffset, 2, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                            XmATTACH_FORM, nullptr);
    logFile_.reset(new LabeledField(fields, "logFile", msg(130, "Audit Log File Name:"), 35));
    stack(logFile_->widget(), nullptr, 5);
    numberFiles_.reset(new LabeledField(fields, "numberFiles", msg(131, "Number of Audit Files:"), 35, 2));
    stack(numberFiles_->widget(), logFile_->widget(), 2);
    maxFileSize_.reset(new LabeledField(fields, "maxFileSize", msg(132, "Maximum Audit File Size:"), 35, 3));
    stack(maxFileSize_->widget(), numberFiles_->widget(), 2);
    XmString mb = XmStringCreateLocalized(const_cast<char*>(msg(133, "(in megabytes)")));
    Widget unit = XtVaCreateManagedWidget("megabytesLabel", xmLabelWidgetClass, fields, XmNlabelString, mb,
                                          XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    XmStringFree(mb);
    stack(unit, maxFileSize_->widget(), 0);
    // Replaces the left edge stack() has just tied to the form, using the same 35 that is passed
    // to the fields.
    XtVaSetValues(unit, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 35, nullptr);
    tempDir_.reset(new LabeledField(fields, "tempRecord", msg(134, "Temporary Directory:"), 35));
    stack(tempDir_->widget(), unit, 2);
    Widget fieldsEnd = XtVaCreateManagedWidget("labeledTextFormSep", xmSeparatorWidgetClass, fields,
                                               XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, tempDir_->widget(),
                                               XmNtopOffset, 5, XmNleftAttachment, XmATTACH_FORM,
                                               XmNrightAttachment, XmATTACH_FORM, nullptr);
    XmString m = XmStringCreateLocalized(const_cast<char*>(msg(135, "Messages:")));
    Widget label = XtVaCreateManagedWidget("messagesLabel", xmLabelWidgetClass, fields, XmNlabelString, m,
                                           XmNalignment, XmALIGNMENT_BEGINNING, XmNtopAttachment, XmATTACH_WIDGET,
                                           XmNtopWidget, fieldsEnd, XmNtopOffset, 5, XmNleftAttachment,
                                           XmATTACH_FORM, XmNleftOffset, 5, XmNrightAttachment, XmATTACH_POSITION,
                                           XmNrightPosition, 20, nullptr);
    XmStringFree(m);
    Arg args[5];
    XtSetArg(args[0], XmNeditMode, XmMULTI_LINE_EDIT);
    // XmNeditable stops the user's typing, not XmTextInsert(), so append() can still write here.
    XtSetArg(args[1], XmNeditable, False);
    XtSetArg(args[2], XmNcursorPositionVisible, False);
    XtSetArg(args[3], XmNtraversalOn, False);
    XtSetArg(args[4], XmNrows, 6);
    messages_ = XmCreateScrolledText(fields, const_cast<char*>("messages"), args, 5);
    // XmCreateScrolledText() returns the text inside a scrolled window it also creates. That
    // window is the child of the form, so the attachments go to the parent; the text is not
    // managed until the call below.
    XtVaSetValues(XtParent(messages_), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, fieldsEnd, XmNtopOffset, 5,
                  XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, label, XmNrightAttachment, XmATTACH_FORM,
                  XmNrightOffset, 5, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10, nullptr);
    XtManageChild(messages_);
    Widget buttons = XtVaCreateManagedWidget("buttons", xmFormWidgetClass, form_, XmNfractionBase, 100,
                                             XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, fields,
                                             XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                             XmNrightAttachment, XmATTACH_FORM, nullptr);
    const std::vector<Widget> row = makeButtonRow(
        buttons, {{"Apply", msg(107, "Apply")}, {"Cancel", msg(3, "Cancel")}, {"Help", msg(10, "Help")}});
    // The row follows the order of the list above. The callbacks carry this object as client data,
    // so it has to live as long as the buttons can be pressed.
    XtAddCallback(row[0], XmNactivateCallback, onApply, this);
    XtAddCallback(row[1], XmNactivateCallback, onCancel, this);
    XtAddCallback(row[2], XmNactivateCallback, help_CB,
                  const_cast<char*>(embedded ? "security/options/gSetting" : "security/options/audit/config"));
}

void AuditConfig::fill() {
    setCategories(toggles_, context_->auditMask);
    logFile_->setValue(context_->logName);
    // A negative number leaves the field as it was, so a repeated fill() can keep an earlier value
    // there; 0 is written.
    if (context_->files >= 0) numberFiles_->setValue(std::to_string(context_->files));
    if (context_->size >= 0) maxFileSize_->setValue(std::to_string(context_->size));
    tempDir_->setValue(context_->tempDir);
}

void AuditConfig::append(const std::string& line) {
    const std::string text = line + "\n";
    XmTextInsert(messages_, XmTextGetLastPosition(messages_), const_cast<char*>(text.c_str()));
}

std::string AuditConfig::messages() const {
    char* s = XmTextGetString(messages_);
    std::string out = s ? s : "";
    // The caller owns what XmTextGetString() returns, so it is freed once copied; XtFree() accepts
    // null.
    XtFree(s);
    return out;
}

// The context is filled first because applyAudit() works from it, not from the widgets.
void AuditConfig::apply() {
    context_->auditMask = categoriesMask(toggles_);
    context_->logName = logFile_->value();
    context_->files = leadingNumber(numberFiles_->value());
    context_->size = leadingNumber(maxFileSize_->value());
    context_->tempDir = tempDir_->value();
    Lines lines;
    const bool close = applyAudit(*context_, hooks_.level ? hooks_.level() : 23, lines);
    for (const std::string& l : lines) append(l);
    // A save is recognised by its message, which must be the first line and match this wording
    // exactly. It does not depend on close, so the flag can be passed on while the form stays
    // open.
    if (hooks_.distribution && lines.size() && lines[0] == msg(38, "MESSAGE: File sec.conf was successfully saved."))
        hooks_.distribution(context_->distribution);
    // Closing comes last, when the lines and the flag are passed on; nothing here touches the
    // object afterwards.
    if (close && hooks_.close) hooks_.close();
}

void AuditConfig::onApply(Widget, XtPointer self, XtPointer) { static_cast<AuditConfig*>(self)->apply(); }

void AuditConfig::onCancel(Widget, XtPointer self, XtPointer) {
    auto* c = static_cast<AuditConfig*>(self);
    if (c->hooks_.close) c->hooks_.close();
}

}  // namespace zrsadmin
