// The file work around each collected-data file: the archive directory, the
// time-stamped names of the files placed there, and copying, moving and
// removing them on paths directly (no command shell). Failures are traced
// and logged through the handle and give -1; none ends the process.
#pragma once

#include "zrdbapi.h"

enum { COL_NAME_MAX = 256 };

// The path of the data-file copy a transfer works on in the archive
// directory, set before the dump program starts.
extern char tempFileName[COL_NAME_MAX];

// The collection directory followed by "/archive".
const char* colArchiveDir();

int fileCopy(zrDbHandle* h, const char* source, const char* name, const char* directory);
int fileMove(zrDbHandle* h, const char* source, const char* name, const char* directory);
// Removes every file of the directory whose name begins with name.
int fileRemove(zrDbHandle* h, const char* name, const char* directory);
// Places the data file (moved with archive 1, else copied) and its
// description file in the archive directory under a stamped name, written
// into nameOut (COL_NAME_MAX bytes). A path too long for the names is refused.
int prepFilesForXrf(zrDbHandle* h, const char* path, int archive, char* nameOut);
void errorArchive(zrDbHandle* h, const char* name, const char* directory);

// The interrupt and quit handler of a snapshot transfer: removes the two
// copies named when the transfer began and ends the process with status 1.
// colArmByeBye names them (from tempFileName) and routes the two signals to
// it; colDisarmByeBye gives the signals their default again.
extern "C" void byeBye(int);
void colArmByeBye();
void colDisarmByeBye();
