// Result codes of the topology-manager client classes and the process-wide
// record of the last one.
//
// A code is a signed 32-bit word: bit 31 error, bit 30 log-file line, bit 29
// trace-file line, bit 28 informational message, bits 26-27 the family (0 the
// library, 1 the daemon, 2 the interfaces, 3 the data storage), the low bits
// the index of the text in its family's table. 0 is success.
#pragma once

#include <cstdint>

typedef int32_t gtmReturnCode;
typedef int32_t int32gtm;

enum : uint32_t {
    GTM_MEMORY_ERROR = 0xE0000002u,
    GTM_INTERNAL_ERROR = 0xE0000003u,
    GTM_INVALID_COMMAND = 0xE8000009u,
    GTM_NOT_CONNECTED = 0xE8000013u,
    GTM_EMPTY_ENTRY = 0x88000018u,
    GTM_INVALID_TABLE_ID = 0xC8000006u,
};

// The code as the signed word the calls return.
inline gtmReturnCode gtmCode(uint32_t c) { return static_cast<gtmReturnCode>(c); }

extern int GtmTraceFlag;

// Records code as the current error; traces "<label>: <text>" when tracing is
// on. The text of a code is printed as it stands (never used as a format), so
// a code that arrived from a peer cannot make the call read absent arguments.
void GtmError(int code, const char* label, ...);
// Leaves the current code as it is; traces it under the caller's label.
void GtmForwardError(const char* label);
gtmReturnCode GtmGetError();
// The text of a code, "N/A" for an interfaces or storage code without one,
// null for a library or daemon code without one. An index beyond a table
// never reads outside it.
const char* GtmGetMsg(int code);
const char* InterfacesGetMsg(int code);
