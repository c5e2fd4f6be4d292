// Result codes of the topology-manager client classes and the process-wide
// record of the last one.
//
// A code is a signed 32-bit word: bit 31 error, bit 30 log-file line, bit 29
// trace-file line, bit 28 informational message, bits 26-27 the family (0 the
// library, 1 the daemon, 2 the interfaces, 3 the data storage), the low bits
// the index of the text in its family's table. 0 is success.
#pragma once

#include <string>

#include <cstdint>

#include "qzcat.h"

typedef int32_t gtmReturnCode;
typedef int32_t int32gtm;

enum : uint32_t {
    GTM_MEMORY_ERROR = 0xE0000002u,
    GTM_INTERNAL_ERROR = 0xE0000003u,
    GTM_INVALID_COMMAND = 0xE8000009u,
    GTM_NOT_CONNECTED = 0xE8000013u,
    GTM_EMPTY_ENTRY = 0x88000018u,
    GTM_INVALID_TABLE_ID = 0xC8000006u,
    GTM_INVALID_VALUE_TYPE = 0xB800000Cu,
};

// The code as the signed word the calls return.
inline gtmReturnCode gtmCode(uint32_t c) { return static_cast<gtmReturnCode>(c); }

extern int GtmTraceFlag;
extern int GtmNewTraceFlag;

// Records code as the current error; traces "<label>: <text>" when tracing is
// on, and writes the line to the log or trace file as bits 30 and 29 ask. The
// text is formatted with the further arguments: only a local caller who
// knows the text's conversions may pass a code this way.
void GtmError(int code, const char* label, ...);
// As GtmError for a code that came from a peer: its text is printed as it
// stands, never used as a format.
void GtmReportCode(int code, const char* label);
// An informational line; the current error is left as it is.
void GtmMsg(int code, const char* label, ...);
// A line of the caller's own words to the log file (time stamp first),
// never counted: for a count the caller keeps of what it left out.
void GtmLogText(const char* text);
// Leaves the current code as it is; traces it under the caller's label.
void GtmForwardError(const char* label);
void GtmInTrace(const char* routine);
void GtmOutTrace(const char* routine);
void GtmDebug_impl(const char* file, int line, const char* routine, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
#define GtmDebug(routine, ...) GtmDebug_impl(__FILE__, __LINE__, routine, __VA_ARGS__)
// The source file a log or trace line names, as "./<its name>": the path
// the compiler was given is the build machine's and tells the operator
// nothing. A name without a directory is kept as it is.
std::string GtmSourceName(const char* file);

// The log and trace files: "/usr/QZ/log/dadi.log" and ".trace" by default,
// <base>.log and <base>.trace, or the two names given (a null one the
// default). Both are truncated; after wrapLines lines (0: never), and at
// 1 MiB whatever the lines, a file starts again at its beginning. A code
// reported under the same label again within 10 s is counted, not written:
// one line says how many. Files already open are closed first.
void OpenGtmError(unsigned int wrapLines);
void OpenGtmError(const char* baseName, unsigned int wrapLines);
void OpenGtmError(const char* logName, const char* traceName, unsigned int wrapLines);
// The same with the two files already open (a daemon opens them itself,
// never through a link): the descriptors are the facility's from now on.
void OpenGtmErrorFiles(int logFd, int traceFd, unsigned int wrapLines);
void CloseGtmError();
// The current local time as "%x %X"; the next call overwrites it.
const char* GetTime();
gtmReturnCode GtmGetError();
// The text of a code, "N/A" for an interfaces or storage code without one,
// null for a library or daemon code without one. An index beyond a table
// never reads outside it.
const char* GtmGetMsg(int code);
const char* InterfacesGetMsg(int code);

// Text n of set setn of the catalogue "gtm.cat", or the default text s: for
// number 0, a set outside 0 to 50, a missing catalogue or a missing message.
// A text returned stays valid for the life of the process.
QZ_DECLARE_MSG_CATALOG(_gtmMsg);
