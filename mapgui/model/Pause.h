// The map daemon's conversation with the process manager: its commands
// (exit, pause, resume) and the pause marker check.
#pragma once

#include <X11/Intrinsic.h>

// Xt input callback on the process manager's connection: one command per call.
void processManagerInput(XtPointer clientData, int* source, XtInputId* id);
// Ends the conversation with the process manager, and the program.
[[noreturn]] void disconnectFromProcessManager();
// Xt time-out callback: one check of the pause marker; re-arms itself.
void CheckPause(XtPointer clientData, XtIntervalId* id);
