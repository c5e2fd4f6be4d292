// The modem routines' trace, written on standard output while modem_debug
// is set: trace points, errors with the system's error, the calls with
// their caller, the bytes sent and received in visible form, and the
// terminal settings flag by flag. Every line goes out at once.
#pragma once

#include <termios.h>

#include <cstddef>

// "   modem[line] op : text" (" trace point" without a text).
void modemTracePoint(int line, const char* op, const char* text);
// As a trace point, with errno and its text ("- error=" without a text);
// errno is cleared.
void modemTraceError(int line, const char* op, const char* text);
// Raw trace text, printf-style.
void modemTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Bytes in visible form.
void modemTraceBytes(const char* bytes, size_t n);
// The settings read (set false) or written (set true); "termio structure
// is NULL" without them.
void modemTraceTermios(int line, bool set, const termios* t);
