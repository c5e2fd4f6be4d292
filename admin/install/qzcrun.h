// The completion solver's run: its settings, its log, how it ends, and the
// scratch marks its set operations share.
#pragma once

#include <cstdio>
#include <string>

namespace qzc {

struct Settings {
    std::string RootDir = "/";
    int DevelopMode = 0;
    int NoTerminate = 0;
    int Arbitrate = 0;
};
Settings& settings();

// The text goes to standard output in develop mode and to the stream when
// one is given; then every output stream is flushed.
void log_message(FILE* stream, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Logged only (shown in develop mode).
#define QZC_LOG(...) ::qzc::log_message(nullptr, __VA_ARGS__)

// Logs the end line and exits with the status (or calls the exit hook).
[[noreturn]] void endRun(int status);
// Replaces the process exit at the end of a run: for running the readers
// inside another program (fuzzing). The hook must not return.
void setExitHook(void (*hook)(int status));
// The message on standard error, then the end of the run with status 255.
[[noreturn]] void fatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// "qzcomplete:  <text>" on standard error, status 255, without the end line.
[[noreturn]] void commandError(const std::string& text);
// An inconsistency the data should not allow: status 255, or, with
// NoTerminate, the process waits where it is until it is ended from outside.
[[noreturn]] void internalError();

// Opens a file for writing (truncated); null, after the system's message,
// when it cannot be made.
FILE* openForWriting(const std::string& path);

// The marks of the dictionary entries belong to one operation at a time.
class MarkScope {
public:
    MarkScope();
    ~MarkScope();
    MarkScope(const MarkScope&) = delete;
    MarkScope& operator=(const MarkScope&) = delete;
};

// The installation tools' catalogue "qzic.cat": the text of a message, or
// the default text.
const char* qzic_msg(int set, int number, const char* defaultText);

}  // namespace qzc
