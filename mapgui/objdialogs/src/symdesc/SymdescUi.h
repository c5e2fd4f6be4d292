// Small pieces the symbol dialogs share: the creators' pending arguments,
// the unattended test, message texts with one inserted text, and widths of
// texts in a widget's own font.
#pragma once

#include <stdlib.h>

#include <Xm/Xm.h>

#include <string>

#include "widgets/Create.h"

namespace symdesc {

// The creators' list holds 20 entries; a full list refuses rather than overrun.
inline void push(const char* name, XtArgVal value) {
    constexpr int capacity = sizeof widgetArgs / sizeof widgetArgs[0];
    if (widgetArgCnt < 0) widgetArgCnt = 0;
    if (widgetArgCnt >= capacity) return;
    XtSetArg(widgetArgs[widgetArgCnt], const_cast<char*>(name), value);
    ++widgetArgCnt;
}

inline void pushWidget(const char* name, Widget w) { push(name, reinterpret_cast<XtArgVal>(w)); }

// Any value of ZRUNATTENDED, the empty one too: nobody is there to answer.
inline bool unattended() { return getenv("ZRUNATTENDED") != nullptr; }

// A catalogue text with one %s, filled with a text of any length.
std::string withText(const char* format, const char* text);

// Pixels the text takes in the widget's render table.
Dimension textWidth(Widget w, const char* text);

std::string textOf(Widget text);

}  // namespace symdesc
