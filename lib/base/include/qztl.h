// Trace and log calls of the base library, and the catalogue-message record.
//
// Programs do not format trace and log lines. QZuLog, QZuLogS, QZuTrace and
// QZuTraceS ask the trace and log facility whether anybody wants the record
// and, if so, pack the catalogue name, set and number, the default text (a
// printf format) and the values for it into one self-describing record, the
// catalogue-message record, which goes to the facility under subsystem 84
// (QZEXTERNAL). The reader makes the line later, from the catalogue text when
// the catalogue has one, else from the default text.
//
// Record layout (every integer 32 bits in host byte order, every data item
// at a multiple of 8 bytes): bytes 0-7 hold maxindex (the number of the last
// entry); bytes 8 to 8 + 8 * (maxindex + 1) - 1 hold the entry table, one
// (type, length) pair of 32-bit words per entry; then the data of entries 2
// to maxindex one after the other, each taking its table length.
//   entry 0 maxindex (int)          entry 6 set number (int)
//   entry 1 the table itself        entry 7 message number (int)
//   entry 2 subsystem id (int)      entry 8 the caller's errno (int)
//   entry 3 host name (string)      entry 9 the default text (string)
//   entry 4 program name (string)   entry 10 ... the printf arguments,
//   entry 5 catalogue name (string)   argument k of the format in entry 9 + k
#pragma once

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Entry types of the record.
enum {
    QZTL_NONE = 0,       // no value: the table, an unknown conversion, an unused position
    QZTL_DOUBLE = 2,     // e E f g G (and F a A): 8 bytes
    QZTL_LONG = 3,       // integer conversion with l, ll, j, z, t or q: 8 bytes of value
    QZTL_INT = 5,        // fixed integer items, c, a * width or precision: 4 bytes, 4 zero
    QZTL_INTCONV = 6,    // d i o u x X: 4 bytes of value, 4 zero
    QZTL_SHORTCONV = 7,  // with h (or hh): packed as type 6, the value cut to 16 (8) bits
    QZTL_STRING = 8,     // s S and the fixed texts: the text, NUL, padded to 8
    QZTL_COUNT = 9,      // n: 8 zero bytes, nothing is written through the pointer
    QZTL_POINTER = 10    // p P: 8 bytes of value
};

#define QZTL_RECORD_SIZE 8192
#define QZTL_FIRST_ARG 10
#define QZTL_QZEXTERNAL 84

// Log classes and trace kinds of the calls.
#define QZTL_INFORMATIVE 1u
#define QZTL_WARNING 2u
#define QZTL_ERROR 4u
#define QZTL_DISASTER 8u
#define QZTL_HDRIN 0x80000000u
#define QZTL_HDROUT 0x40000000u
#define QZTL_PDUIN 0x20000000u
#define QZTL_PDUOUT 0x10000000u
#define QZTL_PROC 0x08000000u
#define QZTL_STATE 0x04000000u
#define QZTL_ERRORKIND 0x02000000u
#define QZTL_LOGGING 0x01000000u
#define QZTL_LOOPBACK 0x00800000u

// Records the host's official name and the program's name (argv[0]); 1 when
// both are stored, 0 when the host name could not be found.
int QZuTLInit(int argc, char** argv);

// Each returns 1 when the record was written, -1 when nobody wants it
// (nothing written, errno unchanged), 0 when it could not be built or written.
int QZuLog(unsigned int class_, const char* msgcat, int setnum, int msgnum, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));
int QZuLogS(int subsys_id, unsigned int class_, const char* msgcat, int setnum, int msgnum, const char* fmt, ...)
    __attribute__((format(printf, 6, 7)));
int QZuTrace(unsigned int kind, const char* msgcat, int setnum, int msgnum, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));
int QZuTraceS(int subsys_id, unsigned int kind, const char* msgcat, int setnum, int msgnum, const char* fmt, ...)
    __attribute__((format(printf, 6, 7)));

// The writer behind the four calls: tl 1 for a log record, 0 for a trace
// record; kc the class or kind mask. Callers with an argument list of their
// own (the process-manager side, the map program) call it directly.
int dotl(int tl, int subsys_id, unsigned int kc, const char* msgcat, int setnum, int msgnum, const char* fmt,
         va_list ap);

// ---- reading a record ----------------------------------------------------------

typedef struct {
    int maxindex;
    int subsys;
    int setnum;
    int msgnum;
    int saved_errno;
    const char* host;     // these point into the record
    const char* program;
    const char* msgcat;
    const char* fmt;
} QZuTLRecordInfo;

// Checks the record's table against its length and fills info; 0, or -1 when
// the bytes are not a well-formed record.
int QZuTLParseRecord(const char* rec, size_t len, QZuTLRecordInfo* info);

// Entry index of a checked record: its type, data and length; 0 or -1.
int QZuTLEntry(const char* rec, size_t len, int index, int* type, const char** data, int* length);

// Makes the record's text with the format text (null: the record's default
// text), the record's values filled in, into out (always terminated). Returns
// the length written, or -1 when the record is malformed or the format's
// conversions do not match the record's values.
int QZuTLFormat(const char* rec, size_t len, const char* text, char* out, size_t outlen);

#ifdef __cplusplus
}
#endif
