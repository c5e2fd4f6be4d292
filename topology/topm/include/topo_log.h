// The topology log: the engine's one diagnostic routine and its switches.
//
// A line reads "HH:MM:SS : LEVEL: message" and goes to the stream the program
// switched on, or to the trace file "/usr/QZ/log/qztopmd.trace" opened the
// first time a line is written without a stream. The log is silent until a
// program switches it on. With dblog_trap_flag set, every written line also
// goes out as a topology event on the handle's event channel.
//
// Process-wide, unlocked: meant for the one thread that works the handle.
#pragma once

#include <cstdio>

struct topoHandle_struct;

// Levels; 0 and anything above 4 are never written.
enum {
    DBLOG_NONE = 0,
    DBLOG_FATAL = 1,
    DBLOG_ERROR = 2,
    DBLOG_WARNING = 3,
    DBLOG_DEBUG = 4,
};

#ifdef __cplusplus
extern "C" {
#endif

// Non-zero: lines are written. Starts at 0.
extern int dblog_log_flag;
// Non-zero: each written line is also sent as an event. Programs set it.
extern int dblog_trap_flag;

// The default trace file.
#define QZ_TOPM_TRACE_FILE "/usr/QZ/log/qztopmd.trace"

// Formats and writes one line (printf conventions). A null handle means the
// current handle db_th, which supplies the event channel and database name.
void dblogPrint(struct topoHandle_struct* th, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// "Out of memory -- exiting." at level 1, then exit status 1.
[[noreturn]] void topmOutOfMemory(struct topoHandle_struct* th);

// The state behind the log switches of the topology daemon client
// (setDbLogFile / clearDbLogFile): the stream (null: the trace file on the
// first line) with logging on, and logging off forgetting the stream
// without closing it.
int dblogUseStream(FILE* stream);
int dblogStop();

// The stream lines go to now (null before the first line without a stream).
FILE* dblogStream();

// The event identifier a level's lines are sent as (0 for levels 0 and >4).
int dblogEventId(int level);

#ifdef __cplusplus
}
#endif
