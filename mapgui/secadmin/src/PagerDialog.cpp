#include "PagerDialog.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>
#include <stdio.h>

#include <vector>

#include "ButtonRow.h"
#include "Carriers.h"
#include "MessageBoxes.h"
#include "PagerCheck.h"
#include "ProfileLines.h"
#include "SelectField.h"
#include "widgets/Help.h"

namespace zrsadmin {

namespace {

XmString xms(const std::string& s) { return XmStringCreateLocalized(const_cast<char*>(s.c_str())); }

std::string textOf(Widget w) {
    char* s = XmTextFieldGetString(w);
    std::string out = s ? s : "";
    XtFree(s);
    return out;
}

char kPagerTopic[] = "security/pager";

// A labelled text field of the form at the position 25, below above.
Widget labelled(Widget form, const char* name, const char* caption, Widget above, int maxLength) {
    Widget row = XtVaCreateManagedWidget(name, xmFormWidgetClass, form, XmNfractionBase, 100, XmNtopAttachment,
                                         above ? XmATTACH_WIDGET : XmATTACH_FORM, XmNtopWidget, above, XmNtopOffset,
                                         10, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                         nullptr);
    XmString c = xms(caption);
    XtVaCreateManagedWidget("label", xmLabelWidgetClass, row, XmNlabelString, c, XmNalignment, XmALIGNMENT_END,
                            XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment,
                            XmATTACH_FORM, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 25, nullptr);
    XmStringFree(c);
    return XtVaCreateManagedWidget("text", xmTextFieldWidgetClass, row, XmNmaxLength, maxLength, XmNtopAttachment,
                                   XmATTACH_FORM, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 26,
                                   XmNrightAttachment, XmATTACH_FORM, nullptr);
}

}  // namespace

PagerDialog::PagerDialog(Widget userForm, Widget userId, Widget group) : UIComponent("PagerInfo"), userId_(userId), group_(group) {
    XmString c = xms(adminText(78, "Set Pager Information..."));
    button_ = XtVaCreateManagedWidget("pager", xmPushButtonWidgetClass, userForm, XmNlabelString, c,
                                      XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 95, nullptr);
    XmStringFree(c);
    XmString t = xms(adminText(222, "Pager Information"));
    Arg args[4];
    XtSetArg(args[0], XmNdialogTitle, t);
    XtSetArg(args[1], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
    XtSetArg(args[2], XmNfractionBase, 100);
    XtSetArg(args[3], XmNwidth, 420);
    form_ = XmCreateFormDialog(userForm, const_cast<char*>("pagerForm"), args, 4);
    _w = form_;
    InstallDestroyHandler();
    XmStringFree(t);
    XtVaSetValues(form_, XmNautoUnmanage, False, nullptr);

    const std::vector<Widget> buttons = makeOkCancelHelp(form_);
    Widget bottom = XtVaCreateManagedWidget("separator_bottom", xmSeparatorWidgetClass, form_, XmNleftAttachment,
                                            XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                            XmATTACH_WIDGET, XmNbottomWidget, buttons[0], XmNbottomOffset, 10, nullptr);
    Widget inner = XtVaCreateManagedWidget("pagerFormInsideForm", xmFormWidgetClass, form_, XmNtopAttachment,
                                           XmATTACH_FORM, XmNtopOffset, 10, XmNleftAttachment, XmATTACH_FORM,
                                           XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10,
                                           XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, bottom,
                                           XmNbottomOffset, 10, nullptr);
    user_ = labelled(inner, "user", adminText(70, "ZR User ID:"), nullptr, 8);
    XtVaSetValues(user_, XmNeditable, False, XmNcursorPositionVisible, False, XmNtraversalOn, False, nullptr);
    pin_ = labelled(inner, "pin", adminText(223, "PIN:"), XtParent(user_), 14);
    carrier_.reset(new SelectField(inner, "carrier", adminText(225, "Carrier ID:"),
                                   adminText(224, "Carrier Selection"), false, 25));
    XtVaSetValues(carrier_->widget(), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, XtParent(pin_), XmNtopOffset,
                  10, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(carrier_->widget());
    Widget top = XtVaCreateManagedWidget("separator_top", xmSeparatorWidgetClass, inner, XmNtopAttachment,
                                         XmATTACH_WIDGET, XmNtopWidget, carrier_->widget(), XmNtopOffset, 10,
                                         XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    c = xms(adminText(226, "Pager Type:"));
    Widget typeLabel = XtVaCreateManagedWidget("pagertype_label", xmLabelWidgetClass, inner, XmNlabelString, c,
                                               XmNalignment, XmALIGNMENT_BEGINNING, XmNtopAttachment,
                                               XmATTACH_WIDGET, XmNtopWidget, top, XmNtopOffset, 5,
                                               XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10,
                                               XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, nullptr);
    XmStringFree(c);
    Widget box = XmCreateRadioBox(inner, const_cast<char*>("pagertype_box"), nullptr, 0);
    XtVaSetValues(box, XmNorientation, XmVERTICAL, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, typeLabel,
                  XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 15, XmNbottomAttachment, XmATTACH_FORM,
                  nullptr);
    c = xms(adminText(227, "Alpha"));
    alpha_ = XtVaCreateManagedWidget("button_0", xmToggleButtonWidgetClass, box, XmNlabelString, c, XmNset, True,
                                     nullptr);
    XmStringFree(c);
    c = xms(adminText(228, "Numeric"));
    numeric_ = XtVaCreateManagedWidget("button_1", xmToggleButtonWidgetClass, box, XmNlabelString, c, nullptr);
    XmStringFree(c);
    XtManageChild(box);
    XtAddCallback(button_, XmNactivateCallback, onButton, this);
    XtAddCallback(buttons[0], XmNactivateCallback, onOk, this);
    XtAddCallback(buttons[1], XmNactivateCallback, onCancel, this);
    XtAddCallback(buttons[2], XmNactivateCallback, help_CB, kPagerTopic);
}

PagerDialog::~PagerDialog() = default;

void PagerDialog::warn(const std::string& title, const std::string& text) {
    logError(title + " " + text, __FILE__, __LINE__);
    showMessage(XtIsManaged(form_) ? form_ : XtParent(button_), "Warning", XmDIALOG_ERROR, title, text);
}

void PagerDialog::fill(const PagerFields& f) {
    XmTextFieldSetString(pin_, const_cast<char*>(f.pin.c_str()));
    carrier_->setValue(f.carrier);
    isAlpha_ = f.alpha;
    XmToggleButtonSetState(f.alpha ? alpha_ : numeric_, True, True);
}

PagerFields PagerDialog::fields() const {
    PagerFields f;
    f.pin = textOf(pin_);
    f.carrier = carrier_->value();
    f.alpha = isAlpha_;
    return f;
}

// Read each time the form opens: a station without paging is told when it
// sets a pager, not at every user's dialog.
void PagerDialog::loadCarriers() {
    std::vector<std::string> carriers;
    if (!readCarriers(kCarriersFile, carriers)) {
        char text[300];
        snprintf(text, sizeof text, adminText(237, "Error opening file: %s."), kCarriersFile);
        warn(adminText(236, "ERROR: Carrier Name Information"), text);
    }
    carrier_->setItems(carriers);
}

void PagerDialog::onButton(Widget, XtPointer self, XtPointer) {
    auto* d = static_cast<PagerDialog*>(self);
    const char* title = adminText(230, "ERROR: Set Pager Information");
    if (!d->group_ || textOf(d->group_).empty()) {
        d->warn(title, adminText(229, "ZR Group field cannot be empty."));
        return;
    }
    const std::string id = d->userId_ ? textOf(d->userId_) : "";
    if (id.empty()) {
        d->warn(title, adminText(231, "ZR User ID field cannot be empty."));
        return;
    }
    XmTextFieldSetString(d->user_, const_cast<char*>(id.c_str()));
    XtManageChild(d->form_);
    d->loadCarriers();
}

void PagerDialog::onOk(Widget, XtPointer self, XtPointer) {
    auto* d = static_cast<PagerDialog*>(self);
    d->isAlpha_ = XmToggleButtonGetState(d->alpha_);
    PagerFields f = d->fields();
    const SaveError e = checkPagerFields(f);
    if (!e.empty()) {
        d->warn(e.title, e.message);
        return;
    }
    XtUnmanageChild(d->form_);
}

void PagerDialog::onCancel(Widget, XtPointer self, XtPointer) {
    auto* d = static_cast<PagerDialog*>(self);
    XmTextFieldSetString(d->pin_, const_cast<char*>(""));
    d->carrier_->setValue("");
    XtUnmanageChild(d->form_);
}

}  // namespace zrsadmin
