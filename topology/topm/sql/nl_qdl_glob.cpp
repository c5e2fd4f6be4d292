// The relational store's frame: the opener, the connection, the class ids,
// the switch and its close.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qzwdb.h"
#include "sql_internal.h"
#include "topo_log.h"

// Opens and closes a topology handle on the relational store and supplies the function table
// through which the engine reaches it. Opening installs the table on the handle, reads the
// configuration, looks up the instance, connects, and loads four class ids from classtable into
// globals. The configuration must come first, since it opens the logs and names the instance. A
// failed open releases the connection and the name it made, while the handle itself stays with the
// engine. Table slots that the store does not implement end the process.
static const char kTag[] = "sql/nl_qdl_glob";

extern "C" {
TopoHandle thglob = nullptr;
// The four ids are process-wide and filled by connectTopologySQL, so a later connect overwrites
// them. Each buffer must hold at least 17 bytes: 16 characters of id and the terminating zero.
char qdl_networkClassID[QDL_ID_SIZE];
char qdl_segmentClassID[QDL_ID_SIZE];
char qdl_nodeClassID[QDL_ID_SIZE];
char qdl_ifClassID[QDL_ID_SIZE];
}

// Being noreturn, it lets the stub slots below have a return type and yet no return statement. It
// gets no handle, so the report goes out with a null one.
extern "C" [[noreturn]] void unsupportedTopologySQL(void) {
    dblogPrint(nullptr, DBLOG_FATAL, "An unsupported TopM operation was attempted.\n");
    writeDbLog(__LINE__, kTag, "An unsupported TopM operation was attempted.");
    exit(1);
}

extern "C" int closeTopologySQL(TopoHandle th) {
    // This record has to precede closeDbLogs, which clears the switch that writeDbLog tests.
    writeDbLog(__LINE__, kTag, "Disconnecting from database.");
    closeDbLogs();
    try {
        QDL_release(th->qdlInstance, th->qdlConnection);
    } catch (const wqx::Exception& e) {
        // The logs are closed: the report writes nothing.
        reportQDLException(__LINE__, kTag, &e.record());
    }
    // The connection is zeroed even when the release threw, so the handle no longer refers to it.
    th->qdlConnection = 0;
    return 0;
}

// A class id goes into statement conditions as a quoted text, so only ids
// made of letters, digits, '-', '_' and '.' are taken from the table.
static bool plainClassId(const char* id) {
    for (const char* p = id; *p; ++p)
        if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || *p == '-' ||
              *p == '_' || *p == '.'))
            return false;
    return true;
}

// Reports the failed lookup both through dblogPrint and in the store's own error log, then sets
// the handle's error with detail 1. A refused connection uses the same error with detail 2, so the
// two cases can be told apart.
static void missingInstance(TopoHandle th) {
    const char* name = DbUserData.instance;
    dblogPrint(th, DBLOG_ERROR, "Could not lookup qdl instance: %s\n", name);
    dbLogf(__LINE__, kTag, "Could not locate qdl instance: %s", name);
    static const char* const kLines[] = {
        "Either the relational database was not configured in QZ or",
        " the QDL object was not created or was created with the wrong name.",
        "The QDL object should have a name in the form 'zorvane@hostname' (without dots in the hostname)",
        "Use the command 'fwlocate -ar QDL' to look for the QDL object.",
        "If the object exists and is named correctly then re-configure the relational database support in QZ.",
    };
    for (const char* line : kLines) {
        dblogPrint(th, DBLOG_ERROR, "%s\n", line);
        writeDbLog(__LINE__, kTag, line);
    }
    topoSetError(th, TOPO_E_SQLCONNECT, 1);
}

extern "C" int connectTopologySQL(TopoHandle th, const char* name) {
    thglob = th;
    // Without its configuration the store cannot connect: say so on the
    // handle, or the caller reports "no error".
    if (int err = initDbConfig()) {
        // err is the errno value from opening dbconf.dat; a file that does not exist arrives here
        // as ENOENT.
        topoSetError(th, TOPO_E_SQLCONNECT, err);
        return -1;
    }
    writeDbLog(__LINE__, kTag, "Connecting to database.");
    static const wqx_TypeRepository* const kRepositories[] = {&qdl_type_repository, &KVR_type_repository,
                                                              &type_repository_null};
    wqx_init(kRepositories);
    wqx_client_init();
    wep_init();
    setlocale(LC_ALL, "");

    th->qdlInstance = 0;
    try {
        th->qdlInstance = dir_lookup_instance("QDL", DbUserData.instance);
    } catch (const wqx::Exception& e) {
        // An exception whose type name contains OBJ_ADAPTER is left out of the report. In either
        // case qdlInstance is still 0, so the check below ends the connect with the
        // missing-instance message.
        if (!strstr(e.typeName(), "OBJ_ADAPTER")) reportQDLException(__LINE__, kTag, &e.record());
    }
    if (th->qdlInstance == 0) {
        missingInstance(th);
        return -1;
    }
    try {
        th->qdlConnection = QDL_connect(th->qdlInstance);
    } catch (const wqx::Exception& e) {
        reportQDLException(__LINE__, kTag, &e.record());
        dblogPrint(th, DBLOG_ERROR, "Could not connect to qdl: %s\n", name ? name : "");
        dbLogf(__LINE__, kTag, "Could not connect to database:%s\n", name ? name : "");
        topoSetError(th, TOPO_E_SQLCONNECT, 2);
        return -1;
    }

    // From here on the connection exists. The failing returns below leave it on the handle, and
    // openTopologySQLDatabase gives it back.
    beginLevel(kTag, __LINE__);
    writeDbTrace(__LINE__, kTag, "Retrieve rows from classtable");
    SqlRows rows;
    const SqlCol want[] = {textCol("classid", nullptr), textCol("name", nullptr)};
    if (!sqlRetrieve(th, __LINE__, kTag, "classtable", want, 2, nullptr, &rows)) {
        failLevel(th, kTag, __LINE__);
        return -1;
    }
    static const char* const kKinds[] = {"network", "segment", "node", "interface"};
    char* const targets[] = {qdl_networkClassID, qdl_segmentClassID, qdl_nodeClassID, qdl_ifClassID};
    int matched = 0;
    for (int r = 0; r < rows.count(); ++r) {
        char classid[32] = "", cname[32] = "";
        // Cells are matched by column name, so the order in which the row delivers them does not
        // matter. A null cell leaves an empty text.
        for (int c = 0; c < rows.columns(r); ++c) {
            const char* n = rows.name(r, c);
            const char* t = rows.textValue(r, c);
            if (n && !strcmp(n, "classid")) snprintf(classid, sizeof classid, "%s", t ? t : "");
            else if (n && !strcmp(n, "name")) snprintf(cname, sizeof cname, "%s", t ? t : "");
        }
        dbTracef(__LINE__, kTag, "Retrieve classtable classid = %s  %s", classid, cname);
        if (!plainClassId(classid)) {
            dbLogf(__LINE__, kTag, "Class id passed over: %s", classid);
            // A skipped row does not count as matched. If classtable has just four rows and one id
            // contains a quote, matched stops at 3 and the connect fails.
            continue;
        }
        size_t len = strlen(cname);
        for (int k = 0; k < 4; ++k) {
            if (strncmp(cname, kKinds[k], len) != 0) continue;
            // At most 16 characters of the id are kept; a longer one is cut and its full text goes
            // to the trace.
            cutCopy(targets[k], classid, 16, __LINE__, kTag);
            ++matched;
            break;
        }
    }
    rows.release();
    // Four rows must have matched. Even then the connect succeeds only if the level also ends
    // well.
    if (matched > 3) {
        return endLevel(th, kTag, __LINE__) ? 0 : -1;
    }
    rollbackTransaction(th);
    endTransactionLevel(th);
    traceTransactionEnd(kTag, __LINE__);
    dblogPrint(th, DBLOG_ERROR, "Couldn't read class IDs from SQL oracle.classtable\n");
    writeDbLog(__LINE__, kTag, "Couldn't read class IDs from SQL oracle.classtable.");
    topoSetError(th, 25, 0);
    return -1;
}

extern "C" int openTopologySQLDatabase(TopoHandle th, const char* name) {
    // connectTopologySQL sets this global too, so it names the handle opened last.
    thglob = th;
    if (!name) name = _QZwDbGetDefDbName();
    th->priv = nullptr;
    // The table is installed before the connect is tried, so a handle whose open failed also
    // carries it.
    th->swtch = &sql_switch;
    // The handle owns this copy: closeSlot frees it after a successful open, and the failure path
    // below frees it otherwise.
    th->dbname = strdup(name ? name : "");
    if (!th->dbname) topmOutOfMemory(th);
    int rc = connectTopologySQL(th, name);
    if (rc < 0) {
        // The engine frees only the handle: give back what the open made.
        if (th->qdlConnection) {
            try {
                // A failure to release is swallowed here, which keeps the error that the connect
                // set on the handle as the one the caller sees.
                QDL_release(th->qdlInstance, th->qdlConnection);
            } catch (const wqx::Exception&) {
            }
            th->qdlConnection = 0;
        }
        free(th->dbname);
        // Cleared because the handle outlives this call, and a stale pointer could be freed a
        // second time.
        th->dbname = nullptr;
    }
    return rc;
}

extern "C" TopoHandle openSQLTopologyHandle(const char* name, EventInfo ei, topoDbType) {
    return openTopologyHandle(name, ei, openTopologySQLDatabase);
}

// ---- the switch -------------------------------------------------------------------------------

namespace {

// The engine frees nothing after slot 0: the store gives back the handle.
void closeSlot(TopoHandle th) {
    // The order matters: closeTopologySQL still reads the handle, so the name and the handle are
    // freed after it. A null handle is ignored.
    if (!th) return;
    closeTopologySQL(th);
    free(th->dbname);
    free(th);
}
// Each stub's number is its slot in sql_switch, counted from 0, and its signature has to fit that
// slot. u26 also fills the two slots after its own.
int u1(TopoHandle, ipAddr_t, ipAddr_t) { unsupportedTopologySQL(); }
Obj u2(TopoHandle, const char*, int) { unsupportedTopologySQL(); }
Obj u3(TopoHandle, TopoObjectId, int) { unsupportedTopologySQL(); }
Network u6(TopoHandle, const char*) { unsupportedTopologySQL(); }
Network u7(TopoHandle, ipAddr_t) { unsupportedTopologySQL(); }
Network u8(TopoHandle, TopoObjectId) { unsupportedTopologySQL(); }
Segment u10(TopoHandle, const char*) { unsupportedTopologySQL(); }
Segment u11(TopoHandle, TopoObjectId) { unsupportedTopologySQL(); }
NodeInfo u14(TopoHandle, const char*) { unsupportedTopologySQL(); }
NodeInfo u15(TopoHandle, TopoObjectId) { unsupportedTopologySQL(); }
NodeInfo u16(TopoHandle, ipAddr_t, IfInfo*) { unsupportedTopologySQL(); }
NodeInfo u17(TopoHandle, const Octet*, int, IfInfo*) { unsupportedTopologySQL(); }
NodeInfo u18(TopoHandle, TopoObjectId, IfInfo*) { unsupportedTopologySQL(); }
Wrapper u23(TopoHandle, int) { unsupportedTopologySQL(); }
Wrapper u24(TopoHandle, TimeStamp, uint32_t) { unsupportedTopologySQL(); }
Wrapper u25(TopoHandle, TimeStamp) { unsupportedTopologySQL(); }
Wrapper u26(TopoHandle, TopoObjectId) { unsupportedTopologySQL(); }

}  // namespace

extern "C" {
// The initializer is positional, so an entry added or removed in the middle shifts every later
// one. closeSlot is slot 0, and updateNodeSQLRows is slot 19, right after u18.
struct TopoStoreSwitch sql_switch = {
    closeSlot,        u1,  u2,  u3,  getTopoInfoSQL, updateTopoInfoSQL, u6,  u7,  u8,  updateNetSQLRows,
    u10,              u11, updateSegSQLRows, getNextSegIDSQL, u14, u15, u16, u17, u18, updateNodeSQLRows,
    listNetworksSQL,  listSegmentsSQL, listNodesSQL, u23, u24, u25, u26, u26, u26,
};
}
