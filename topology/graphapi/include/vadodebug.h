// Log records of the topology programs about failures of the topology
// manager and of the map library: each call writes at most one record to
// the system log (component 50, catalogue "xxmap", set 1, number 0).
#pragma once

#include "zrotgtm.h"

// Logs the current gtm error (class 4) when there is one or tracing is on;
// returns it.
gtmReturnCode GtmDebugLog(const char* file, int line);
// Logs a map library error; error 6 ends the process with status 6.
void qzw_debug(const char* file, int line, int rc);
// The map library's last error, logged when there is one or tracing is on.
int QZwDebug(const char* file, int line);
// As QZwDebug, but 0, 62, 69, 80, 82, 102 and 141 count as no error.
int QZwDebugNF(const char* file, int line);
// "<file>[<line>]  Function <p> : <s>." at log class cl; a text that ends in
// a full stop gets no second one.
void Dbg(const char* file, int line, const char* p, const char* s, unsigned int cl);
