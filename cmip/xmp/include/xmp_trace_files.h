// The trace facility's streams and record lines beside _mp_debug: each
// tracing thread's file and indentation, the lock's name, and the value line
// of one triple. Trace files are made under TRACE_PATH (the current
// directory when unset) without following a link, mode 0600; a file of
// another owner is never taken over, and a thread whose file cannot be made
// writes no trace.
#pragma once

#include <cstdint>
#include <cstdio>

#include "xom.h"

extern "C" {

// The calling thread's stream, made with its file on its first record; null
// when the thread has none (256 threads traced already, or no file).
FILE* _mp_debug_get_stream(void);
OM_sint32 _mp_debug_get_indent(void);
void _mp_debug_put_indent(OM_sint32 indent);

// The name of the trace lock, in memory the caller releases with _mp_free.
char* _mp_debug_get_semname(void);

// The value line of one triple and whatever its type code adds.
void _mp_debug_printval(FILE* debug_stream, OM_uint32 argnum, OM_uint32 type, uintptr_t value, OM_uint32 depth,
                        OM_uint32 column, const char* element_label);

// What TRACE_FUNCTION (in lower case; null when unset) and TRACE_COUNT (never
// above 0) held when the first trace file was made. Kept, not acted on.
const char* _mp_debug_trace_function(void);
OM_sint32 _mp_debug_trace_count(void);

}  // extern "C"
