// What the two transfer tools share: their options record, the option
// parsing of zrColToSQL, the list of files from snmpColFiles, the verbose
// printer, and the commit of one file's rows with its tries.
#pragma once

#include "nl_dbUtl.h"
#include "nl_list.h"

struct ColXferOptions {
    zrDbSettings db;
    NodeList files;  // allocated paths (malloc), newest first
    int filesGiven = 0;
    int verbose = 0;
    int archive = 2;  // 2 not decided, 1 archive, 0 snapshot
};

// zrColToSQL's options ("vhaf:t:m:l:"); ends the process through the usage
// text itself. 0, or 1 when a name cannot be stored.
int parseOptions(int argc, char** argv, ColXferOptions* options);
// zrGenColToSQL's options ("vhf:t:m:l:").
int parseGenOptions(int argc, char** argv, ColXferOptions* options);
// The files and the mode from snmpColFiles in the configuration directory.
int getFileNames(zrDbHandle* h, ColXferOptions* options);
// The verbose printer: standard output, flushed, only with -v.
void trace(const ColXferOptions* options, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// The pause after a failed commit, in milliseconds: 20000, or the value of
// QZCOL_COMMIT_PAUSE_MS (what tests shorten).
int colCommitPauseMs();
void colCommitPause();

// Every path out of the list, freed.
void colFreeFiles(ColXferOptions* options);

// A data file and its description file exist and can be read: the checks
// before any transfer. Messages differ between the tools.
enum ColFileProblem { COL_FILE_OK, COL_FILE_MISSING, COL_FILE_UNREADABLE };
ColFileProblem colFileProblem(const char* path);
