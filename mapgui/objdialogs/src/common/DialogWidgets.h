// What every object dialog does in building its widgets: pushing onto the
// creators' pending argument list, attaching a widget below or beside
// another one in a form, reading and writing text widgets, measuring a text in a widget's
// font, sizing an icon palette, and the unattended test. Inline: each dialog group is an object
// library of its own, and all of them end up in one program.
#pragma once

#include <stdlib.h>

#include <X11/Intrinsic.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <string>

#include "widgets/Create.h"

namespace objwidgets {

// The creators' list holds 20 entries; a full list refuses rather than overrun.
inline void push(const char* name, XtArgVal value) {
    constexpr int capacity = sizeof widgetArgs / sizeof widgetArgs[0];
    if (widgetArgCnt < 0) widgetArgCnt = 0;
    if (widgetArgCnt >= capacity) return;
    XtSetArg(widgetArgs[widgetArgCnt], const_cast<char*>(name), value);
    ++widgetArgCnt;
}

inline void pushWidget(const char* name, Widget value) { push(name, reinterpret_cast<XtArgVal>(value)); }

// Top under above (the form's top for none) and left on the form, pushed for
// the next widget created.
inline void below(Widget above) {
    if (above == nullptr) {
        push(XmNtopAttachment, XmATTACH_FORM);
    } else {
        push(XmNtopAttachment, XmATTACH_WIDGET);
        pushWidget(XmNtopWidget, above);
    }
    push(XmNleftAttachment, XmATTACH_FORM);
}

// Beside left, its tops level, offset pixels to its right.
inline void beside(Widget left, int offset) {
    push(XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET);
    pushWidget(XmNtopWidget, left);
    push(XmNleftAttachment, XmATTACH_WIDGET);
    pushWidget(XmNleftWidget, left);
    push(XmNleftOffset, offset);
}

// The text of a text widget ("" for none).
inline std::string textOf(Widget text) {
    if (text == nullptr) return "";
    char* value = XmTextGetString(text);
    std::string out = value != nullptr ? value : "";
    XtFree(value);
    return out;
}

// Sets a text widget; null shows as empty.
inline void setText(Widget text, const char* value) {
    if (text != nullptr) XmTextSetString(text, const_cast<char*>(value != nullptr ? value : ""));
}

// The width in pixels of the text in the widget's font list; 0 without one.
inline Dimension textWidth(Widget w, const char* text) {
    XmFontList fonts = nullptr;
    XtVaGetValues(w, XmNfontList, &fonts, nullptr);
    if (fonts == nullptr) return 0;
    XmString s = MakeXmString(text != nullptr ? text : "");
    Dimension width = s != nullptr ? XmStringWidth(fonts, s) : 0;
    if (s != nullptr) XmStringFree(s);
    return width;
}

// The height of a map widget holding count icons ten to a row, as the
// palettes of symbol classes and types size theirs.
inline Dimension iconFieldHeight(int count) { return static_cast<Dimension>((count / 10) * 80 + 90); }

// Set to any value, the empty string included: nobody is there to see or
// answer a dialog.
inline bool unattended() { return getenv("ZRUNATTENDED") != nullptr; }

}  // namespace objwidgets
