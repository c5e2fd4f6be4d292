// Program entry and staged start-up: option parsing, the explore file, the
// process-wide handlers, and the work procedure that builds the program one
// step per call.
#pragma once

#include <X11/Intrinsic.h>

// Sets the _traceMessages bits for every -te and -to.
void parseTraceOptions(int argc, char** argv);
// The daemon flag (1 or 0).
int parseDaemonOption(int argc, char** argv);
void readIntervalSettings();
// Fill _copyMaps / _rmMaps and mapnames / numofmaps.
void parseMapOptions(int argc, char** argv);
void parseMapNames(const char* text);
void writeExploreFile();
void removeExploreFile();

// Handlers installed by the entry.
void newHandler();
int xErrorHandler(Display* display, XErrorEvent* event);
int xIOErrorHandler(Display* display);
void xtWarningHandler(String message);
// Run at normal process exit.
void destroyDisplayShell();
// Registered by the object-database start-up step.
void databaseShutdown();

// False after steps 1 to 15 (call again), True after step 16 or an early end.
Boolean startupWorkProc(XtPointer clientData);
void showStartupStep(int step);
// The status area of an open map: its name on the left, its mode on the
// right. Every opened map's main window shows it, not only the first.
void showIdleStatus();
// 1 when the name may not be used as a map name.
int invalidMapName(const char* name);
void CopyMaps();
void DeleteMaps();
