// One trace channel: its settings and stream, and the routines both
// modules run on their own channel.
#pragma once

#include <cstdarg>
#include <cstdio>

namespace colstore {

struct Channel {
    const char* progname;
    int trace;
    int verbose;
    const char* traceFile;
    FILE** stream;       // the exported open stream
    FILE** copy;         // its exported copy
    int* startStop;      // write "Tracing Started"/"Stopped"
    int* fileAndLine;    // location in front of messages
    char* location;      // 100 bytes
};

char* makeLocation(Channel& c, const char* file, int line);
void printTime(Channel& c);
void vlogTrace(Channel& c, const char* location, const char* fmt, va_list ap);
void vwarn(Channel& c, const char* file, int line, const char* fmt, va_list ap);
int openLog(Channel& c, const char* path);
void closeLog(Channel& c);
// Steps 2 to 4 of a settings call.
void settings(Channel& c, const char* name, int trace, int verbose, const char* path);

// Null-safe string helpers of the station's base library, carried here so
// that the plug-in links nothing of the station.
size_t strlen_new(const char* s);
int strcmp_new(const char* a, const char* b);
char* strcpy_new(char* d, const char* s);
int strcoll_new(const char* a, const char* b);

}  // namespace colstore
