// The transfer of one collected-data file pair into varInfo or expInfo and
// colData: the description file read, an expression looked up in
// mibExpr.conf, the collector's dump program run over one pipe and its
// lines inserted. The rows are not committed here: the caller commits once
// per file.
//
// The dump program is waited for: a transfer fails when it ends with a
// non-zero status or by a signal, when it prints no line for a data file
// that is not empty, or when a line is not a data line (its standard error
// shares the pipe).
#pragma once

#include <string>

#include "nl_fUtl.h"
#include "snmpcolapi.h"

// One file's transfer through the archive directory, across the tries of
// its commit: the copies are made once, dumped at every try, and removed
// only after the commit (colTransferDone) or when it is given up
// (colTransferAbandon: kept in archive mode, removed in snapshot mode).
struct ColTransfer {
    std::string path;
    int archive = 0;
    char name[COL_NAME_MAX] = "";
    bool prepared = false;
};
int colTransfer(zrDbHandle* h, ColTransfer* t);
void colTransferDone(zrDbHandle* h, ColTransfer* t);
void colTransferAbandon(zrDbHandle* h, ColTransfer* t);

// A whole transfer in one call (copies removed after a successful dump).
int xfrColData(zrDbHandle* h, const char* path, int archive);
// The transfer of the file pair where it lies: no copies.
int genXfrColData(zrDbHandle* h, const char* path, int unused);

int getExpression(zrDbHandle* h, ExpInfoRec* rec);
int getASN1Name(zrDbHandle* h, VarInfoRec* rec);
void errorBangFile(zrDbHandle* h, const char* bangPath);

// Every insert of the transfer is sent and answered before the next: the
// layer batches the inserts of a transaction the caller commits, which
// would let a refused description row (a variable transferred before) fail
// a later row. 0, or -1 when the connection refused.
int colInsertsOneByOne(zrDbHandle* h);

// The dump program's path.
extern const char* const kSnmpColDump;
