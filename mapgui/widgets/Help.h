// Help topics: one help viewer process per topic, and online help pages.
#pragma once

#include <X11/Intrinsic.h>

// Shows the help topic given as client data.
void help_CB(Widget widget, XtPointer clientData, XtPointer callData);
// The help directory, ending in "/".
char* getHelpDirectory();
// 0 with the page name in `page` (200 bytes) when the topic has a web page.
int lookupWebHelp(const char* topic, char* page);
void showWebHelp(const char* page);
// Ends every help viewer; called at exit.
void killHelpProcesses();
// 0 when the topic had a viewer, -1 otherwise.
int killHelpProcess(const char* topic);
// Appends the language subdirectory; path holds PATH_MAX bytes, and the
// result never goes past them.
void appendLanguageDir(char* path);
