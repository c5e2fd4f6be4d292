// Topology handles: opening through a store back end, closing, and the error
// state that every operation of the engine leaves behind.
#include "topo_handle.h"

#include "qzwdb.h"
#include "topo_events.h"
#include "topo_format.h"
#include "topo_log.h"
#include "topo_sql.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
// The handle opened last, and the one topoSetError falls back on when it is given none; null after
// a close.
TopoHandle db_th = nullptr;
// Copies of the last error code and its detail. They outlive the handle, which makes them the only
// way to learn why an open failed.
errstat_t topo_errstat = 0;
errnum_t topo_errno = 0;
// Copied into each handle as it is opened, so a later change does not reach handles that are
// already open.
flag_t defaultGlobalTopologyFlags = TOPO_GF_SEND_EVENTS;
topoDbType db_type = TOPO_DB_SQL;
}

namespace {

// Decides what the detail number means for the text: ignored, a system errno, an object-database
// error, or the argument of a format.
enum ErrorKind { kPlain = 0, kSys = 1, kQzw = 2, kFormat = 3 };

struct ErrorEntry {
    int code;
    ErrorKind kind;
    int msgNumber;  // catalogue number; 0 keeps the built-in text
    const char* text;
};

// Entries are found by code, not by position: 34 stands before 33, so code 33 is at index 34. A
// kFormat text must take exactly one int, since the detail is the only argument passed to it.
const ErrorEntry kErrors[] = {
    {0, kPlain, 0, "Topology OK -- no error"},
    {1, kPlain, 0, "Mismatch of version with server"},
    {2, kSys, 0, "Cannot Open topology database"},
    {3, kPlain, 0, "Internal Error -- Bad Object type in call"},
    {4, kPlain, 0, "Requested object is unknown"},
    {5, kPlain, 0, "Message type mismatch -- internal error"},
    {6, kSys, 0, "Could not send and/or receive"},
    {7, kSys, 0, "Cannot connect to server"},
    {8, kSys, 0, "System error"},
    {9, kPlain, 0, "Search returned empty list"},
    {10, kPlain, 0, "Operation not supported - internal error"},
    {11, kPlain, 0, "Field selected for update operation not allowed -- internal error"},
    {12, kPlain, 0, "Attempt to delete a non-empty object"},
    {13, kPlain, 0, "Object marked new already exists"},
    {14, kPlain, 0, "Update field too large for storage"},
    {15, kPlain, 0, "Update attempted on removed object"},
    {16, kQzw, 0, "QZW Database Failure"},
    {17, kPlain, 0, "Could not get QZW field id, try running qzw -fields"},
    {18, kPlain, 0, "Internal error -- could not decode event"},
    {19, kSys, 0, "Could not receive topology event"},
    {20, kPlain, 0, "Internal Error: NULL Ptr detected"},
    {21, kFormat, 0, "SQL Database Error, sqlcode = %d"},
    {22, kFormat, 0, "Error connecting to SQL database, code = %d"},
    {23, kPlain, 0, "SQL Environment error:  Shell variable $II_SYSTEM must be set"},
    {24, kPlain, 0, "SQL Environment error:  Ingres directory does not exist"},
    {25, kPlain, 0, "SQL Error:  Tables not initialized correctly, try dropping and then recreating tables"},
    {26, kPlain, 0, "Internal error:  XDR encode/decode problem"},
    {27, kPlain, 0, "SQL Environment error:  Shell variable $SYBASE must be set"},
    {28, kPlain, 0, "SQL Environment error:  Sybase directory does not exist"},
    {29, kPlain, 0, "SQL Environment error:  Shell variable $INFORMIXDIR must be set"},
    {30, kPlain, 0, "SQL Environment error:  INFORMIXDIR directory does not exist"},
    {31, kPlain, 0, "SQL Environment error:  Shell variable $ORACLE_HOME must be set"},
    {32, kPlain, 0, "SQL Environment error:  ORACLE_HOME directory does not exist"},
    {34, kPlain, 0, "SQL Environment error:  Shell variable $RQ9INSTANCE must be set"},
    {33, kPlain, 0, "SQL Environment error:  RQ9AXEL directory does not exist"},
    {35, kPlain, 0, "Database full"},
};

const int kErrorCount = static_cast<int>(sizeof kErrors / sizeof kErrors[0]);

}  // namespace

extern "C" {

// Writes the error to the given handle, or to db_th if there is none, and to the globals in either
// case. A failure before any handle exists is therefore still recorded.
void topoSetError(TopoHandle th, int code, int detail) {
    if (!th) th = db_th;
    if (th) {
        th->errstat = code;
        th->errnum = detail;
    }
    topo_errstat = code;
    topo_errno = detail;
}

// Returns the position in kErrors, or -1 for a code that has no entry.
int topoErrorIndex(int code) {
    for (int i = 0; i < kErrorCount; ++i)
        if (kErrors[i].code == code) return i;
    return -1;
}

// Returns a static buffer that the next call overwrites, so a caller who needs the text longer
// must copy it. With a null handle it reads the globals and does not fall back on db_th. Code 21
// with detail -5 gives "SQL Database Error, sqlcode = -5".
const char* topoErrorText(TopoHandle th) {
    // Holds the longest entry with a system or object-database text appended.
    static char buffer[1024];
    int code = th ? th->errstat : topo_errstat;
    int detail = th ? th->errnum : topo_errno;
    int at = topoErrorIndex(code);
    // Code 99 with detail 5, for example, gives "Unknown topology error 99, errno 5".
    if (at < 0) {
        snprintf(buffer, sizeof buffer, "Unknown topology error %d, errno %d", code, detail);
        return buffer;
    }
    const ErrorEntry& e = kErrors[at];
    const char* text = _qz_ipMsg(1, e.msgNumber, e.text);
    switch (e.kind) {
    case kPlain: snprintf(buffer, sizeof buffer, "%s", text); break;
    case kSys: snprintf(buffer, sizeof buffer, "%s: sys %d: %s", text, detail, strerror(detail)); break;
    case kQzw: snprintf(buffer, sizeof buffer, "%s: qzw %d: %s", text, detail, QZwErrorMsg(detail)); break;
    case kFormat:
        // The format comes from the table (or its catalogue entry); it takes
        // the detail number alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        snprintf(buffer, sizeof buffer, text, detail);
#pragma GCC diagnostic pop
        break;
    }
    return buffer;
}

// The flags are filled in before the opener runs, so the opener sees a prepared handle and its own
// changes to the flags last. A null name is replaced by TOPM_DATABASE, which may be unset, so the
// opener can still receive null.
TopoHandle openTopologyHandle(const char* name, EventInfo ei, TopoStoreOpener opener) {
    TopoHandle th = static_cast<TopoHandle>(calloc(1, sizeof(topoHandle_struct)));
    if (!th) topmOutOfMemory(nullptr);
    th->ei = ei;
    th->gflags = defaultGlobalTopologyFlags;
    th->lflags = TOPO_DEFAULT_LFLAGS;
    if (!name) name = getenv("TOPM_DATABASE");
    // A handle that never opened is simply freed, without the back end's close, and db_th keeps
    // its former value. Only a missing opener is recorded here; an opener that fails has to set
    // the error itself.
    if (!opener || opener(th, name) < 0) {
        if (!opener) topoSetError(nullptr, TOPO_E_NULLPTR, 0);
        free(th);
        return nullptr;
    }
    // Set before the mirror fields are looked up, so an error reported there without a handle
    // lands on this one. If the lookup fails, the store is already open and has to go through
    // closeTopologyHandle, which clears db_th again.
    db_th = th;
    if ((th->gflags & TOPO_GF_MIRROR) && initTopoQZwDbFields(th) < 0) {
        closeTopologyHandle(th);
        return nullptr;
    }
    return th;
}

// Picks the back end by type; a type without a case gives null and TOPO_E_BADTYPE. The QDL case
// alone records its type in db_type, and does so before the open.
TopoHandle openTopologyDatabase(topoDbType type, const char* name, EventInfo ei) {
    switch (type) {
    case TOPO_DB_NDBM: return openTopologyNdbm(name, ei);
    case TOPO_DB_CLNT: return openTopologyClnt(name, ei);
    case TOPO_DB_QDL:
        db_type = type;
        return openSQLTopologyHandle(name, ei, type);
    default: topoSetError(nullptr, TOPO_E_BADTYPE, 0); return nullptr;
    }
}

// Accepts null, and a handle without a back end or close function. The handle is not freed here
// and is not touched after the close function returns.
void closeTopologyHandle(TopoHandle th) {
    if (!th) return;
    if (th->swtch && th->swtch->close) th->swtch->close(th);
    db_th = nullptr;
}

}  // extern "C"
