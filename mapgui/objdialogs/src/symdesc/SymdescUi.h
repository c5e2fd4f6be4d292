// What the symbol dialogs share beyond every dialog's widget helpers:
// message texts with one inserted text.
#pragma once

#include <Xm/Xm.h>

#include <string>

#include "../common/DialogWidgets.h"

namespace symdesc {

// A catalogue text with one %s, filled with a text of any length.
std::string withText(const char* format, const char* text);

}  // namespace symdesc
