// What the map and snapshot dialogs share for their texts: the text of a
// field for the length of one action, one buffer for a formatted message, and
// the comments field.
#pragma once

#include <stdarg.h>
#include <stdio.h>

#include <Xm/Text.h>

namespace mapsdlg {

// XmTextGetString's copy, freed when the action is over.
class TypedText {
public:
    explicit TypedText(Widget w) : text(w != nullptr ? XmTextGetString(w) : nullptr) {}
    ~TypedText() { XtFree(text); }
    TypedText(const TypedText&) = delete;
    TypedText& operator=(const TypedText&) = delete;

    char* text = nullptr;
};

// The dialogs' one message buffer: a text that does not fit is cut. Valid
// until the next message.
inline const char* message(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline const char* message(const char* format, ...) {
    static char buffer[8192];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    return buffer;
}

// The label "Comments:" under `above` (null: at the top of the form) and the
// multi-line comments text below it, up to 255 characters, a tab group of its
// own; both unmanaged. Answers the text and leaves the label in *label.
Widget createCommentsField(Widget form, Widget above, Widget* label);

}  // namespace mapsdlg
