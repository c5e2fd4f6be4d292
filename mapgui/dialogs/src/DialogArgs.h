// Pushing onto the creators' pending argument list, and the unattended test,
// shared by the dialog base, its boxes and the help dialogs.
#pragma once

#include <stdlib.h>

#include <X11/Xlib.h>
#include <Xm/Xm.h>

#include "widgets/Create.h"

namespace dlgargs {

// The creators' list holds 20 entries; a full list refuses rather than overrun.
inline void push(const char* name, XtArgVal value) {
    constexpr int capacity = sizeof widgetArgs / sizeof widgetArgs[0];
    if (widgetArgCnt < 0) widgetArgCnt = 0;
    if (widgetArgCnt >= capacity) return;
    XtSetArg(widgetArgs[widgetArgCnt], const_cast<char*>(name), value);
    ++widgetArgCnt;
}

// Set to any value, the empty string included: the map daemon runs the
// program without anybody to answer a box.
inline bool unattended() { return getenv("ZRUNATTENDED") != nullptr; }

// Cursors belong to one display: fn runs when that display closes, so that
// the next one gets its own.
void onDisplayClose(Display* dpy, int (*fn)(Display*, XExtCodes*));

}  // namespace dlgargs
