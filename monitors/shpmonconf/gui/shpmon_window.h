// The monitor configuration window: the status box (without a keyword), the
// three threshold and interval fields, the notification box, the messages
// area and the button bar, and what its buttons and boxes do.
#pragma once

#include <X11/Intrinsic.h>

#include "shpdata.h"

// The button bar's table: a label, an activate callback and client data; an
// entry without a label ends it.
struct PushButtonEntry {
    const char* label;
    XtCallbackProc callback;
    XtPointer clientData;
};

extern const char* bName;
extern PushButtonEntry pushbuttons[4];

// Builds the window in the shell; read-only when data->flag.root is clear.
void createwindow(shpdata* data);

// The widget directly below the shell that w is in.
Widget gettopform(Widget w);

// Apply: the fields checked, the settings written, the monitor controlled.
void issuecommand(shpdata* data);
