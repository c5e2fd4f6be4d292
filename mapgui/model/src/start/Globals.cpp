/*
 * Defines the start-up state that the option parsing, the handlers and the map copying share; the
 * slots of mapnames in use are those below numofmaps.
 */
#include "model/Globals.h"

Display* disp = nullptr;
Xbase* xbase = nullptr;
char* programName = const_cast<char*>("qzw");
int daemonMode = 0;
int pmdSocket = 0;
char* daemonDisplay = nullptr;
int restartInterval = 150;
int pauseCheckInterval = 4000;
int _traceMessages = 0;
int _copyMaps = 0;
int _rmMaps = 0;
char* mapnames[256] = {};
int numofmaps = 0;
ListPerm* listOfUnauthElements = nullptr;

Widget dialogShell = nullptr;
SymbolClassList* symbolClasses = nullptr;
Atlas* atlas = nullptr;

int qzw_debug = 0;
int pauseState = 0;
