// The two outputs of the address-translation tools: the log every run
// appends to, and the trace file a run writes only when asked (-l).
#pragma once

#include <cstdio>
#include <string>

namespace ulvo {

// The translation directory, with its closing slash.
extern const char* const Dir;
extern const char* const LogPath;

// Opens the log for appending, unbuffered; when that fails the log is the
// standard error stream, which is told so first.
void openLog();
// Opens the trace file (appending, unbuffered); when that fails the log says
// so and tracing stays off. program is the name the tool was called by.
void openTrace(const char* path, const char* program);
void closeOutputs();
// Sends the log to the given stream (fuzzing and tests).
void useLog(FILE* f);

FILE* log();
FILE* trace();  // null while tracing is off
bool tracing();

// printf to the log; to the trace file when tracing.
void logf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void tracef(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The local time as "%c" formats it.
std::string now();
// The start time as ctime() gives it (with its line end).
std::string startTime();

}  // namespace ulvo
