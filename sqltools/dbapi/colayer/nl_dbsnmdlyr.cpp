// The access layer's frame around each collection SQL operation.
#include <cstring>
#include <initializer_list>
#include <utility>

#include "zrcolayer.h"

namespace {

const char* kModule = "dbapi/nl_dbsnmdlyr";

// "Entering"/"Exiting" with the depth between them, the initialisation check
// and the status reset.
class Frame {
public:
    // The handle must not be null, though its state may be. Only the name's pointer is kept, so it
    // must outlive the frame; the callers pass string literals. The traced line number is the one
    // in this class, so the name tells the operations apart.
    Frame(zrDbHandle* h, const char* name) : h_(h), name_(name) {
        zrTrace(h_, __LINE__, kModule, std::string("Entering ") + name_, ZR_TRACE_ENTRY);
        // The depth rises after the "Entering" line and falls before the "Exiting" line, so both
        // are traced at the outer depth. The two tests keep these steps from taking it above
        // ZR_DEPTH_MAX or below 0.
        if (h_->state && h_->state->callDepth < ZR_DEPTH_MAX) ++h_->state->callDepth;
    }
    // Runs on every return path, so an operation refused by a check still gets its "Exiting" line.
    ~Frame() {
        if (h_->state && h_->state->callDepth > 0) --h_->state->callDepth;
        zrTrace(h_, __LINE__, kModule, std::string("Exiting ") + name_, ZR_TRACE_ENTRY);
    }
    // A copy would run the destructor a second time and lower the depth twice for one entry.
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // Must succeed before anything else touches h->state, since it is the one test for a null
    // state. It also clears the status left by the previous operation, so that a later error is
    // that of the current one.
    bool ready() {
        if (!h_->state || !h_->state->initialised) {
            zrReportError(h_, 15);
            if (h_->state) h_->state->connected = 0;
            return false;
        }
        h_->status = 0;
        return true;
    }

private:
    zrDbHandle* h_;
    const char* name_;
};

// The first field longer than its limit fails the check (error 28).
bool tooLong(zrDbHandle* h, std::initializer_list<std::pair<const char*, size_t>> fields) {
    // Fields are checked in the order given and the rest are skipped after the first failure, so
    // one call reports at most one field.
    for (const auto& f : fields)
        if (zrCheckStrLen(h, f.first, f.second)) return true;
    return false;
}

// The SQL operations can signal failure with 1, which callers of this layer see as -1. Other
// results pass unchanged: 0 stays 0, and the 100 of a finished fetch stays 100.
int layer(int rc) { return rc == 1 ? -1 : rc; }

// Compares the kind stored by the last successful selection with the one the fetch needs. After
// zrPreSelVarInfo, a call of zrFetchExpInfo ends here with error 25 and -1. It reads h->state
// without a test, so ready must come first.
bool rightKind(zrDbHandle* h, int kind) {
    if (h->state->selectionKind == kind) return true;
    zrReportError(h, 25);
    h->state->connected = 0;
    return false;
}

}  // namespace

int zrInsertVarInfo(zrDbHandle* h, VarInfoRec r) {
    Frame f(h, "zrInsertVarInfo");
    if (!f.ready()) return -1;
    // The lengths are checked before the SQL operation is called, so a record that is too long
    // never reaches it.
    if (tooLong(h, {{r.varID, 256}, {r.varName, 256}, {r.varType, 256}, {r.varUnits, 20}})) return -1;
    return layer(zrInsertVarInfoSQL(h, r));
}

int zrInsertExpInfo(zrDbHandle* h, ExpInfoRec r) {
    Frame f(h, "zrInsertExpInfo");
    if (!f.ready()) return -1;
    if (tooLong(h, {{r.expLabel, 256}, {r.expression, 256}, {r.expName, 256}, {r.expDesc, 256}, {r.expUnits, 20}}))
        return -1;
    return layer(zrInsertExpInfoSQL(h, r));
}

int zrInsertColData(zrDbHandle* h, ColDataRec r) {
    Frame f(h, "zrInsertColData");
    if (!f.ready()) return -1;
    if (tooLong(h, {{r.varID, 256},
                    {r.expName, 256},
                    {r.collectTime, 26},
                    {r.hostName, 256},
                    {r.ipAddr, 15},
                    {r.instance, 15},
                    {r.stringValue, 15}}))
        return -1;
    return layer(zrInsertColDataSQL(h, r));
}

int zrPreSelVarInfo(zrDbHandle* h, VarInfoViewRec r) {
    Frame f(h, "zrPreSelVarInfo");
    if (!f.ready()) return -1;
    if (tooLong(h, {{r.varID, 256}, {r.varName, 256}, {r.varType, 256}, {r.varUnits, 20}, {r.instance, 15},
                    {r.hostName, 256}}))
        return -1;
    int rc = layer(zrPreSelVarInfoSQL(h, r));
    // The kind is recorded only on success; a failed selection leaves the earlier one in place.
    // The matching fetch depends on this value.
    if (rc != -1) h->state->selectionKind = ZR_SEL_VARINFO;
    return rc;
}

int zrPreSelExpInfo(zrDbHandle* h, ExpInfoViewRec r) {
    Frame f(h, "zrPreSelExpInfo");
    if (!f.ready()) return -1;
    if (tooLong(h, {{r.expLabel, 256}, {r.expression, 256}, {r.expName, 256}, {r.expDesc, 256}, {r.expUnits, 20},
                    {r.instance, 15}, {r.hostName, 256}}))
        return -1;
    int rc = layer(zrPreSelExpInfoSQL(h, r));
    if (rc != -1) h->state->selectionKind = ZR_SEL_EXPINFO;
    return rc;
}

namespace {
// Shared by zrPreSelColData and zrDeleteColData, so both accept the same selections; a changed
// limit applies to reading and deleting alike.
bool selTooLong(zrDbHandle* h, const ColDataSel& s) {
    return tooLong(h, {{s.varID, 256}, {s.expName, 256}, {s.fromTime, 26}, {s.toTime, 26}, {s.hostName, 256},
                       {s.ipAddr, 15}, {s.instance, 15}});
}
}  // namespace

int zrPreSelColData(zrDbHandle* h, ColDataSel s) {
    Frame f(h, "zrPreSelColData");
    if (!f.ready()) return -1;
    if (selTooLong(h, s)) return -1;
    int rc = layer(zrPreSelColDataSQL(h, s));
    if (rc != -1) h->state->selectionKind = ZR_SEL_COLDATA;
    return rc;
}

int zrFetchVarInfo(zrDbHandle* h, VarInfoViewRec* r, FetchOptions* o) {
    Frame f(h, "zrFetchVarInfo");
    // The short circuit matters: rightKind reads the state that ready has just found to be
    // present.
    if (!f.ready() || !rightKind(h, ZR_SEL_VARINFO)) return -1;
    return layer(zrFetchVarInfoSQL(h, r, o));
}

int zrFetchExpInfo(zrDbHandle* h, ExpInfoViewRec* r, FetchOptions* o) {
    Frame f(h, "zrFetchExpInfo");
    if (!f.ready() || !rightKind(h, ZR_SEL_EXPINFO)) return -1;
    return layer(zrFetchExpInfoSQL(h, r, o));
}

int zrFetchColData(zrDbHandle* h, ColDataRec* r, FetchOptions* o) {
    Frame f(h, "zrFetchColData");
    if (!f.ready() || !rightKind(h, ZR_SEL_COLDATA)) return -1;
    return layer(zrFetchColDataSQL(h, r, o));
}

// The table operations take no record, so the frame and its check are all that stands before the
// SQL. They leave selectionKind as it was.
int zrCreateColTables(zrDbHandle* h) {
    Frame f(h, "zrCreateColTables");
    if (!f.ready()) return -1;
    return layer(zrCreateColTablesSQL(h));
}

int zrClearColTables(zrDbHandle* h) {
    Frame f(h, "zrClearColTables");
    if (!f.ready()) return -1;
    return layer(zrClearColTablesSQL(h));
}

int zrDropColTables(zrDbHandle* h) {
    Frame f(h, "zrDropColTables");
    if (!f.ready()) return -1;
    return layer(zrDropColTablesSQL(h));
}

int zrDeleteColData(zrDbHandle* h, ColDataSel s) {
    Frame f(h, "zrDeleteColData");
    if (!f.ready()) return -1;
    if (selTooLong(h, s)) return -1;
    return layer(zrDeleteColDataSQL(h, s));
}

int zrCheckVarInfoTbl(zrDbHandle* h) {
    Frame f(h, "zrCheckVarInfoTbl");
    if (!f.ready()) return -1;
    return layer(zrCheckVarInfoTblSQL(h));
}

int zrCheckExpInfoTbl(zrDbHandle* h) {
    Frame f(h, "zrCheckExpInfoTbl");
    if (!f.ready()) return -1;
    return layer(zrCheckExpInfoTblSQL(h));
}

int zrCheckColDataTbl(zrDbHandle* h) {
    Frame f(h, "zrCheckColDataTbl");
    if (!f.ready()) return -1;
    return layer(zrCheckColDataTblSQL(h));
}

namespace {
// The common body of the three zrSum calls. The SQL operation comes in as a function pointer, and
// kind is what the matching fetchSummary call will demand, so both must be given the same
// constant.
int summary(zrDbHandle* h, const char* name, int (*sql)(zrDbHandle*), int kind) {
    Frame f(h, name);
    if (!f.ready()) return -1;
    int rc = layer(sql(h));
    if (rc != -1) h->state->selectionKind = kind;
    return rc;
}
// Sum is deduced from both the SQL function and the record pointer, so pairing a fetch with the
// wrong record type does not compile. The kind is an ordinary argument and has no such check.
template <class Sum>
int fetchSummary(zrDbHandle* h, const char* name, int (*sql)(zrDbHandle*, Sum*), int kind, Sum* r) {
    Frame f(h, name);
    if (!f.ready() || !rightKind(h, kind)) return -1;
    return layer(sql(h, r));
}
}  // namespace

int zrSumVarInfo(zrDbHandle* h) { return summary(h, "zrSumVarInfo", zrSumVarInfoSQL, ZR_SEL_VARINFO_SUM); }
int zrSumExpInfo(zrDbHandle* h) { return summary(h, "zrSumExpInfo", zrSumExpInfoSQL, ZR_SEL_EXPINFO_SUM); }
int zrSumColData(zrDbHandle* h) { return summary(h, "zrSumColData", zrSumColDataSQL, ZR_SEL_COLDATA_SUM); }
int zrFetchVarInfoSum(zrDbHandle* h, VarInfoSumRec* r) {
    return fetchSummary(h, "zrFetchVarInfoSum", zrFetchVarInfoSumSQL, ZR_SEL_VARINFO_SUM, r);
}
int zrFetchExpInfoSum(zrDbHandle* h, ExpInfoSumRec* r) {
    return fetchSummary(h, "zrFetchExpInfoSum", zrFetchExpInfoSumSQL, ZR_SEL_EXPINFO_SUM, r);
}
int zrFetchColDataSum(zrDbHandle* h, ColDataSumRec* r) {
    return fetchSummary(h, "zrFetchColDataSum", zrFetchColDataSumSQL, ZR_SEL_COLDATA_SUM, r);
}

// Unlike the zrFetch calls, the zrEach calls need no selection before them: they neither test nor
// set selectionKind. The callback and its context are handed on unchanged.
int zrEachVarInfoSum(zrDbHandle* h, int (*each)(void*, const VarInfoSumRec*), void* context) {
    Frame f(h, "zrEachVarInfoSum");
    if (!f.ready()) return -1;
    return layer(zrEachVarInfoSumSQL(h, each, context));
}
int zrEachExpInfoSum(zrDbHandle* h, int (*each)(void*, const ExpInfoSumRec*), void* context) {
    Frame f(h, "zrEachExpInfoSum");
    if (!f.ready()) return -1;
    return layer(zrEachExpInfoSumSQL(h, each, context));
}
int zrEachColDataSum(zrDbHandle* h, int which, int (*each)(void*, const ColDataSumRec*), void* context) {
    Frame f(h, "zrEachColDataSum");
    if (!f.ready()) return -1;
    // The value of which is passed on as given, with no range check at this level.
    return layer(zrEachColDataSumSQL(h, which, each, context));
}
int zrAnyColData(zrDbHandle* h, int* any) {
    Frame f(h, "zrAnyColData");
    if (!f.ready()) return -1;
    return layer(zrAnyColDataSQL(h, any));
}
