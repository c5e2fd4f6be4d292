#include "SelectField.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include "ProfileLines.h"

namespace zrsadmin {

namespace {

XmString xms(const std::string& s) { return XmStringCreateLocalized(const_cast<char*>(s.c_str())); }

}  // namespace

SelectField::SelectField(Widget parent, const char* name, const char* label, const char* selectTitle, bool multiple,
                         int maxLength)
    : UIComponent(name), selectTitle_(selectTitle), multiple_(multiple) {
    form_ = XtVaCreateWidget(name, xmFormWidgetClass, parent, XmNfractionBase, 100, nullptr);
    _w = form_;
    InstallDestroyHandler();
    XmString c = xms(label);
    Widget caption = XtVaCreateManagedWidget("label", xmLabelWidgetClass, form_, XmNlabelString, c, XmNalignment,
                                             XmALIGNMENT_END, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                             XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                             XmATTACH_POSITION, XmNrightPosition, 25, nullptr);
    XmStringFree(c);
    (void)caption;
    c = xms("...");
    Widget select = XtVaCreateManagedWidget("select", xmPushButtonWidgetClass, form_, XmNlabelString, c,
                                            XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                                            XmNrightAttachment, XmATTACH_FORM, nullptr);
    XmStringFree(c);
    XtAddCallback(select, XmNactivateCallback, onSelect, this);
    text_ = XtVaCreateManagedWidget("text", xmTextFieldWidgetClass, form_, XmNtopAttachment, XmATTACH_FORM,
                                    XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 26, XmNrightAttachment,
                                    XmATTACH_WIDGET, XmNrightWidget, select, XmNrightOffset, 4, nullptr);
    if (maxLength > 0) XtVaSetValues(text_, XmNmaxLength, maxLength, nullptr);
}

// Destroying a widget from a callback is finished later, when this object
// is gone: its destroy callback must not reach it then.
// The component's base destroys the form, unless it went with its parent.
SelectField::~SelectField() = default;

void SelectField::setItems(const std::vector<std::string>& items) { items_ = items; }

std::string SelectField::value() const {
    char* s = XmTextFieldGetString(text_);
    std::string out = s ? s : "";
    XtFree(s);
    return out;
}

void SelectField::setValue(const std::string& value) { XmTextFieldSetString(text_, const_cast<char*>(value.c_str())); }

void SelectField::onSelect(Widget, XtPointer self, XtPointer) {
    auto* f = static_cast<SelectField*>(self);
    if (!f->dialog_) {
        XmString t = xms(f->selectTitle_), ok = xms(adminText(2, "Ok")), cancel = xms(adminText(3, "Cancel"));
        Arg args[4];
        XtSetArg(args[0], XmNdialogTitle, t);
        XtSetArg(args[1], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
        XtSetArg(args[2], XmNfractionBase, 100);
        XtSetArg(args[3], XmNwidth, 320);
        f->dialog_ = XmCreateFormDialog(f->form_, const_cast<char*>("selectDialog"), args, 4);
        XmStringFree(t);
        Widget okButton = XtVaCreateManagedWidget("Ok", xmPushButtonWidgetClass, f->dialog_, XmNlabelString, ok,
                                                  XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 5,
                                                  XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 10,
                                                  XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 40,
                                                  nullptr);
        Widget cancelButton = XtVaCreateManagedWidget(
            "Cancel", xmPushButtonWidgetClass, f->dialog_, XmNlabelString, cancel, XmNbottomAttachment, XmATTACH_FORM,
            XmNbottomOffset, 5, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 60, XmNrightAttachment,
            XmATTACH_POSITION, XmNrightPosition, 90, nullptr);
        XmStringFree(ok);
        XmStringFree(cancel);
        Arg la[2];
        XtSetArg(la[0], XmNselectionPolicy, f->multiple_ ? XmMULTIPLE_SELECT : XmBROWSE_SELECT);
        XtSetArg(la[1], XmNvisibleItemCount, 10);
        f->list_ = XmCreateScrolledList(f->dialog_, const_cast<char*>("selectList"), la, 2);
        XtVaSetValues(XtParent(f->list_), XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 5, XmNleftAttachment,
                      XmATTACH_FORM, XmNleftOffset, 5, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 5,
                      XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, okButton, XmNbottomOffset, 5, nullptr);
        XtManageChild(f->list_);
        XtAddCallback(okButton, XmNactivateCallback, onChosen, f);
        XtAddCallback(
            cancelButton, XmNactivateCallback, [](Widget, XtPointer d, XtPointer) { XtUnmanageChild(static_cast<Widget>(d)); },
            f->dialog_);
    }
    XmListDeleteAllItems(f->list_);
    for (const std::string& item : f->items_) {
        XmString s = xms(item);
        XmListAddItemUnselected(f->list_, s, 0);
        XmStringFree(s);
    }
    XtManageChild(f->dialog_);
}

void SelectField::onChosen(Widget, XtPointer self, XtPointer) {
    auto* f = static_cast<SelectField*>(self);
    int* positions = nullptr;
    int count = 0;
    std::string chosen;
    if (XmListGetSelectedPos(f->list_, &positions, &count)) {
        for (int i = 0; i < count; ++i) {
            const size_t at = static_cast<size_t>(positions[i] - 1);
            if (at < f->items_.size()) chosen += (chosen.empty() ? "" : ",") + f->items_[at];
        }
        XtFree(reinterpret_cast<char*>(positions));
    }
    if (!chosen.empty()) f->setValue(chosen);
    XtUnmanageChild(f->dialog_);
}

}  // namespace zrsadmin
