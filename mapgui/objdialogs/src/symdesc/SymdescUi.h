// Small pieces the symbol dialogs share beyond every dialog's widget
// helpers: message texts with one inserted text, and widths of texts in a
// widget's own render table.
#pragma once

#include <Xm/Xm.h>

#include <string>

#include "../common/DialogWidgets.h"

namespace symdesc {

// A catalogue text with one %s, filled with a text of any length.
std::string withText(const char* format, const char* text);

// Pixels the text takes in the widget's render table.
Dimension textWidth(Widget w, const char* text);

}  // namespace symdesc
