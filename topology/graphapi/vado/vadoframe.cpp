// The library frame: one session with dadi per process, the exchange of
// changes and questions over it, the error variable and the trace switch.
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "qzlookup.h"
#include "qztl.h"
#include "qzwdb.h"
#include "vadoint.h"

// vadoInit creates this session and the tables object built on it, releaseSession deletes both,
// and SendTrapToGtm and GetFromGtm work through them. A non-null pointer does not prove a live
// connection: a failed exchange clears _alreadyInitialized but leaves both objects in place until
// the next vadoInit or vadoDone.
TopoMgrSessionAppl* _vadoSession = nullptr;
TopoTables* _vadoTpTables = nullptr;
bool _alreadyInitialized = false;
int _qzwConnected = 0;
bool _isParsed = false;
bool _isConfigurated = false;
vadoBooleanType _arcDirection = 0;
vadoBooleanType _checkOn = 1;
int vadoTraceFlag = 0;
// Holds the code of the latest operation for vadoGetError. The form "return vadoErrno = X" used
// below stores the code and hands it back in one step.
vadoReturnCode vadoErrno = 0;
const char* _vadoSocketPath = GTM_SOCKET_PATH;
const char* _vadoSocketService = "dadi";

namespace {

// Indexed directly by return code, so the order of the entries is part of the interface: 0 is
// success and 29 is the "Not initialized" text. Neighbouring literals without a comma join into
// one message, so a lost or added comma would shift every later text by one code.
const char* const kMessages[] = {
    "Successfull operation.",
    "Memory allocation error. System maybe out of memory.",
    "The graph does not exist in GTM database.",
    "The box graph does not exist in GTM database.",
    "Invalid vertex protocol. Vertex protocol must be a positive integer.",
    "Invalid layout. It must be a number defined in vadoTypes.",
    "Graph invalid index. A graph protocol and/or name must not be NULL.",
    "Box invalid index. A box graph protocol and/or name must not be NULL.",
    "Vertex invalid index. A vertex protocol must be a positive integer and a vertex name must not be NULL.",
    "Invalid vertex type. It must be a number defined in vadoTypes.",
    "Invalid arc type. It must be a number defined in vadoTypes.",
    "A Endpoint graph does not exist. The graph defined as the A endpoint of the arc does not exist in GTM "
    "database.",
    "Z Endpoint graph does not exist. The graph defined as the Z endpoint of the arc does not exist in GTM "
    "database.",
    "Invalid name binding. It must be a number defined in vadoTypes.",
    "Sap invalid index. A sap protocol must be a positive integer and a sap name must not be NULL. Also, "
    "sapProtocol must not be equal to vertexProtocol.",
    "Invalid status. Status must be a number defined in vadoType.",
    "Arc invalid index. Arc index must be a positive integer.",
    "Root graph does not exist. A root graph must be created before issuing this call.",
    "Graph already exists. Trying to create a graph, a box or a root graph for which protocol and name a graph "
    "already exists.",
    "Box already exists. Trying to create a graph, a box or a root graph for which protocol and name a box graph "
    "already exists.",
    "Root graph already exists. Trying to create a graph, a box or a root graph for which protocol and name a root "
    "graph already exists.",
    "Other type graph exists. Trying to create a graph, a box or a root graph for which protocol and name an "
    "INVALID or OTHER type graph already exists.",
    "GTM connection error. Could not open connection. Try re-issuing 'vadoInit'.",
    "GTM invalid response. A query to a graph or member table returned an unexpected response from DADi.",
    "Socket error. Connection went down during operation. Try re-issuing 'vadoInit'.",
    "QZW connection error. Could not open connection to QZwDb.",
    "QZW time out. Time out value passed to 'vadoSetSynchronousCreation' may not be enough for the complete "
    "operation processing. Try increasing time out value. Or connection to QZwDb maybe down.",
    "Endpoint graph invalid index. An endpoint graph protocol and/or name must not be NULL.",
    "Already initialized. Tried to restablish connection with DADi but the connection is still on.",
    "Not initialized. Issue 'vadoInit' to establish connection with DADi.",
    "Vertex is not member of. Trying to create or change an arc but an endpoint vertex is not member of the parent "
    "graph.",
    "Graph is not member of. Trying to create or change an arc but an endpoint graph is not member of the parent "
    "graph.",
    "Graph layout is not star. Trying to center a child graph or box in a layout which is not STAR_LAYOUT.",
    "Protocol was not registered in /usr/QZ/conf/oid_to_protocol",
    "Could not determine which endpoint has invalid name and/or protocol.",
    "'vertexMine' field is set to an invalid value.",
    "Operational state field is set to an invalid value.",
    "A boolean type variable must be set either to 1 or 2.",
    "A 'vadoValidEntryType' variable must be set either to 1 or 2.",
    "The VADO API has not been initialized or connection to DADi is down.",
    "An error occurred while converting DADi objects to VADO structures.",
    "Basic routines do not support GET operation.",
    "Basic routine has been called with a NULL pointer to a basic structure.",
    "Could not determine which index is invalid.",
    "A reference is made to an arc which does not exist.",
    "An underlying arc endpoint index is not valid.",
    "The referenced next serial arc does not exist.",
};

// The tables object was constructed from the session and therefore goes first. Nulling both
// pointers lets this run again at any time, because deleting null does nothing.
void releaseSession() {
    delete _vadoTpTables;
    delete _vadoSession;
    _vadoTpTables = nullptr;
    _vadoSession = nullptr;
}

}  // namespace

// Formats in two passes, one to measure and one to write. The text comes from malloc, so the
// caller releases it with free.
char* vadoFormat(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    // With no buffer, vsnprintf writes nothing and returns the length without the terminator: "%s"
    // with "abc" gives 3, so 4 bytes are allocated below. A negative result means the format could
    // not be processed.
    int n = vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    if (n < 0) return nullptr;
    char* out = static_cast<char*>(malloc(static_cast<size_t>(n) + 1));
    if (out == nullptr) return nullptr;
    // The first pass used up the argument list, so it has to be started again before the arguments
    // are read a second time.
    va_start(ap, format);
    vsnprintf(out, static_cast<size_t>(n) + 1, format, ap);
    va_end(ap);
    return out;
}

// Opens the session, then the tables, then QZwDb, and loads the protocols last.
// _alreadyInitialized becomes true only when QZwDb is connected as well. If QZwDbInit fails,
// VADO_QZW_ERROR is returned while the new session stays in the globals, and the next vadoInit
// replaces it.
vadoReturnCode vadoInit(const char* hostname, vadoBooleanType arcDirection, vadoBooleanType checkOn) {
    vadoErrno = 0;
    if (_alreadyInitialized) return vadoErrno = VADO_ALREADY_INITIALIZED;

    // Only the presence of the variable counts, so even an empty value turns tracing on.
    if (getenv("ZR_GTM_TRACE") != nullptr) {
        vadoTraceFlag = 1;
        // A local array is used because argv entries are writable char pointers, which a string
        // literal cannot supply.
        char prog[] = "gtm_api";
        char* argv[] = {prog, nullptr};
        QZuTLInit(1, argv);
        QZuTraceS(50, 0x8000000, "nocatfile", 1, 0, "%s", "vadoInit called");
    } else {
        vadoTraceFlag = 0;
    }

    char local[256] = {0};
    // gethostname need not terminate a name that it cuts short. Offering one byte less than the
    // zeroed buffer keeps the last byte as the terminator.
    gethostname(local, sizeof local - 1);

    // The local host is recognised by its exact name only: another spelling
    // of it is reached over TCP like any other server.
    bool useSocket;
    char* server = nullptr;
    const char* host = nullptr;
    if (hostname != nullptr) {
        useSocket = strcmp(hostname, local) == 0;
        host = hostname;
    } else {
        server = QZDefaultServerName();
        if (server == nullptr) return vadoErrno = VADO_CONNECTION_ERROR;
        useSocket = strcmp(server, local) == 0;
        host = server;
    }

    // Objects left by a session that broke down, or by a start that failed at QZwDb, are still
    // held at this point. They are deleted before the pointers are overwritten.
    releaseSession();
    // Resets the manager's error value so that the GtmGetError tests below report on the
    // constructors that follow and not on an earlier failure.
    GtmError(0, "");
    if (useSocket) {
        _vadoSession = new (std::nothrow) TopoMgrSessionAppl(noDataStorageAppl, _vadoSocketPath, -1, nullptr);
    } else {
        _vadoSession = new (std::nothrow) TopoMgrSessionAppl(noDataStorageAppl, _vadoSocketService, -1, host);
    }
    // On the default-name path host points into server, so the name is freed only after the
    // constructor has been given it. With a hostname from the caller, server is null and free does
    // nothing.
    free(server);
    // The constructors report trouble through GtmGetError, so a non-null object alone is no proof
    // of success. Lack of memory ends in the same VADO_CONNECTION_ERROR.
    if (_vadoSession == nullptr || GtmGetError() != 0) {
        releaseSession();
        return vadoErrno = VADO_CONNECTION_ERROR;
    }
    _vadoTpTables = new (std::nothrow) TopoTables(_vadoSession);
    if (_vadoTpTables == nullptr || GtmGetError() != 0) {
        releaseSession();
        return vadoErrno = VADO_CONNECTION_ERROR;
    }

    // The QZwDb connection outlives a lost dadi session: the counter stays at 1 when vadoInit is
    // repeated, and QZwDbInit is called again only after vadoDone has set it back to 0.
    if (_qzwConnected == 0) {
        if (QZwDbInit() != 0) {
            vadoErrno = VADO_QZW_ERROR;
        } else {
            _qzwConnected++;
        }
    }
    if (_qzwConnected != 0) {
        _alreadyInitialized = true;
        if (!_isParsed) {
            vadoLoadProtocols();
            _isParsed = true;
        }
    }
    // The first call that gets this far fixes both settings. vadoDone does not clear
    // _isConfigurated, so the arcDirection and checkOn arguments of a later vadoInit have no
    // effect.
    if (!_isConfigurated) {
        _arcDirection = arcDirection;
        _checkOn = checkOn;
        _isConfigurated = true;
    }
    return vadoErrno;
}

// Can be called in any state, including before vadoInit. Clearing _isParsed goes together with
// vadoFreeProtocols, since a flag left true would make the next vadoInit skip the reload.
// vadoErrno is not changed here.
vadoReturnCode vadoDone() {
    if (_alreadyInitialized || _vadoSession != nullptr || _vadoTpTables != nullptr) {
        releaseSession();
        _alreadyInitialized = false;
    }
    _vadoSession = nullptr;
    _vadoTpTables = nullptr;
    _isParsed = false;
    _qzwConnected = 0;
    vadoFreeProtocols();
    vadoForgetDbChanges();
    return 0;
}

vadoReturnCode vadoGetError() { return vadoErrno; }

const char* vadoGetErrorMsg(vadoReturnCode returnCode) {
    // The table has 47 entries, so 46 is the last code with a text and 47 already gives the
    // fallback.
    if (returnCode < sizeof kMessages / sizeof kMessages[0]) return kMessages[returnCode];
    return "Unknown return code.";
}

int vadoTrace(const char* buf) {
    // The text is passed as an argument of "%s", so percent signs in buf are printed and not
    // interpreted.
    if (vadoTraceFlag) QZuTraceS(50, 0x8000000, "nocatfile", 1, 0, "%s", buf != nullptr ? buf : "");
    return 0;
}

vadoReturnCode SendTrapToGtm(Entry& entry) {
    vadoErrno = 0;
    if (_vadoSession == nullptr) return vadoErrno = VADO_NO_SESSION;
    if (_vadoSession->send7603Trap(entry) != 0) {
        vadoTrace("VADO_API SendTrapToGtm() ERROR sending trap to gtm");
        vadoErrno = VADO_SOCKET_ERROR;
        // From here on vadoNotInitialized turns calls away until vadoInit opens a new session. The
        // broken session object is not deleted here.
        _alreadyInitialized = false;
    } else {
        vadoTrace("VADO_API SendTrapToGtm() Trap successfully sent to gtm");
    }
    return vadoErrno;
}

vadoReturnCode GetFromGtm(Entry& entry, EntryLst& entryLst) {
    vadoErrno = 0;
    if (_vadoTpTables == nullptr) return vadoErrno = VADO_NO_SESSION;
    if (_vadoTpTables->queryEntry(entry, entryLst, gtmQueryTable) != 0) {
        // Rows that arrived before the failure are dropped, so the caller never sees part of an
        // answer.
        entryLst.freeUp();
        vadoErrno = VADO_SOCKET_ERROR;
        _alreadyInitialized = false;
    }
    return vadoErrno;
}
