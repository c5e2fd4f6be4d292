// A captioned time-of-day field with an up and a down arrow that step its
// hour, and the check of its value that reports a bad one in a box of its
// own. The field keeps its widget name, so forms and tests reach it as
// they reach a plain text field.
#pragma once

#include <X11/Intrinsic.h>

#include <string>

namespace zrsadmin {

class TimeField {
public:
    // In form, at top position top, captioned with caption: the caption's
    // right side at position 25 and the field after it, or, with left 0 or
    // more, the caption from position left and the field beside it, from
    // top down to position bottom.
    TimeField(Widget form, const char* name, const char* caption, int top, const std::string& value,
              bool withSeconds = false, int left = -1, int bottom = -1);
    TimeField(const TimeField&) = delete;
    TimeField& operator=(const TimeField&) = delete;

    Widget text() const { return field_; }
    std::string value() const;
    // A valid time is written back normalised and true returned; a bad one
    // stays as typed, its box is shown and false returned.
    bool validate();

private:
    static void onUp(Widget, XtPointer self, XtPointer);
    static void onDown(Widget, XtPointer self, XtPointer);
    void set(const std::string& text);

    Widget form_, field_;
    std::string caption_;
    bool withSeconds_;
};

}  // namespace zrsadmin
