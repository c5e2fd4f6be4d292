// The on-the-fly process: on each check the main process forwards to it, it
// takes the lines appended to the table since its last check, runs each
// against the nodes already known, and hands each to the main process
// through AddedRec.dat, one at a time, each only once the main process has
// taken the one before.
#pragma once

#include <sys/types.h>

#include <string>

extern const char* const kAddedRecordFile;

// Never returns; ends when the main process is gone.
[[noreturn]] void runOnTheFly(pid_t mainPid, const std::string& tablePath, long offset, int lineNumber);
