// The environment and argument vector of an action's command: the selection,
// the menu item, the action id and the application connection id.
#pragma once

#include <sys/types.h>

#include "qzwrecords.h"
#include "qzwtypes.h"

// QZwSelections, QZwNumSelections and QZwSelection1.. for the first ten objects.
void setSelectionEnv(const QZwObjectIdList* selection, QZwFieldBindList* nameFields);
void setMenuItemEnv(const char* text);
void setActionIdEnv(const char* text);
void clearActionIdEnv();
void setAPiIdEnv(pid_t pid);
// The command line split into an argument vector.
char** shellArgv(const char* commandLine);
// A new text, or null.
char* selectionName(QZwObjectId id, QZwFieldBindList* nameFields);
