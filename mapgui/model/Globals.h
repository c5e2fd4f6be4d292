// The model's process-wide state: what the program entry and the start-up
// steps set, and the switches read across the model.
#pragma once

#include <X11/Intrinsic.h>

class Atlas;
class Xbase;
class SymbolClassList;
struct ListPerm;

// Program entry.
extern Display* disp;
extern Xbase* xbase;
extern char* programName;           // the program name as typed
extern int daemonMode;              // 1: the map daemon under the process manager
extern int pmdSocket;               // the process manager's connection, 0 without
extern char* daemonDisplay;         // "host:N" for -spmd
extern int restartInterval;         // 150
extern int pauseCheckInterval;      // milliseconds, 4000
extern int _traceMessages;          // bit 1 requests, bit 2 removed symbols
extern int _copyMaps;
extern int _rmMaps;
extern char* mapnames[256];         // the maps named to -copymap or -rmmap
extern int numofmaps;
extern ListPerm* listOfUnauthElements;   // entry 0 "r", entry 1 "x"; null without security

// Start-up steps 1, 3 and 7.
extern Widget dialogShell;
extern SymbolClassList* symbolClasses;
extern Atlas* atlas;

extern int qzw_debug;               // 0; debug output when set
extern int pauseState;              // 1 while paused
