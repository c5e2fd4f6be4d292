#include "xhf_text.h"

#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <cstdio>
#include <cstdlib>

namespace {

// A writer given a widget of the other kind would write through the wrong
// widget's record: that is a fault of the caller, stopped where it happens.
void mustBe(Widget w, bool field) {
    bool ok = w && (field ? XmIsTextField(w) : XmIsText(w));
    if (!ok) {
        std::fprintf(stderr, "xrdshpmon: text writer given a widget of the wrong kind\n");
        std::abort();
    }
}

void writeText(Widget w, const char* value, bool replace) {
    mustBe(w, false);
    if (replace) {
        XmTextSetString(w, const_cast<char*>(value));
        return;
    }
    XmTextInsert(w, XmTextGetLastPosition(w), const_cast<char*>(value));
}

void writeField(Widget w, const char* value, bool replace) {
    mustBe(w, true);
    if (replace) {
        XmTextFieldSetString(w, const_cast<char*>(value));
        return;
    }
    XmTextFieldInsert(w, XmTextFieldGetLastPosition(w), const_cast<char*>(value));
}

}  // namespace

void XhfTextWrite(Widget text, const char* value, bool replace) { writeText(text, value, replace); }

void XhfTextWriteInt(Widget text, int value, bool replace) {
    char s[16];
    std::snprintf(s, sizeof s, "%d", value);
    writeText(text, s, replace);
}

void XhfTextWriteChar(Widget text, char value, bool replace) {
    const char s[2] = {value, '\0'};
    writeText(text, s, replace);
}

void XhfTextFieldWrite(Widget field, const char* value, bool replace) { writeField(field, value, replace); }

void XhfTextFieldWriteInt(Widget field, int value, bool replace) {
    char s[16];
    std::snprintf(s, sizeof s, "%d", value);
    writeField(field, s, replace);
}

void XhfTextFieldWriteChar(Widget field, char value, bool replace) {
    const char s[2] = {value, '\0'};
    writeField(field, s, replace);
}
