// The trace facility: one lock per process serialises whole records, each
// tracing thread writes its own file, and nothing is written unless
// TRACE_MASK (or _mp_debug_level) named a level. Writing a record allocates
// nothing: prefixes and paths are built in fixed buffers, clamped to them.
#include "xmp_util_int.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <atomic>
#include <mutex>

#include <qzc_pmclient.h>

#include "mpapi_int.h"
#include "qzsafefile.h"
#include "xmp_tarn.h"
#include "xmp_trace_files.h"
#include "xmp_trace_dump.h"
#include "xmp_trace_pei_dump.h"
#include "xmp_trace_pm_dump.h"
#include "xmp_saf.h"
#include <qzc_pei.h>
#include "xmp_trace_print.h"
#include "xmp_trace_value_dump.h"

namespace mpapi {
// All bits are set at first, so a test of any level against the gate passes until initLocked or
// _mp_debug_level stores the real mask. Starting at 0 would hide the first record, and that record
// is what triggers initialisation.
std::atomic<OM_uint32> traceGate{0xFFFFFFFFu};
}  // namespace mpapi

namespace {

// Slots are never given back, so this bounds the distinct thread ids seen over the life of the
// process, not the threads alive at one moment.
constexpr int kMaxThreads = 256;
constexpr size_t kPrefixSize = 200;  // a line prefix: at most 199 columns
constexpr size_t kPathSize = 256;    // a trace file's path: at most 255 characters
// The depth ceiling that applies when TRACE_MASK is set; _mp_debug_level puts its own in its
// place.
constexpr OM_uint32 kDepthLimit = 1000;

// One slot per thread id. Slots live in a static array and never move, so a pointer to one stays
// good for the life of the process, but its fields are read and changed only under gLock.
struct FileElement {
    pid_t tid;
    FILE* stream;  // null: the file could not be made, the thread stays silent
    // In columns: up 3 after an ENTRY record, down 3 at an EXIT or ERROR record, and never taken
    // below 0 by those steps.
    OM_sint32 indent;
    OM_sint32 count;
};

// Pairs a value of TRACE_MASK with the mask it selects.
struct Level {
    const char* name;
    OM_uint32 bits;
};

// initLocked compares whole names, case included. A number, a list of names or an unknown name
// matches nothing and leaves the mask at 0.
const Level kLevels[] = {{"LEVEL_USER", LEVEL_USER}, {"LEVEL_MP", LEVEL_MP},     {"LEVEL_XOM", LEVEL_XOM},
                         {"LEVEL_OBJ", LEVEL_OBJ},   {"LEVEL_CONV", LEVEL_CONV}, {"LEVEL_UTIL", LEVEL_UTIL},
                         {"LEVEL_SYS", LEVEL_SYS},   {"LEVEL_ALL", LEVEL_ALL},   {"LEVEL_NONE", LEVEL_NONE}};

// The label opens a record's title line; the caption stands before the number of each argument, as
// in PARAM1 or VALUE2.
struct Kind {
    const char* label;
    const char* caption;
};
// Indexed by the record type, so the order must follow the DEBUG_ codes and _mp_debug must reject
// types above 3 before it looks here. The labels are all nine characters wide, which keeps the
// texts of records at one indent aligned.
const Kind kKinds[] = {{"ENTRY:   ", "PARAM"}, {"EXIT:    ", "PARAM"}, {"PROCESS: ", "VALUE"}, {"ERROR:   ", "VALUE"}};

// Process-wide state, all of it changed under gLock. The mask and its
// initialised flag are also read without it, so that a record of a level
// nobody traces costs no lock: every call of the library makes several.
std::mutex gLock;
std::atomic<OM_uint32> gInitialized{0};
std::atomic<OM_uint32> gMask{0};
// Caps the depth of every argument in _mp_debug. At 0 each value prints as bare hex and no pointer
// is followed.
OM_uint32 gDepth = 0;
FileElement gFiles[kMaxThreads];
// Counts slots taken, including those whose file could not be opened; only gFiles entries below
// this index are meaningful.
OM_uint32 gFilesOpen = 0;
bool gFunctionRead = false;
// Lower-cased copy made at most once and never freed, which is why its pointer may be handed out
// beyond the lock.
char* gTraceFunction = nullptr;
// Zero or negative: readFunctionFilter turns a positive setting round.
OM_sint32 gTraceCount = 0;

pid_t threadId() { return static_cast<pid_t>(mpapi::tarnThreadId()); }

// Call with gLock held. The linear search covers the used slots only, and null means the thread
// has neither traced nor registered yet.
FileElement* findEntry(pid_t tid) {
    for (OM_uint32 i = 0; i < gFilesOpen; ++i)
        if (gFiles[i].tid == tid) return &gFiles[i];
    return nullptr;
}

// The path of a trace file under TRACE_PATH (the current directory when
// unset), clamped to the buffer.
void tracePath(char (&path)[kPathSize], const char* name) {
    const char* dir = std::getenv("TRACE_PATH");
    if (dir == nullptr) {
        std::snprintf(path, sizeof path, "%s", name);
        return;
    }
    // A slash is added only when the directory lacks one: "/tmp" and "/tmp/" both turn "12_34.trc"
    // into "/tmp/12_34.trc". An empty TRACE_PATH still counts as set and gives "/12_34.trc".
    size_t n = std::strlen(dir);
    const char* sep = (n > 0 && dir[n - 1] == '/') ? "" : "/";
    // Clamped: a longer directory gives a cut path, which then fails to open.
    if (std::snprintf(path, sizeof path, "%s%s%s", dir, sep, name) >= int(sizeof path)) path[sizeof path - 1] = '\0';
}

// A trace file made without following a link at its place or on the way,
// mode 0600; one of another owner is refused, never taken over.
FILE* openTraceFile(const char* path) {
    int fd = QZopenNoFollow(path, QZ_SAFE_TRUNCATE, 0600);
    if (fd < 0) return nullptr;
    // A mode given at open is normally cut by the umask and does not touch a file that already
    // exists, so the mode is set again on the descriptor. Working on the descriptor, not the path,
    // keeps it on the very file that was opened.
    if (fchmod(fd, 0600) != 0) {
        close(fd);
        return nullptr;
    }
    // On success the stream owns the descriptor and fclose releases both; on failure the
    // descriptor is still ours and must be closed here.
    FILE* f = fdopen(fd, "w");
    if (f == nullptr) close(fd);
    return f;
}

// Stamps the file in UTC, in the form "Thu Jan  1 00:00:00 1970". The day and month names come
// from fixed tables, so they do not change with the locale.
void writeHeader(FILE* f, pid_t pid, pid_t tid) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    time_t now = time(nullptr);
    // Zeroed first, so the fields are defined even if gmtime_r fails and leaves them alone.
    struct tm t {};
    gmtime_r(&now, &t);
    char when[64];
    std::snprintf(when, sizeof when, "%s %s%3d %02d:%02d:%02d %d\n", days[t.tm_wday % 7], months[t.tm_mon % 12],
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900);
    std::fprintf(f, "\nXMP API Trace file PID = %d TID = %d %s\n", static_cast<int>(pid), static_cast<int>(tid), when);
    // Flushed at once, so the header is on file even if the process dies before its first record.
    std::fflush(f);
}

// TRACE_FUNCTION and TRACE_COUNT are kept, not acted on: no record is
// selected by name or counted.
void readFunctionFilter() {
    // Set before the lookup, so an unset TRACE_FUNCTION is not looked up again for each new
    // thread.
    gFunctionRead = true;
    const char* fn = std::getenv("TRACE_FUNCTION");
    if (fn == nullptr) return;
    size_t n = std::strlen(fn);
    gTraceFunction = static_cast<char*>(std::malloc(n + 1));
    if (gTraceFunction != nullptr) {
        // Running to i <= n copies the terminator too. The cast to unsigned char is needed because
        // tolower is undefined for negative values other than EOF, which a plain char above 127
        // may become.
        for (size_t i = 0; i <= n; ++i) gTraceFunction[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(fn[i])));
    }
    // Reached only when TRACE_FUNCTION is set; without it TRACE_COUNT is not read and the count
    // stays 0.
    const char* count = std::getenv("TRACE_COUNT");
    long long c = count ? std::strtoll(count, nullptr, 10) : 0;
    // "5" and "-5" both end as -5, and text without a number gives 0. Only positive values are
    // negated, which cannot overflow; the next step clamps what is too low for an int.
    if (c > 0) c = -c;
    gTraceCount = c < INT_MIN ? INT_MIN : static_cast<OM_sint32>(c);
}

// The calling thread's stream, with gLock held.
FILE* streamLocked() {
    pid_t tid = threadId();
    // An entry whose stream is null is returned as it is, so a thread whose file failed to open
    // does not try again at every record.
    if (FileElement* e = findEntry(tid)) return e->stream;
    // The table holds 256 threads; a later one gets no trace.
    if (gFilesOpen >= kMaxThreads) return nullptr;
    // The slot is taken before the open is tried, which is how a failure is remembered.
    FileElement* e = &gFiles[gFilesOpen++];
    *e = FileElement{tid, nullptr, 0, 0};
    pid_t pid = getpid();
    char name[64], path[kPathSize];
    // Process 1200, thread 1201 writes "1200_1201.trc"; having both numbers in the name keeps
    // threads and processes apart in a shared directory.
    std::snprintf(name, sizeof name, "%d_%d.%s", static_cast<int>(pid), static_cast<int>(tid), "trc");
    tracePath(path, name);
    e->stream = openTraceFile(path);
    if (e->stream == nullptr) return nullptr;
    writeHeader(e->stream, pid, tid);
    if (!gFunctionRead) readFunctionFilter();
    e->count = gTraceCount;
    return e->stream;
}

// The flag is set last: a reader that sees it set sees the mask too.
void initLocked() {
    // Stays 0, with nothing traced, unless TRACE_MASK matches a name below.
    gMask = 0;
    // The lock's name is still made, as it always was, though the lock here
    // is the process's own mutex.
    _mp_free(_mp_debug_get_semname());
    if (const char* value = std::getenv("TRACE_MASK")) {
        for (const Level& l : kLevels)
            if (std::strcmp(value, l.name) == 0) gMask = l.bits;
        // Raised for any value of TRACE_MASK, even an unknown one. When the variable is unset the
        // depth stays 0.
        gDepth = kDepthLimit;
    }
    gInitialized = 1;
    // Narrows the gate from all ones to the real mask, which is 0 when no level was named; from
    // then on a test against it can turn records away early.
    mpapi::traceGate = gMask.load();
}

// A caption ending in a newline leaves the printer to start its own lines; one ending in a colon
// and a space has the value follow on the same line. Null marks an unknown code, such as 0, 6, 27,
// 63 or anything above 79.
const char* typeCaption(OM_uint32 type) {
    switch (type) {
        case 1: return " INTEGER(HEX) : ";
        case 2: return " INTEGER(OCT) : ";
        case 3: return " INTEGER(DEC) : ";
        case 4: return " STRING\n";
        case 5: return " WORKSPACE\n";
        case 7: return " OBJECT\n";
        case 8: return " ADDRESS\n";
        case 9: return " BOOLEAN : ";
        case 10: return " OM_RETURN : ";
        case 11: return " ROOT WORKSPACE\n";
        case 12: return " OBJECT IDENTIFIER\n";
        case 13: return " PACKAGE TABLE ENTRY\n";
        case 14: return " CLASS TABLE ENTRY\n";
        case 15: return " (DEC)INTEGER ARRAY\n";
        case 16: return " MP_STATUS\n";
        case 17: return " EXTERNAL OBJECT\n";
        case 18: return " DESCRIPTOR TYPE LIST\n";
        case 19: return " MODIFICATION\n";
        case 20: return " DESCRIPTOR\n";
        case 21: return " ROLE\n";
        case 22: return " DESCRIPTOR TYPE\n";
        case 23: return " ATTRIBUTE TABLE ENTRY\n";
        case 24: return " LINK LIST HEAD\n";
        case 25: return " LINK LIST ELEMENT\n";
        case 26: return " OM_STRING\n";
        case 28: return " UTILITY RETURN CODE : ";
        case 29: return " EXCLUSIONS : \n";
        case 30: return " GET STRUCTURE : \n";
        case 31: return " MODE\n";
        case 32: return " PRIORITY\n";
        case 33: return " Service Generated Public Object\n";
        case 34: return " Descriptor RAM Information\n";
        case 35: return " SAF P_OPERATION REQUEST\n";
        case 36: return " PEI OBJECT CLASS\n";
        case 37: return " PEI P_OP_REQ\n";
        case 38: return " MULTIVALUED ATTRIBUTE VALUE\n";
        case 39: return " MULTIVALUED ATTRIBUTE\n";
        case 40: return " PUT STRUCTURE : \n";
        case 41: return " PEI ATTRIBUTE VALUE ASSERTION : \n";
        case 42: return " PEI RELATIVE DISTINGUISHED NAME : \n";
        case 43: return " PEI OBJECT INSTANCE\n";
        case 44: return " PEI ATTRIBUTE VALUE ANY-VALUE\n";
        case 45: return " PEI RDN SEQUENCE\n";
        case 46: return " PEI MSG\n";
        case 47: return " CMIS GET REQUEST\n";
        case 48: return " PEI P_OP_RSP\n";
        case 49: return " PEI REMOTEADDR_T\n";
        case 50: return " PEI LOCALADDR_T\n";
        case 51: return " SAF INPUT QUEUE\n";
        case 52: return " CMIS GET RESULT\n";
        case 53: return " PEI ATIME\n";
        case 54: return " PEI ATTRIBUTE VALUE\n";
        case 55: return " PEI ATTRIBUTE\n";
        case 56: return " MP_RECEIVE PRIMITIVE: ";
        case 57: return " MP_RECEIVE MODE: ";
        case 58: return " MP_RECEIVE COMPLETION: ";
        case 59: return " PEI CMIS FILTER\n";
        case 60: return " PEI FILTER ITEM\n";
        case 61: return " DESCRIPTOR SYNTAX\n";
        case 62: return " PEI ACTION ARGUMENT\n";
        case 64: return " PEI ACTION TYPE ID\n";
        case 65: return " PEI CMIS ACTION RESULT\n";
        case 66: return " ENCODE STRUCTURE\n";
        case 67: return " DECODE STRUCTURE\n";
        case 68: return " ANY DEFINED BY STRUCTURE\n";
        case 69: return " MP_FEATURE LIST\n";
        case 70: return " PACKAGE FEATURE\n";
        case 71: return " PEI SNMP MSG\n";
        case 72: return " PEI VARIABLE BINDINGS LIST\n";
        case 73: return " PEI VARIABLE BINDING\n";
        case 74: return " PEI GET NEXT PDU\n";
        case 75: return " PEI SNMP PDU\n";
        case 76: return " PEI SNMP TRAP\n";
        case 77: return " ANY ATTRIBUTE\n";
        case 78: return " UNLIMITED_INTEGER(HEX) : ";
        case 79: return " REAL(EXP) : ";
        default: return nullptr;
    }
}

// Must be kept in step with printValue. A code listed here without a case there would print a
// caption and no value; a code with a case there but missing here shows as bare hex. It now
// accepts exactly the codes that typeCaption names.
bool hasPrinter(OM_uint32 type) {
    switch (type) {
        case 1: case 2: case 3: case 4: case 8: case 9: case 10: case 12: case 15: case 16: case 18: case 19:
        case 5: case 7: case 11: case 13: case 14: case 17: case 20: case 30: case 33: case 34: case 21: case 22: case 23: case 24: case 25: case 26: case 28: case 29: case 31:
        case 32: case 61: case 78: case 79:
        case 37: case 48: case 49: case 50: case 56: case 57: case 58: case 66: case 67:
        case 35: case 36: case 41: case 42: case 43: case 44: case 45: case 46: case 47: case 52: case 53: case 54:
        case 55: case 59: case 60: case 62: case 64: case 65: case 71: case 72: case 73: case 74: case 75: case 76:
        case 38: case 39: case 40: case 51: case 68: case 69: case 70: case 77:
            return true;
        default: return false;
    }
}

// The printer of a type code, writing from `column`.
void printValue(FILE* f, OM_uint32 type, uintptr_t value, OM_uint32 depth, OM_uint32 column) {
    // The type code alone decides whether the value is read as a pointer or a number. Nothing
    // checks that they agree, so a caller passing the wrong code has an integer followed as an
    // address.
    const void* p = reinterpret_cast<const void*>(value);
    OM_uint32 word = static_cast<OM_uint32>(value);
    switch (type) {
        case 1:
        case 2:
        case 3: _mp_debug_int_dump(f, word, type); break;
        case 4: _mp_debug_string_dump(f, static_cast<const char*>(p), depth, column); break;
        case 8: _mp_debug_addr_dump(f, p, depth, column); break;
        case 9: _mp_debug_boolean_dump(f, word); break;
        case 10: _mp_debug_om_error_dump(f, word); break;
        case 12: _mp_debug_oid_dump(f, static_cast<const OM_object_identifier*>(p), depth, 0, column); break;
        case 5:
        case 11: _mp_debug_ws_dump(f, static_cast<const IMP_WS_TABLE*>(p), depth, column); break;
        case 7: _mp_debug_object_dump(f, static_cast<const IMP_OBJECT*>(p), depth, column); break;
        case 17: _mp_debug_ext_object_dump(f, static_cast<OM_object>(const_cast<void*>(p)), depth, column); break;
        // The length of a data area travels as the record's depth less one.
        case 33: _mp_debug_full_spub(f, static_cast<const IMP_OBJECT*>(p), depth - 1, column); break;
        // The subtraction cannot wrap, because _mp_debug_printval returns early at depth 0. The
        // depth was capped by gDepth before, so under the limit of 1000 at most 999 is passed as
        // the length.
        case 34: _mp_debug_ram_data_dump(f, p, depth - 1, column); break;
        case 30: _mp_debug_get_struct_dump(f, static_cast<const IMP_GETSTRUCT*>(p), column); break;
        case 13: _mp_debug_pkg_entry_dump(f, static_cast<const IMP_PACKAGE_ENTRY*>(p), depth, column); break;
        case 14: _mp_debug_class_entry_dump(f, static_cast<const IMP_PACKAGE_CLASS_ENTRY*>(p), depth, column); break;
        case 20: _mp_debug_desc_dump(f, static_cast<const OM_descriptor*>(p), 0, column); break;
        case 23: _mp_debug_attribute_dump(f, 1, static_cast<const IMP_ATTRIBUTE*>(p), depth, column); break;
        case 24: _mp_debug_ll_head_dump(f, static_cast<const LINK_list_head*>(p), depth, column); break;
        case 25: _mp_debug_ll_element_dump(f, static_cast<const LINK_element*>(p), column); break;
        case 15: _mp_debug_dec_array_dump(f, static_cast<const OM_uint32*>(p), depth, column); break;
        // Gets the value uncut, unlike the integer codes, which pass only the part that fits an
        // OM_uint32.
        case 16: _mp_debug_mp_status_dump(f, value, depth, column); break;
        case 18: _mp_debug_typelist_dump(f, static_cast<const OM_type*>(p), depth, column); break;
        case 19: _mp_debug_modification_dump(f, word, column); break;
        case 21: _mp_debug_role_dump(f, word, column); break;
        // Only the low 16 bits go to the printer: 0x00010005 is shown as type 5. Code 61 does the
        // same with a syntax.
        case 22: _mp_debug_print_type(f, word & 0xFFFFu, column); break;
        case 26: _mp_debug_om_string_dump(f, static_cast<const OM_string*>(p), depth, column); break;
        case 28: _mp_debug_util_ret_dump(f, word); break;
        case 29: _mp_debug_exclusions_dump(f, word, column); break;
        case 31: _mp_debug_mode_dump(f, word, depth, column); break;
        case 32: _mp_debug_priority_dump(f, word, depth, column); break;
        case 61: _mp_debug_print_syntax(f, word & 0xFFFFu, column); break;
        case 78: _mp_debug_unlimited_int_dump(f, static_cast<const OM_string*>(p)); break;
        // A double is passed by address, since the argument slot is a pointer-sized integer.
        case 79: _mp_debug_real_dump(f, static_cast<const double*>(p)); break;
        case 37: _mp_debug_p_op_req_dump(f, static_cast<const P_OP_REQ*>(p), depth, column); break;
        case 48: _mp_debug_p_op_rsp_dump(f, static_cast<const P_OP_RSP*>(p), depth, column); break;
        case 49: _mp_debug_remote_addr_dump(f, static_cast<const remoteaddr_t*>(p), depth, column); break;
        case 50: _mp_debug_local_addr_dump(f, static_cast<const localaddr_t*>(p), depth, column); break;
        // The cast brings back the sign lost in the unsigned word, so 0xFFFFFFFF reaches the
        // printer as -1. Codes 57 and 58 need the same.
        case 56: _mp_debug_primitive_dump(f, static_cast<OM_sint32>(word)); break;
        case 57: _mp_debug_mode_return_dump(f, static_cast<OM_sint32>(word)); break;
        case 58: _mp_debug_completion_dump(f, static_cast<OM_sint32>(word)); break;
        case 66: _mp_debug_encode_dump(f, static_cast<const IMP_ENCODE*>(p), depth, column); break;
        case 67: _mp_debug_decode_dump(f, static_cast<const IMP_DECODE*>(p), depth, column); break;
        case 35: _mp_debug_saf_req_dump(f, static_cast<const IMP_SAF_REQ*>(p), depth, column); break;
        case 36: _mp_debug_pei_obj_clas_dump(f, static_cast<const PEIObjectClass*>(p), depth, column); break;
        case 41: _mp_debug_pei_ava_dump(f, static_cast<const PEIAttributeValueAssertion*>(p), depth, column); break;
        case 42: _mp_debug_pei_rdn_dump(f, static_cast<const PEIRelativeDistinguishedName*>(p), depth, column); break;
        case 43: _mp_debug_pei_obj_inst_dump(f, static_cast<const PEIObjectInstance*>(p), depth, column); break;
        case 44: _mp_debug_pei_av_any_dump(f, static_cast<const any_type*>(p), depth, column); break;
        case 45: _mp_debug_pei_rdn_seq_dump(f, static_cast<const PEIRDNSequence*>(p), depth, column); break;
        case 46: _mp_debug_peimsg_dump(f, static_cast<const PEIMSG*>(p), depth, column); break;
        case 47: _mp_debug_cmis_get_req_dump(f, static_cast<const PEIMSG*>(p), depth, column); break;
        case 52: _mp_debug_cmis_get_rst_dump(f, static_cast<const PEIGetResult*>(p), depth, column); break;
        case 53: _mp_debug_pei_atime_dump(f, static_cast<const atime*>(p), depth, column); break;
        case 54: _mp_debug_pei_attrv_dump(f, static_cast<const PEIAttributeValue*>(p), depth, column); break;
        case 55: _mp_debug_pei_attr_dump(f, static_cast<const PEIAttribute*>(p), depth, column); break;
        case 59: _mp_debug_pei_cmis_filter_dump(f, static_cast<const PEICMISFilter*>(p), depth, column); break;
        case 60: _mp_debug_pei_filter_item_dump(f, static_cast<const PEIFilterItem*>(p), depth, column); break;
        case 62: _mp_debug_cmis_act_arg_dump(f, static_cast<const PEIActionArgument*>(p), depth, column); break;
        case 64: _mp_debug_pei_atype_id_dump(f, static_cast<const PEIActionTypeId*>(p), depth, column); break;
        case 65: _mp_debug_pei_act_rst_dump(f, static_cast<const PEIActionResult*>(p), depth, column); break;
        case 71: _mp_debug_peisnmpmsg_dump(f, static_cast<const PEISNMPMsg*>(p), depth, column); break;
        case 72: _mp_debug_pei_varbindl_dump(f, static_cast<const PEIVarBindList*>(p), depth, column); break;
        case 73: _mp_debug_pei_varbind_dump(f, static_cast<const PEIVarBind*>(p), depth, column); break;
        case 74: _mp_debug_pei_gnpdu_dump(f, static_cast<const PEIGetNextPDU*>(p), depth, column); break;
        case 75: _mp_debug_pei_snmp_pdu_dump(f, static_cast<const PEISNMPPDU*>(p), depth, column); break;
        case 76: _mp_debug_pei_snmp_trap_dump(f, static_cast<const PEISNMPMsg_trap*>(p), depth, column); break;
        case 38: _mp_debug_mva_val_dump(f, static_cast<const IMP_MVA_VALUE*>(p), depth, column); break;
        case 39: _mp_debug_mva_dump(f, static_cast<const IMP_MVA*>(p), depth, column); break;
        case 40: _mp_debug_put_struct_dump(f, static_cast<const IMP_PUTSTRUCT*>(p), column); break;
        case 51: _mp_debug_saf_queue_dump(f, static_cast<const IMP_SAF_QUEUE*>(p), depth, column); break;
        case 68: _mp_debug_defined_by_dump(f, static_cast<const IMP_DEFINED_BY*>(p), depth, column); break;
        case 69: _mp_debug_feature_list_dump(f, static_cast<const MP_feature*>(p), depth, column); break;
        case 70: _mp_debug_pkg_feature_dump(f, static_cast<const IMP_PACKAGE_FEATURE*>(p), depth, column); break;
        case 77: _mp_debug_any_dump(f, static_cast<const OM_descriptor*>(p), depth, column); break;
        default: break;
    }
}

// Processor time used by the whole process, not wall time and not the calling thread's own. Only
// the low 32 bits are kept, so the figure turns negative after about 2147 seconds and repeats
// after about 4295; compare only records that lie close together.
OM_sint32 cpuMicroseconds() {
    struct timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    // Widened before the multiplication so that the seconds cannot overflow; 3 s and 250000 ns
    // give 3000250.
    long long us = static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
    return static_cast<OM_sint32>(static_cast<OM_uint32>(us));
}

}  // namespace

extern "C" {

// Gives a new string that the caller releases with _mp_free, or null when memory runs out. Process
// 42 gets "\sem32\XMPAPI\DEBUG_LOCK\42".
char* _mp_debug_get_semname(void) {
    char text[96];
    // The fixed part is 25 characters and an int adds at most 11, so the text is never cut and n
    // is its true length.
    int n = std::snprintf(text, sizeof text, "\\sem32\\XMPAPI\\DEBUG_LOCK\\%d", static_cast<int>(getpid()));
    // Plain malloc (which _mp_free releases): _mp_malloc traces its failures,
    // and this runs with the trace lock held.
    char* name = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
    if (name != nullptr) std::memcpy(name, text, static_cast<size_t>(n) + 1);
    return name;
}

// Prints one argument and picks the fullest form it can: bare hex at depth 0, hex with a note for
// an unknown code, otherwise hex, caption and the printer's output. It takes no lock itself;
// _mp_debug calls it with gLock held.
void _mp_debug_printval(FILE* f, OM_uint32 argnum, OM_uint32 type, uintptr_t value, OM_uint32 depth,
                        OM_uint32 column, const char* element_label) {
    char prefix[kPrefixSize];
    // A column of 250 is cut to 199, leaving room for the terminator.
    OM_uint32 n = column > kPrefixSize - 1 ? kPrefixSize - 1 : column;
    std::memset(prefix, ' ', n);
    prefix[n] = '\0';
    std::fprintf(f, "%s %s%u: ", prefix, element_label ? element_label : "", argnum);
    // Decided before the type is looked at, so at depth 0 the value is never followed as a
    // pointer.
    if (depth == 0) {
        // Eight digits is a minimum, not a limit; a wider pointer prints in full where long can
        // hold it.
        std::fprintf(f, " 0x%08lX\n", static_cast<unsigned long>(value));
        return;
    }
    const char* caption = typeCaption(type);
    if (caption == nullptr) {
        std::fprintf(f, " 0x%08lX UNKNOWN debug type [%d]\n", static_cast<unsigned long>(value), static_cast<int>(type));
        return;
    }
    // Until the structure dumps come, such a value shows as at depth 0.
    if (!hasPrinter(type)) {
        std::fprintf(f, " 0x%08lX\n", static_cast<unsigned long>(value));
        return;
    }
    std::fprintf(f, " 0x%08lX%s", static_cast<unsigned long>(value), caption);
    // Three more columns set the lines of a nested dump under their argument.
    printValue(f, type, value, depth, column + 3);
}

// Writes one record: a rule with the CPU time, a title line, then up to six arguments, each a type
// code, a value and a depth. Only the first nargs triples are used, so callers fill the rest with
// anything. The calling thread's indent is carried from one record to the next.
void _mp_debug(OM_uint32 level, OM_uint32 type, const char* str, OM_uint32 nargs, OM_uint32 t1, uintptr_t v1,
               OM_uint32 d1, OM_uint32 t2, uintptr_t v2, OM_uint32 d2, OM_uint32 t3, uintptr_t v3, OM_uint32 d3,
               OM_uint32 t4, uintptr_t v4, OM_uint32 d4, OM_uint32 t5, uintptr_t v5, OM_uint32 d5, OM_uint32 t6,
               uintptr_t v6, OM_uint32 d6) {
    // The path without a lock for untraced levels. Before initialisation it must not return, since
    // the mask is still 0 and TRACE_MASK would never be read.
    if (gInitialized && (level & gMask) == 0) return;
    // Held until the record is complete, so its lines stay together. The mutex is not recursive: a
    // printer that called _mp_debug or another function here that takes gLock would deadlock its
    // own thread.
    std::lock_guard<std::mutex> hold(gLock);
    // Tested again because several threads can pass the first test together; only the first to get
    // the lock initialises.
    if (!gInitialized) initLocked();
    // Needed a second time because the mask may have been set only just now, or changed while
    // waiting for the lock.
    if ((level & gMask) == 0) return;
    FILE* f = streamLocked();
    if (f == nullptr) return;
    FileElement* e = findEntry(threadId());
    OM_sint32 indent = e ? e->indent : 0;
    std::fprintf(f, "----%06d----------------------------------------------------------\n", cpuMicroseconds());
    // Must come before kKinds is indexed. The indent is left as it was.
    if (type > 3) {
        std::fprintf(f, "ILLEGAL DEBUG TYPE [%d]\n", static_cast<int>(type));
        std::fflush(f);
        return;
    }
    const Kind& kind = kKinds[type];
    // Here "at" is the column of this record and "indent" what is left for the next. From 0, an
    // ENTRY prints at 0 and leaves 3, a nested ENTRY prints at 3 and leaves 6, a PROCESS prints at
    // 6, and the two EXITs print at 3 and 0, each under its own ENTRY.
    OM_sint32 at = indent;
    if (type == DEBUG_ENTRY) {
        if (indent <= INT_MAX - 3) indent += 3;
    } else if (type == DEBUG_EXIT || type == DEBUG_ERROR) {
        // ERROR steps out just as EXIT does, so a routine should end with one or the other;
        // writing both moves out two levels. Surplus exits stop at 0.
        indent = indent > 3 ? indent - 3 : 0;
        at = indent;
    }
    // The label text is clamped to the prefix buffer, its label kept whole.
    char label[kPrefixSize];
    size_t labelLen = std::strlen(kind.label);
    // A negative indent can come in through _mp_debug_put_indent and counts as no blanks; cast
    // directly, it would become a huge size.
    size_t blanks = at < 0 ? 0 : static_cast<size_t>(at);
    // With a nine-character label at most 190 blanks fit in the 199 usable characters.
    if (blanks > kPrefixSize - 1 - labelLen) blanks = kPrefixSize - 1 - labelLen;
    std::memset(label, ' ', blanks);
    std::memcpy(label + blanks, kind.label, labelLen + 1);

    OM_uint32 types[6] = {t1, t2, t3, t4, t5, t6};
    uintptr_t values[6] = {v1, v2, v3, v4, v5, v6};
    OM_uint32 depths[6] = {d1, d2, d3, d4, d5, d6};
    // A caller's depth of 5 becomes 2 after _mp_debug_level set 2; smaller depths are kept.
    for (OM_uint32& d : depths)
        if (d > gDepth) d = gDepth;

    char head[kPrefixSize + 16];
    // The width written becomes the column of the arguments. Level 2 at indent 3 gives 4
    // characters for the level, 3 blanks and 9 for the label, so the arguments start from column
    // 16.
    int w = std::snprintf(head, sizeof head, "%-3u %s", level, label);
    if (w < 0) w = 0;
    if (static_cast<size_t>(w) >= sizeof head) w = static_cast<int>(sizeof head - 1);
    std::fprintf(f, "%s %s\n", head, str ? str : "");
    // A count of 0 or above 6 leaves just the title line; the upper bound keeps the loop inside
    // the three arrays.
    if (nargs >= 1 && nargs <= 6)
        for (OM_uint32 i = 0; i < nargs; ++i)
            _mp_debug_printval(f, i + 1, types[i], values[i], depths[i], static_cast<OM_uint32>(w), kind.caption);
    // Each record is flushed, so the last one before a crash is on file.
    std::fflush(f);
    if (e) e->indent = indent;
}

// Replaces mask and depth for all threads at once. Called before the first record, it also marks
// the facility initialised, so TRACE_MASK is never consulted; called later, it overrides what that
// variable chose.
void _mp_debug_level(OM_uint32 mask, OM_uint32 depth) {
    std::lock_guard<std::mutex> hold(gLock);
    gMask = mask;
    gDepth = depth;
    gInitialized = 1;
    mpapi::traceGate = mask;
}

// Points the calling thread's trace at a file of its own naming, or at standard output for a null
// prefix. It does not change the mask, so whether records appear is still up to TRACE_MASK or
// _mp_debug_level.
void _mp_debug_register(const char* prefix) {
    std::lock_guard<std::mutex> hold(gLock);
    pid_t tid = threadId();
    FileElement* e = findEntry(tid);
    if (e != nullptr) {
        // The old file belongs to the slot and is closed, which ends the use of any pointer to it
        // got earlier from _mp_debug_get_stream. Standard output belongs to the process and is
        // left open.
        if (e->stream != nullptr && e->stream != stdout) std::fclose(e->stream);
        e->stream = nullptr;
    } else {
        if (gFilesOpen >= kMaxThreads) return;
        e = &gFiles[gFilesOpen++];
        *e = FileElement{tid, nullptr, 0, 0};
    }
    if (prefix == nullptr) {
        e->stream = stdout;
    } else {
        char name[kPathSize], path[kPathSize];
        // Prefix "run" with TRACE_PATH "/tmp" leads to "/tmp/run.trc".
        std::snprintf(name, sizeof name, "%s.%s", prefix, "trc");
        tracePath(path, name);
        e->stream = openTraceFile(path);
    }
    // Nesting starts afresh in the new file, even when the thread registers in the middle of
    // nested calls.
    e->indent = 0;
    e->count = 0;
    if (e->stream != nullptr) writeHeader(e->stream, getpid(), tid);
}

// Opens the thread's file if it has none, even when no level is traced, and gives null when that
// fails. The slot keeps ownership, so callers must not close the stream. The lock is released on
// return, so what they write is not serialised with other use of the same stream.
FILE* _mp_debug_get_stream(void) {
    std::lock_guard<std::mutex> hold(gLock);
    return streamLocked();
}

// Gives 0 for a thread without a slot and does not create one. With _mp_debug_put_indent it lets a
// caller save the nesting and restore it later.
OM_sint32 _mp_debug_get_indent(void) {
    std::lock_guard<std::mutex> hold(gLock);
    FileElement* e = findEntry(threadId());
    return e ? e->indent : 0;
}

// Has no effect for a thread without a slot, and stores the value unchecked.
void _mp_debug_put_indent(OM_sint32 indent) {
    std::lock_guard<std::mutex> hold(gLock);
    if (FileElement* e = findEntry(threadId())) e->indent = indent;
}

// Null until some thread's file has been opened by streamLocked with TRACE_FUNCTION set. The
// string is never changed or freed afterwards, so the pointer outlives the lock.
const char* _mp_debug_trace_function(void) {
    std::lock_guard<std::mutex> hold(gLock);
    return gTraceFunction;
}

OM_sint32 _mp_debug_trace_count(void) {
    std::lock_guard<std::mutex> hold(gLock);
    return gTraceCount;
}

}  // extern "C"
