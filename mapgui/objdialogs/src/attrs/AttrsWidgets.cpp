/*
 * Collects arguments for the next widget to be created, and measures, reads and writes text in
 * existing ones. All pushes, those of the attachment helper included, share one global array and
 * counter, so their order and number matter.
 */
#include "AttrsWidgets.h"

#include <Xm/Text.h>
#include <stdlib.h>

#include <string>

#include "widgets/Create.h"

namespace attrs {

void push(const char* name, XtArgVal value) {
    constexpr int capacity = sizeof widgetArgs / sizeof widgetArgs[0];
    // A negative count would write in front of the array.
    if (widgetArgCnt < 0) widgetArgCnt = 0;
    if (widgetArgCnt >= capacity) return;
    XtSetArg(widgetArgs[widgetArgCnt], const_cast<char*>(name), value);
    ++widgetArgCnt;
}

void below(Widget above) {
    if (above == nullptr) {
        push(XmNtopAttachment, XmATTACH_FORM);
    } else {
        push(XmNtopAttachment, XmATTACH_WIDGET);
        push(XmNtopWidget, reinterpret_cast<XtArgVal>(above));
    }
    push(XmNleftAttachment, XmATTACH_FORM);
}

// Measures the repeated pattern as one string: "W" with count 42 gives the width of 42 W's.
// Without a font list the result is 0.
Dimension textWidth(Widget w, const char* pattern, int count) {
    XmFontList fonts = nullptr;
    XtVaGetValues(w, XmNfontList, &fonts, nullptr);
    std::string text;
    for (int i = 0; i < count; ++i) text += pattern;
    XmString s = MakeXmString(text.c_str());
    Dimension width = fonts != nullptr && s != nullptr ? XmStringWidth(fonts, s) : 0;
    if (s != nullptr) XmStringFree(s);
    return width;
}

char* textOf(Widget text) { return text != nullptr ? XmTextGetString(text) : nullptr; }

void setText(Widget text, const char* value) {
    if (text != nullptr) XmTextSetString(text, const_cast<char*>(value != nullptr ? value : ""));
}

bool unattended() { return getenv("ZRUNATTENDED") != nullptr; }

}  // namespace attrs
