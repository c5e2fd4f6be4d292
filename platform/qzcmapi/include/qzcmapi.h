// libqzcmapi, the CMIP support library: BER encoding and decoding of the
// caller's values (QZcValue, qzcrecords.h), the printing of a failed call's
// parameters for the API trace, the texts of the API's error codes, and the
// trace of the postmaster link's traffic, all under the trace facility's
// subsystem 83.
//
// libqzc links this library, so it links nothing of libqzc: its BER is its
// own. Single-threaded, like libqzc: the formatter's buffers and the
// registered caller are process-wide.
#ifndef QZCMAPI_H
#define QZCMAPI_H

#include <stddef.h>
#include <stdint.h>

#include "ntl.h"
#include "qzcerrors.h"
#include "qzcrecords.h"

#ifdef __cplusplus
extern "C" {
#endif

// The trace subsystem of the CMIP library and of this one.
#define QZC_TRACE_SUBSYSTEM 83

// ---- results ---------------------------------------------------------------------
// Results of QZcEncode and QZcDecode besides the octet counts. -2026 and -5
// are the two the callers act on (grow the buffer, retry); the others are
// passed back unchanged.
enum {
    QZC_MAPI_DECODE_ROOM = -5,        // QZcDecode: the buffer's room is too small
    QZC_MAPI_ENCODE_ROOM = -2026,     // QZcEncode: the buffer's room is too small
    QZC_MAPI_BAD_FORM = -2027,        // a t (form code) outside its table
    QZC_MAPI_BAD_VALUE = -2028,       // a field outside its range (a time, a length, a count)
    QZC_MAPI_TOO_DEEP = -2029,        // values nested deeper than QZC_MAPI_MAX_DEPTH
    QZC_MAPI_NULL_ARGUMENT = -2030,   // a null value, buffer or pointer inside a value
    QZC_MAPI_MALFORMED = -2031,       // QZcDecode: octets that are not one whole BER element
    QZC_MAPI_TRAILING = -2032         // QZcDecode: octets left after the element
};

// Values inside values (records, tagged values) nest at most this deep.
#define QZC_MAPI_MAX_DEPTH 32

// Called before every QZcEncode and QZcDecode; kept for the trace.
void QZcED_set_caller(void);

// BER-encodes value into buffer (room octets). The number of octets written
// at the start of buffer, -2026 when room is too small (nothing beyond room
// is written), or another negative code.
int QZcEncode(const QZcAttributeValue* value, unsigned char* buffer, int room);

// Decodes the one BER element of length octets into a value record written
// at buffer, with everything it points to after it, all inside room octets.
// The number of buffer octets used (the record included, with the padding
// that keeps it and its parts aligned), -5 when room is too small, or
// another negative code.
int QZcDecode(const unsigned char* octets, int length, unsigned char* buffer, int room);

// The same with the value record the caller's own (value): only what it
// points to goes into buffer, and the result counts only that.
int QZcDecodeValue(const unsigned char* octets, int length, unsigned char* buffer, int room,
                   QZcAttributeValue* value);

// ---- the records of the API as trace parameters ---------------------------------

// One encoded value: encoded 1, length octets at ptr (inside the caller's
// buffer).
typedef struct {
    int32_t encoded;
    int32_t length;
    unsigned char* ptr;
} QZdEncodedValue;

// The record types QZdEncodeQZcType takes.
enum { QZD_TYPE_ADDRESS = 203, QZD_TYPE_ATTRIBUTE = 205, QZD_TYPE_FILTER = 211 };

// BER-encodes the API record value of the given type into buffer (room
// octets) and describes the octets in *out: an address as SEQUENCE {
// INTEGER form, name OCTET STRING | IpAddress | INTEGER }, an attribute as
// SEQUENCE { id (OBJECT IDENTIFIER or INTEGER), value }, a filter as its
// CMIS filter value. 0, -2026 when room
// is too small, or another negative code (-2027 for a type outside these).
int QZdEncodeQZcType(int type, const void* value, QZdEncodedValue* out, unsigned char* buffer, int room);

// ---- filters as values -------------------------------------------------------------
// Both work in the caller's buffer of room octets from the running offset
// *used, which they advance past what they write (8-aligned pieces): 0,
// -2026 when room is too small (*used unchanged), or another negative code.

// Writes filter as the value tree of the CMIS filter into *value, its
// parts in buffer.
int QZdProcessFilter(const QZcFilter* filter, QZcValue* value, unsigned char* buffer, int* used, int room);
// Reads a filter's value tree (built by QZdProcessFilter or decoded by
// QZcDecode) into *filter, its parts in buffer.
int QZdLoadFilter(const QZcValue* value, QZcFilter* filter, unsigned char* buffer, int* used, int room);

// Decodes the one element of length octets into *value, whatever a caller
// once encoded in it, with the parts in buffer (room octets): the octets of
// buffer used, -5 when room is too small, or another negative code.
int QZcDecodeAsUniversal(const unsigned char* octets, int length, unsigned char* buffer, int room, QZcValue* value);

// The BER encoding of a distinguished name, SEQUENCE OF SET OF SEQUENCE {
// OBJECT IDENTIFIER, value }, in a new buffer (*octets, *length) that the
// caller frees: 0 or a negative code (nothing allocated then).
int QZdEncodeObjectInstance(const QZcObjectInstance* instance, unsigned char** octets, int* length);

// A distinguished name as the value SEQUENCE OF SET OF SEQUENCE { OBJECT
// IDENTIFIER, value } and back, in the same buffer discipline as the
// filters above.
int QZdProcessDN(const QZcObjectInstance* instance, QZcValue* value, unsigned char* buffer, int* used, int room);
int QZdLoadDN(const QZcValue* value, QZcObjectInstance* instance, unsigned char* buffer, int* used, int room);

// ---- printing of a failed call's parameters ---------------------------------------

// Which parameter an error is about.
typedef enum {
    QZc_PP_SAF_ERR = -3,
    QZc_PP_NO_DEC_MEM = -2,
    QZc_PP_NEG_ONE = -1,
    QZc_PP_NULL = 0,
    QZc_PP_MSGBUFF = 1,
    QZc_PP_MSGBUFF_LEN = 2,
    QZc_PP_CNTL = 3,
    QZc_PP_DECODE_BUFF = 4,
    QZc_PP_DECODE_BUFF_LEN = 5,
    QZc_PP_BASE_OBJECT = 6,
    QZc_PP_MNGD_OBJ = 7,
    QZc_PP_CREATE_OBJ = 8,
    QZc_PP_MOD_LIST = 9,
    QZc_PP_MODE = 10,
    QZc_PP_EVENT_TYPE = 11,
    QZc_PP_ACTION_TYPE = 12,
    QZc_PP_VVECTOR = 13,
    QZc_PP_VARBINDLIST = 14,
    QZc_PP_COMMUNITY = 15,
    QZc_PP_ERROR_STATUS = 16,
    QZc_PP_ERROR_INDEX = 17,
    QZc_PP_VALUE = 18,
    QZc_PP_ATTRIBUTE = 19,
    QZc_PP_FU = 20,
    QZc_PP_PRIMITIVE = 21
} QZcPPTags;

// The parameter set of a failing call: addresses of its own variables, each
// null when not given. The records of other kinds (modification lists) are
// printed by address only.
typedef struct {
    unsigned char** msgbuff;
    int* msgbuff_len;
    QZcPDUCntl* cntl;
    unsigned char** decode_buff;
    int* decode_buff_len;
    QZcObject* base_object;
    QZcObject* mngd_obj;
    QZcCreateObject* create_obj;
    void* mod_list;
    int* mode;
    QZcEventType* event_type;
    QZcActionType* action_type;
    QZcOpParmsPair** vvector;
    QZcVarBindList* varbindlist;
    QZcCommunityName* community;
    int* error_status;
    int* error_index;
    QZcValue* value;
    QZcAttribute* attribute;
    int* fu;
    int* primitive;
} QZcPrintData;

// Formats the parameters of pd into text buffers and gives the vector of
// them through *vector: entry 0 is a buffer of at least
// QZC_PRINT_FIRST_ROOM octets for the caller's record header (its length
// 0), then one text line per parameter given. The result is the index of
// the first free entry, behind which at least two entries stay free (a text
// line and the end mark), or a negative value when memory ran out (*vector
// is then not to be used). What it allocates lives until QZcPrintFree.
#define QZC_PRINT_FIRST_ROOM 16
int QZcPrintParms(const QZcPrintData* pd, vector_buf_type** vector);

// Releases what QZcPrintParms allocated.
void QZcPrintFree(void);

// The text of an API error code (sub 0) or of a postmaster client code; never
// holds '%', since callers print it as a format. Never null.
const char* QZcStrErr(int sub, int code);

// ---- the postmaster link's trace -----------------------------------------------------

// Called at the start of every p_open.
void ps_init(void);

// The kinds of api_trace.
enum { QZC_LINK_SENT = 0, QZC_LINK_READ = 1, QZC_LINK_RESPONSE = 2 };

// Records one message of the postmaster link when the trace of subsystem 83
// asks for it: kind QZC_LINK_*, the socket, the total, the read mode, the
// octets and the connection's local address. Passwords in open and control
// requests are masked before anything is written.
void api_trace(int kind, int sock, int total, int mode, int length, const unsigned char* octets, long laddr);

// Records one error of the postmaster client: its code, the source name and
// line, the transaction id or -1, data (length octets, may be null) and a
// text (may be null).
void api_err_trace(int code, const char* source, int line, int trid, int length, const unsigned char* data,
                   const char* text);

// The record kinds this library writes (the CMIP library's own are 1 to 11).
enum { QZC_TR_LINK_SENT = 20, QZC_TR_LINK_READ = 21, QZC_TR_LINK_RESPONSE = 22, QZC_TR_LINK_ERROR = 23 };

// The trace classes: the API trace, and the error trace it implies.
#define QZC_TRACE_API_MASK 0x1u
#define QZC_TRACE_ERROR_MASK 0x2000000u

// 0 when the trace (not the log) of subsystem ss is on for mask.
int QZcTraceCheck(int ss, set_of_32 mask);

// Hands one record (a vector ended by a null bufptr) to the trace facility
// under subsystem ss and mask, with this process's write information
// (log instance 0, invoke id the process id, connection and path -1, user
// the real user). The facility's answer is passed back; nothing depends on
// it.
int QZcTraceWrite(int ss, set_of_32 mask, const vector_buf_type* vec);

// Overwrites with '*' the password octets of an encoded postmaster message
// (the credential text's part after '%' in an open request, the password
// of a control request); the number of octets masked.
int QZcMaskPasswords(unsigned char* octets, int length);

// The library's release; libqzc keeps its address.
extern const char platform_rel[];

#ifdef __cplusplus
}
#endif

#endif
