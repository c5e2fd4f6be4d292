// The trace and log records of the event-management client and of the
// address and filter conversions: QZLog writes a log record (a catalogue
// message with typed parameters) and a trace copy of it, QZTrace a trace
// record (a message, the tracing function's name, identified parameters),
// each as one vector of buffers handed to the trace facility.
#ifndef QZERECORDS_H
#define QZERECORDS_H

#include <stdint.h>

#include "qzcmapi.h"

#ifdef __cplusplus
extern "C" {
#endif

// The trace and log subsystem of the client.
#define QZE_SUBSYSTEM 78

// ---- trace and log records -----------------------------------------------------------

extern unsigned char qzed_trace_caller;  // while 1, QZLog and QZTrace write nothing

enum { QZE_PARM_INT = 101, QZE_PARM_TEXT = 102, QZE_PARM_ADDRESS = 203, QZE_PARM_ATTRIBUTE = 205,
       QZE_PARM_FILTER = 211 };
typedef struct {
    int32_t type;
    const void* value;
} QZLogParm;
typedef struct {
    int32_t id;
    int32_t type;
    const void* value;
} QZTraceParm;
typedef QZdEncodedValue QZeEncoded;

void QZLog(uint32_t log_class, uint16_t subsystem, int set, int number, int count, const QZLogParm* parms,
           uint16_t* log_instance);
void QZTrace(uint32_t kind, uint16_t subsystem, int set, int number, const char* function, int count,
             const QZTraceParm* parms);
// Encodes one parameter into a new buffer (*bytes, *length) that the caller
// frees; leaves both untouched when the value is empty or does not encode.
void EncodeTraceLogParm(int type, const void* value, unsigned char** bytes, int* length);
int QZdEncodeSimpleType(int type, const void* value, QZeEncoded* out, unsigned char* buffer, int room);

// Stands in for the relational-database interface in builds without one.
const char* ems_sql_error_text(void);

#ifdef __cplusplus
}
#endif

#endif
