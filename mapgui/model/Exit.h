// Asking for and carrying out the end of the map program, fatal errors and
// debug output.
#pragma once

#include <X11/Intrinsic.h>

class Main_win;

void confirmExit(Widget w, int status, Main_win* window);
[[noreturn]] void exitMapGui(int status);
// The end after the operator's session was ended elsewhere: its log-off is
// refused as not logged on, which only the log is told.
[[noreturn]] void exitMapGuiSessionEnded(int status);
[[noreturn]] void exitMapGuiKeepAtlas(int status);
[[noreturn]] void fatalError(const char* routine, const char* text);
[[noreturn]] void outOfMemory(const char* routine);
void debugMessage(const char* format, ...);
const char* getAppName();
