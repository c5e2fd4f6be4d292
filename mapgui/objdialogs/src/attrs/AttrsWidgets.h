// What the attribute dialogs share in building widgets: pushing onto the
// creators' pending argument list, attaching a widget under another one in
// a form, and the width of a string of characters in a widget's font.
#pragma once

#include <Xm/Xm.h>

namespace attrs {

// The creators' list holds 20 entries; a full list refuses rather than overrun.
void push(const char* name, XtArgVal value);
// Top under above (the form's top for none) and left on the form.
void below(Widget above);
// The width in pixels of count copies of pattern in the widget's font.
Dimension textWidth(Widget w, const char* pattern, int count);
// The whole text of a text widget, as a new string (XtFree).
char* textOf(Widget text);
void setText(Widget text, const char* value);
// Set to any value: nobody is there to see a dialog.
bool unattended();

}  // namespace attrs
