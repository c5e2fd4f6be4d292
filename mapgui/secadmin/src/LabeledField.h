// A caption and a one-line text field side by side in a form of their own,
// the caption's right side at a position of the form (fraction base 100).
#pragma once

#include <X11/Intrinsic.h>

#include <string>

#include "UIComponent.h"

namespace zrsadmin {

class LabeledField : public UIComponent {
public:
    // maxLength 0 leaves the text uncut; readOnly takes no cursor nor focus.
    LabeledField(Widget parent, const char* name, const std::string& caption, int labelRight, int maxLength = 0,
                 bool readOnly = false);

    Widget widget() const { return form_; }
    Widget text() const { return text_; }
    std::string value() const;
    void setValue(const std::string& value);
    void setCaption(const std::string& caption);

private:
    Widget form_, label_, text_;
};

}  // namespace zrsadmin
