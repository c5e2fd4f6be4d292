/*
 * Each public writer picks the table entry for its kind of widget and hands over its value;
 * numbers and characters first become a short local string. All of them end in write(), which
 * checks the widget and then calls Motif through the entry. Nothing is kept between calls.
 */
#include "xhf_text.h"

#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The calls of one kind of text widget.
struct TextKind {
    // Selects the widget check in write(), so it must agree with the three calls stored beside it.
    bool field;
    void (*set)(Widget, char*);
    void (*insert)(Widget, XmTextPosition, char*);
    XmTextPosition (*last)(Widget);
};

const TextKind kMultiLine{false, XmTextSetString, XmTextInsert, XmTextGetLastPosition};
const TextKind kField{true, XmTextFieldSetString, XmTextFieldInsert, XmTextFieldGetLastPosition};

// A null widget aborts as well. Appending asks for the last position on each call, so successive
// writes join up in order.
void write(const TextKind& kind, Widget w, const char* value, bool replace) {
    // A writer given a widget of the other kind would write through the
    // wrong widget's record: that is a fault of the caller, stopped here.
    if (!w || (kind.field ? !XmIsTextField(w) : !XmIsText(w))) {
        std::fprintf(stderr, "xrdshpmon: text writer given a widget of the wrong kind\n");
        std::abort();
    }
    if (replace)
        kind.set(w, const_cast<char*>(value));
    else
        kind.insert(w, kind.last(w), const_cast<char*>(value));
}

void writeInt(const TextKind& kind, Widget w, int value, bool replace) {
    // The longest int, -2147483648, needs 11 characters and the terminator.
    char s[16];
    std::snprintf(s, sizeof s, "%d", value);
    write(kind, w, s, replace);
}

void writeChar(const TextKind& kind, Widget w, char value, bool replace) {
    // A value of '\0' makes an empty string: it clears the text on replace and adds nothing
    // otherwise.
    const char s[2] = {value, '\0'};
    write(kind, w, s, replace);
}

}  // namespace

void XhfTextWrite(Widget text, const char* value, bool replace) { write(kMultiLine, text, value, replace); }
void XhfTextWriteInt(Widget text, int value, bool replace) { writeInt(kMultiLine, text, value, replace); }
void XhfTextWriteChar(Widget text, char value, bool replace) { writeChar(kMultiLine, text, value, replace); }
void XhfTextFieldWrite(Widget field, const char* value, bool replace) { write(kField, field, value, replace); }
void XhfTextFieldWriteInt(Widget field, int value, bool replace) { writeInt(kField, field, value, replace); }
void XhfTextFieldWriteChar(Widget field, char value, bool replace) { writeChar(kField, field, value, replace); }
