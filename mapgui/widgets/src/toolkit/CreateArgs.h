// What the creators of the GUI library share besides the public globals:
// the bounded way to queue an argument, and the recording call sites' file
// names (short, so that printed registries read the same everywhere).
#pragma once

#include <Xm/Xm.h>

#include "widgets/Create.h"

namespace wlib {

constexpr int kMaxArgs = 20;
constexpr int kNameBuffer = 96;
// Longest name kept: room for a two-letter suffix and the terminator.
constexpr int kMaxName = kNameBuffer - 3;

// Queues one argument; a full list refuses it rather than overrun.
inline bool queueArg(const char* name, XtArgVal value) {
    if (widgetArgCnt < 0 || widgetArgCnt >= kMaxArgs) return false;
    widgetArgs[widgetArgCnt].name = const_cast<char*>(name);
    widgetArgs[widgetArgCnt].value = value;
    ++widgetArgCnt;
    return true;
}

// The count to hand to the toolkit, whatever a caller left in widgetArgCnt.
inline Cardinal argCount() {
    if (widgetArgCnt < 0) return 0;
    return static_cast<Cardinal>(widgetArgCnt > kMaxArgs ? kMaxArgs : widgetArgCnt);
}

// Copies a name cut to kMaxName characters into a buffer of kNameBuffer.
void copyName(char* buffer, const char* name);

// The label rule: a program's label text never overrides a resource file's.
void applyLabel(Widget widget, const char* label);

}  // namespace wlib
