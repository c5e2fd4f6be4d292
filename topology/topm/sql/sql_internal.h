// What the modules of the relational topology store share: the handle being
// worked on, the class ids, the transaction levels, the statement runners
// over the relational interface and the operations behind the switch slots.
#pragma once

#include <cstddef>

#include "qdl.h"
#include "sql_log.h"
#include "topo_handle.h"
#include "topo_sql.h"

#define QDL_DATE_SIZE 22
#define QDL_ID_SIZE 17
#define QDL_MAX_LEVELS 64


extern "C" {

extern TopoHandle thglob;
extern char qdl_networkClassID[QDL_ID_SIZE];
extern char qdl_segmentClassID[QDL_ID_SIZE];
extern char qdl_nodeClassID[QDL_ID_SIZE];
extern char qdl_ifClassID[QDL_ID_SIZE];
extern int qdl_topo_top_of_stack;

// ---- frame ---------------------------------------------------------------
int connectTopologySQL(TopoHandle th, const char* name);
int closeTopologySQL(TopoHandle th);
[[noreturn]] void unsupportedTopologySQL(void);

// ---- transactions and dates -------------------------------------------------
void traceTransactionStart(const char* tag, int line);
void traceTransactionEnd(const char* tag, int line);
void pushTransactionLevel(const char* tag, int line);
void popTransactionLevel(void);
int commitTransaction(TopoHandle th);
void endTransactionLevel(TopoHandle th);
void rollbackTransaction(TopoHandle th);
void formatDBtime(char* buffer, TimeStamp stamp);
int parseDBtime(const char* text, TimeStamp* stamp);

// ---- summary ------------------------------------------------------------------
TopoInfo getTopoInfoSQL(TopoHandle th);
int updateTopoInfoSQL(TopoHandle th, TopoInfo ti);

// ---- relations ------------------------------------------------------------------
int repointCoupling(TopoHandle th, const char* objid, const char* partner, const char* classid);
int repointContainer(TopoHandle th, const char* contained, const char* container, const char* classid);

// ---- lists ----------------------------------------------------------------
Wrapper listNetworksSQL(TopoHandle th);
Wrapper listSegmentsSQL(TopoHandle th);
Wrapper listNodesSQL(TopoHandle th);

// ---- networks and segments ------------------------------------------------
int updateNetSQLRows(TopoHandle th, Network net);
int getNextSegIDSQL(TopoHandle th, Network net);
void stageNetColumns(Network net);
int deleteNetSQLRows(TopoHandle th, Network net);
int updateSegSQLRows(TopoHandle th, Segment seg);
void stageSegColumns(Segment seg);
int deleteSegSQLRows(TopoHandle th, Segment seg);

// ---- nodes and interfaces -------------------------------------------------
void stageNodeColumns(NodeInfo node);
void stageNodePolls(NodeInfo node);
void stageIfColumns(IfInfo ifp);
int updateNodeSQLRows(TopoHandle th, NodeInfo node);
int insertNodeSQLRows(TopoHandle th, NodeInfo node);
int deleteNodeSQLRows(TopoHandle th, NodeInfo node);
}

// Outcome of one interface of a node update.
enum IfStepResult { IF_STEP_DONE, IF_STEP_NODE_MISSING, IF_STEP_FAILED };
IfStepResult updateIfSQLRows(TopoHandle th, NodeInfo node, IfInfo ifp);
// The inserts of one staged interface of node id text nodeId (seven, less
// the two coupling rows of a segment or network id 0); false
// after the failure has been rolled back and the level ended.
bool insertIfRowSet(TopoHandle th, const char* nodeId, IfInfo ifp);

// ---- statements ------------------------------------------------------------------------------

// One column of a request: an integer value, or a text (kinds 1 and 3).
struct SqlCol {
    const char* name;
    int kind;
    int ival;
    const char* text;
};
inline SqlCol intCol(const char* name, int value) { return SqlCol{name, QDL_KIND_INTEGER, value, nullptr}; }
inline SqlCol textCol(const char* name, const char* value) { return SqlCol{name, QDL_KIND_TEXT, 0, value}; }
inline SqlCol dateCol(const char* name, const char* value) { return SqlCol{name, QDL_KIND_DATETIME, 0, value}; }

// A retrieved row list; owns the relational interface's storage.
class SqlRows {
public:
    SqlRows() = default;
    SqlRows(const SqlRows&) = delete;
    SqlRows& operator=(const SqlRows&) = delete;
    ~SqlRows() { release(); }
    int count() const { return rowCount; }
    int columns(int row) const;
    const char* name(int row, int col) const;
    int kind(int row, int col) const;
    bool isNull(int row, int col) const;
    int intValue(int row, int col) const;
    const char* textValue(int row, int col) const;  // null for a null value
    void release();  // freeRetrievedRows
    void* seq = nullptr;
    int rowCount = 0;
};

// Statement runners. Each makes one call of the relational interface inside
// an exception frame; a framework exception is reported to the error log,
// the request released, and false returned: the caller then ends its level
// with failLevel. Other exceptions pass through.
bool sqlInsert(TopoHandle th, int line, const char* tag, const char* table, const SqlCol* cols, int n);
bool sqlUpdate(TopoHandle th, int line, const char* tag, const char* table, const SqlCol* cols, int n,
               const char* condition);
bool sqlDelete(TopoHandle th, int line, const char* tag, const char* table, const char* condition);
bool sqlRetrieve(TopoHandle th, int line, const char* tag, const char* table, const SqlCol* cols, int n,
                 const char* condition, SqlRows* rows);

void reportQDLException(int line, const char* tag, const QDL_ExceptionRecord* exception);
void freeRetrievedRows(QDL_Sequence* rows);

// Begins an operation's level: "Starting Transaction." and one level more.
void beginLevel(const char* tag, int line);
// Ends it normally: commit at the outermost level, pop, "Ending
// Transaction.". False when the outermost commit failed.
bool endLevel(TopoHandle th, const char* tag, int line);
// Ends it after a failure: rollback, end of the level, "Ending Transaction.".
void failLevel(TopoHandle th, const char* tag, int line);

// True when the last commit of an outermost level failed (cleared by beginLevel
// at the outermost level).
extern bool qdlCommitFailed;
// The retcode of the last framework exception a statement runner caught.
extern long qdlLastRetcode;

// Helpers of the readers.
void readIdText(const char* text, TopoObjectId* id);
ipAddr_t readAddress(const char* text, int line, const char* tag);
char* readText(const char* text, int line, const char* tag);
