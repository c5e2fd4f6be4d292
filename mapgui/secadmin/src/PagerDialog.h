// The pager part of the user dialog: its "Set Pager Information..." button
// and the pager form it opens (the user, the pager ID, the carrier chosen
// from the carriers file, Alpha or Numeric), with the form's checks.
#pragma once

#include <X11/Intrinsic.h>

#include <memory>
#include <string>

#include "UserEdit.h"

#include "UIComponent.h"

namespace zrsadmin {

class SelectField;

class PagerDialog : public UIComponent {
public:
    // The button in the user form; userId and group are the user form's
    // fields, read when the button is pressed.
    PagerDialog(Widget userForm, Widget userId, Widget group);
    ~PagerDialog();
    PagerDialog(const PagerDialog&) = delete;
    PagerDialog& operator=(const PagerDialog&) = delete;

    Widget button() const { return button_; }
    // The opened user's pager data shown in the form.
    void fill(const PagerFields& f);
    // The pager data as the user's save takes it: the texts of the fields
    // and the kind set at the form's last OK.
    PagerFields fields() const;

private:
    static void onButton(Widget, XtPointer self, XtPointer);
    static void onOk(Widget, XtPointer self, XtPointer);
    static void onCancel(Widget, XtPointer self, XtPointer);
    void loadCarriers();
    void warn(const std::string& title, const std::string& text);

    Widget button_, form_, user_, pin_, alpha_, numeric_;
    Widget userId_, group_;
    std::unique_ptr<SelectField> carrier_;
    bool isAlpha_ = true;
};

}  // namespace zrsadmin
