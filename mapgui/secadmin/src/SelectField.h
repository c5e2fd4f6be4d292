// A labelled text field with a selection list beside it: the "..." button
// opens the list, and its OK puts the chosen items (one, or several joined
// with commas) into the field, where they can still be typed over.
#pragma once

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

#include "UIComponent.h"

namespace zrsadmin {

class SelectField : public UIComponent {
public:
    // A form named name in the parent; maxLength 0 leaves the text uncut.
    SelectField(Widget parent, const char* name, const char* label, const char* selectTitle, bool multiple,
                int maxLength = 0);
    ~SelectField();
    SelectField(const SelectField&) = delete;
    SelectField& operator=(const SelectField&) = delete;

    Widget widget() const { return form_; }
    Widget text() const { return text_; }
    void setItems(const std::vector<std::string>& items);
    std::string value() const;
    void setValue(const std::string& value);

private:
    static void onSelect(Widget, XtPointer self, XtPointer);
    static void onChosen(Widget, XtPointer self, XtPointer);

    Widget form_, text_;
    Widget dialog_ = nullptr, list_ = nullptr;
    std::string selectTitle_;
    bool multiple_;
    std::vector<std::string> items_;
};

}  // namespace zrsadmin
