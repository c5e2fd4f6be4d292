// Selections of the collection views and of colData into the handle's row
// buffer, their fetches, the deletion of colData rows and the table checks.
#include <cstring>
#include <ctime>
#include <new>

#include "internal.h"
#include "snmpcolapi.h"

using zrdb::format;

namespace {

// Leaves the calling function with 1 when the handle isn't open. sqlCode is cleared before that
// test, so even a refused call drops the code of the operation before it.
#define SQL_FRAME(name)                              \
    zrdb::Traced traced(h, __LINE__, ZR_FILE, name); \
    h->sqlCode = 0;                                  \
    if (zrdb::notOpen(h)) return 1

// A buffered row: the record as the fetch hands it out.
template <class Rec>
struct Buffered : zrRowRecord {
    // Zeroed at the start, so a column that doesn't come back reads as "" or 0.
    Rec rec{};
};

// A retrieved text into a fixed field, cut to fit; NULL gives "".
template <size_t N>
void fill(char (&field)[N], const QDL_Column* c) {
    // N - 1 leaves room for the terminating null: a char[20] field takes 19 characters.
    std::string v = zrdb::textOf(c, N - 1);
    zrColSet(field, v.c_str());
}

// One column of a view: its name and the field it fills.
template <class Rec>
struct ViewField {
    // Serves both as the column asked for and as the key that matches a returned column to its
    // field.
    const char* name;
    void (*set)(Rec&, const QDL_Column*);
};

// Takes the column name from the member's own name, so renaming a record field also changes the
// column that is read. The lambda captures nothing and so converts to the plain function pointer
// in ViewField.
#define VIEW_FIELD(Rec, f) \
    ViewField<Rec> { #f, [](Rec& r, const QDL_Column* c) { fill(r.f, c); } }

const ViewField<VarInfoViewRec> kVarFields[] = {
    VIEW_FIELD(VarInfoViewRec, varID),    VIEW_FIELD(VarInfoViewRec, varName),
    VIEW_FIELD(VarInfoViewRec, varType),  VIEW_FIELD(VarInfoViewRec, varUnits),
    VIEW_FIELD(VarInfoViewRec, instance), VIEW_FIELD(VarInfoViewRec, hostName),
};
const ViewField<ExpInfoViewRec> kExpFields[] = {
    VIEW_FIELD(ExpInfoViewRec, expLabel), VIEW_FIELD(ExpInfoViewRec, expression),
    VIEW_FIELD(ExpInfoViewRec, expName),  VIEW_FIELD(ExpInfoViewRec, expDesc),
    VIEW_FIELD(ExpInfoViewRec, expUnits), VIEW_FIELD(ExpInfoViewRec, instance),
    VIEW_FIELD(ExpInfoViewRec, hostName),
};

// Matches by name, so the order of the columns doesn't matter. collectTime has no branch: its text
// is made from stopTicks once the row is complete. A NULL number reads as 0 and can't be told from
// a stored 0. The caller has already checked that c and its name are not null.
void fillColData(ColDataRec& r, const QDL_Column* c) {
    const char* n = c->name;
    if (!std::strcmp(n, "varID")) fill(r.varID, c);
    else if (!std::strcmp(n, "expName")) fill(r.expName, c);
    else if (!std::strcmp(n, "startTicks")) r.startTicks = c->null ? 0 : c->value.integer;
    else if (!std::strcmp(n, "stopTicks")) r.stopTicks = c->null ? 0 : c->value.integer;
    else if (!std::strcmp(n, "hostName")) fill(r.hostName, c);
    else if (!std::strcmp(n, "ipAddr")) fill(r.ipAddr, c);
    else if (!std::strcmp(n, "instance")) fill(r.instance, c);
    else if (!std::strcmp(n, "stringValue")) fill(r.stringValue, c);
    else if (!std::strcmp(n, "floatValue")) r.floatValue = c->null ? 0.0 : double(c->value.real);
}

// Retrieves the table or view with the condition into the row buffer, each
// row through setRow; at the operation's level, which it ends. 0 or 1.
template <class Rec, class SetColumn, class Finish>
int retrieveInto(zrDbHandle* h, const char* table, const std::vector<zrdb::Request::Wanted>& wanted,
                 const zrdb::Condition& cond, SetColumn setColumn, Finish finishRow) {
    // Owns the retrieved rows until this function returns; the loop below moves their values into
    // records of the handle's buffer.
    zrdb::Request req(table, wanted);
    int count = 0;
    if (!zrdb::retrieve(h, req, cond, &count)) {
        zrdb::abandonLevel(h);
        return 1;
    }
    ZR_TRACE(h, cond.empty() ? std::string("QDL_retrieve_rows( )") : format("QDL_retrieve_rows( %s )", cond.shown().c_str()),
             ZR_TRACE_SELECT);
    bool appended = true;
    // Stops at the first row that can't be appended; the result is then 1 even if the level
    // finishes well.
    for (uint32_t r = 0; count > 0 && r < seq_len(req.rows()) && appended; ++r) {
        // With nothrow a shortage of memory becomes error 9 and a return of 1, not an exception.
        // The rows buffered so far are dropped, so no part of a selection can be fetched.
        auto* row = new (std::nothrow) Buffered<Rec>();
        if (!row) {
            ZR_LOG_ERROR(h, 9);
            ZR_TRACE(h, h->state->traceText, ZR_TRACE_ERROR);
            zrCancelSelect(h);
            zrdb::abandonLevel(h);
            return 1;
        }
        // The number of columns comes with the first one and is asked for again on each row.
        uint32_t n = 0;
        zrdb::columnAt(req.rows(), r, 0, &n);
        for (uint32_t k = 0; k < n; ++k) {
            const QDL_Column* c = zrdb::columnAt(req.rows(), r, k, nullptr);
            if (zrdb::tracing(h, ZR_TRACE_SELECT))
                ZR_TRACE(h, format("retrieving row %u, column %u", r + 1, k + 1), ZR_TRACE_SELECT);
            if (c && c->name) setColumn(row->rec, c);
        }
        // Runs after the last column, because the colData finisher needs stopTicks, whichever
        // position it came in.
        finishRow(row->rec);
        if (updateLinkList(h, row)) {
            zrCancelSelect(h);
            appended = false;
        }
    }
    // Rows whose level didn't end well are dropped too: a selection that returns 1 here leaves
    // none to fetch.
    if (zrdb::finishLevel(h)) {
        zrCancelSelect(h);
        return 1;
    }
    return appended ? 0 : 1;
}

template <class Rec, size_t N>
int selectView(zrDbHandle* h, const char* name, const char* view, const ViewField<Rec> (&fields)[N]) {
    // Comes before the level is begun, so a refusal has nothing to abandon.
    if (zrdb::startSelection(h)) return 1;
    std::vector<zrdb::Request::Wanted> wanted;
    // Asks for each view column as text; the views' records hold only character fields.
    for (const auto& f : fields) wanted.push_back({f.name, QDL_KIND_TEXT});
    zrdb::Condition none;
    return zrdb::atLevel(h, name, [&] {
        return retrieveInto<Rec>(
            h, view, wanted, none,
            [&](Rec& rec, const QDL_Column* c) {
                for (const auto& f : fields)
                    if (!std::strcmp(f.name, c->name)) {
                        f.set(rec, c);
                        break;
                    }
            },
            [](Rec&) {});
    });
}

// The condition of a colData selection or deletion; 1 after a refused time
// (its log line written). ordering: the ORDER marker of a selection.
int colDataCondition(zrDbHandle* h, ColDataSel& sel, bool selection, zrdb::Condition& cond, bool* order) {
    *order = false;
    // One bound is enough to ask for a window; timeWindow supplies both ends. It works on the copy
    // in from, so sel.fromTime stays as the caller gave it.
    if (sel.fromTime[0] || sel.toTime[0]) {
        std::string from = sel.fromTime;
        time_t start = 0, end = 0;
        if (zrdb::timeWindow(h, from, sel.toTime, &start, &end)) return 1;
        // The window is tested against stopTicks, the same value a fetched row's time is made
        // from.
        cond.integerRange("stopTicks", long(start), long(end));
    }
    // The marker is cleared before the host test below, or the selection would look for a host
    // named ORDER. With hostName "ORDER" and a varID, the condition is the varID alone, ordered by
    // host. In a deletion ORDER is a host name like any other.
    if (selection && !std::strcmp(sel.hostName, "ORDER")) {
        sel.hostName[0] = '\0';
        *order = true;
    }
    if (sel.hostName[0]) cond.text("hostName", sel.hostName);
    if (sel.instance[0]) cond.text("instance", sel.instance);
    if (sel.varID[0]) cond.text("varID", sel.varID);
    if (sel.expName[0]) cond.text("expName", sel.expName);
    // The values' times order the rows of one host alike on every engine.
    if (*order) cond.orderBy("hostName, stopTicks");
    return 0;
}

bool bothNames(zrDbHandle* h, const ColDataSel& sel) {
    // A selection may name a variable or an expression, or neither, but not both; both give error
    // 73.
    if (!sel.varID[0] || !sel.expName[0]) return false;
    ZR_LOG_ERROR(h, 73);
    ZR_TRACE(h, h->state->traceText, ZR_TRACE_ERROR);
    return true;
}

template <class Rec>
int fetchRow(zrDbHandle* h, const char* name, Rec* out) {
    SQL_FRAME(name);
    // The cast below isn't checked at run time: the buffer must hold rows of the same Rec, so each
    // fetch has to follow the selection of its own kind.
    zrDbState* st = h->state;
    // The cursor stays put at the end, so further calls keep giving 100.
    if (st->cursor >= st->rows.size()) return 100;
    *out = static_cast<Buffered<Rec>*>(st->rows[st->cursor++])->rec;
    return 0;
}

// A read of the table that matches no row: a missing table fails it.
int checkTable(zrDbHandle* h, const char* name, const char* table, const char* column) {
    SQL_FRAME(name);
    return zrdb::atLevel(h, name, [&] {
        zrdb::Request req(table, {{column, QDL_KIND_TEXT}});
        int count = 0;
        // "1=0" is true for no row, yet the database must still resolve the table and the column,
        // so either one missing fails the read.
        if (!zrdb::protectedCall(h, __LINE__, [&] {
                QDL_retrieve_rows(h->qdlInstance, h->qdlConnection, req.rows(), "1=0", &count);
            })) {
            zrdb::abandonLevel(h);
            return 1;
        }
        // The read went straight to QDL_retrieve_rows and not through zrdb::retrieve, so the
        // request is marked by hand.
        req.markRetrieved();
        return zrdb::finishLevel(h);
    });
}

}  // namespace

// The record is ignored: the condition is empty and the whole view is read.
int zrPreSelVarInfoSQL(zrDbHandle* h, VarInfoViewRec) {
    SQL_FRAME("zrPreSelVarInfoSQL");
    return selectView(h, "zrPreSelVarInfoSQL", "varInfo_view", kVarFields);
}

int zrPreSelExpInfoSQL(zrDbHandle* h, ExpInfoViewRec) {
    SQL_FRAME("zrPreSelExpInfoSQL");
    return selectView(h, "zrPreSelExpInfoSQL", "expInfo_view", kExpFields);
}

int zrPreSelColDataSQL(zrDbHandle* h, ColDataSel sel) {
    SQL_FRAME("zrPreSelColDataSQL");
    // Tested before the criteria, so with unread rows the caller gets error 10 even if the
    // selection is also wrong in itself.
    if (h->state->cursor < h->state->rows.size()) {
        ZR_LOG_ERROR(h, 10);
        ZR_TRACE(h, h->state->traceText, ZR_TRACE_ERROR);
        return 1;
    }
    if (bothNames(h, sel)) return 1;
    zrdb::Condition cond;
    bool order = false;
    // The criteria are settled before startSelection, so a refused time ends the call before a new
    // selection is begun.
    if (colDataCondition(h, sel, true, cond, &order)) return 1;
    if (zrdb::startSelection(h)) return 1;
    return zrdb::atLevel(h, "zrPreSelColDataSQL", [&] {
        return retrieveInto<ColDataRec>(
            h, "colData",
            {{"varID", QDL_KIND_TEXT},
             {"expName", QDL_KIND_TEXT},
             {"collectTime", QDL_KIND_DATETIME},
             {"startTicks", QDL_KIND_INTEGER},
             {"stopTicks", QDL_KIND_INTEGER},
             {"hostName", QDL_KIND_TEXT},
             {"ipAddr", QDL_KIND_TEXT},
             {"instance", QDL_KIND_TEXT},
             {"stringValue", QDL_KIND_TEXT},
             {"floatValue", QDL_KIND_FLOAT}},
            cond, fillColData,
            [](ColDataRec& rec) {
                // The time of a value is its stopTicks, whatever collectTime holds.
                time_t when = rec.stopTicks;
                struct tm t {};
                // Gives the time in the process's time zone; in UTC, 983682367 reads "Sun Mar 04
                // 05:06:07 2001", 24 characters in a field of 27.
                localtime_r(&when, &t);
                // strftime returns 0 when the text doesn't fit and leaves the field undefined, so
                // it is emptied then.
                if (!strftime(rec.collectTime, sizeof rec.collectTime, "%a %b %d %H:%M:%S %Y", &t))
                    rec.collectTime[0] = '\0';
            });
    });
}

int zrFetchVarInfoSQL(zrDbHandle* h, VarInfoViewRec* rec, FetchOptions*) {
    return fetchRow(h, "zrFetchVarInfoSQL", rec);
}

int zrFetchExpInfoSQL(zrDbHandle* h, ExpInfoViewRec* rec, FetchOptions*) {
    return fetchRow(h, "zrFetchExpInfoSQL", rec);
}

int zrFetchColDataSQL(zrDbHandle* h, ColDataRec* rec, FetchOptions*) {
    return fetchRow(h, "zrFetchColDataSQL", rec);
}

int zrDeleteColDataSQL(zrDbHandle* h, ColDataSel sel) {
    SQL_FRAME("zrDeleteColDataSQL");
    if (bothNames(h, sel)) return 1;
    zrdb::Condition cond;
    bool order = false;
    if (colDataCondition(h, sel, false, cond, &order)) return 1;
    // An empty condition would cover the whole table. A selection with only ipAddr filled counts
    // as empty, since colDataCondition doesn't look at that field.
    if (cond.empty()) {
        ZR_LOG_ERROR(h, 74);
        ZR_TRACE(h, h->state->traceText, ZR_TRACE_ERROR);
        return 1;
    }
    return zrdb::atLevel(h, "zrDeleteColDataSQL", [&] {
        uint32_t deleted = 0;
        if (!zrdb::protectedCall(h, __LINE__, [&] {
                QDL_delete_rows_bound(h->qdlInstance, h->qdlConnection, "colData", cond.sql(), cond.values(),
                                      &deleted);
            })) {
            zrdb::abandonLevel(h);
            return 1;
        }
        // Set before the level ends: if finishLevel then fails, the call returns 1 with the count
        // still in the handle.
        h->rowCount = int32_t(deleted);
        ZR_TRACE(h, format("QDL_delete_rows( %s )", cond.shown().c_str()), ZR_TRACE_DELETE);
        return zrdb::finishLevel(h);
    });
}

// Each check names one column of its table, which must exist as well for the result to be 0.
int zrCheckVarInfoTblSQL(zrDbHandle* h) { return checkTable(h, "zrCheckVarInfoTblSQL", "varInfo", "varID"); }
int zrCheckExpInfoTblSQL(zrDbHandle* h) { return checkTable(h, "zrCheckExpInfoTblSQL", "expInfo", "expName"); }
int zrCheckColDataTblSQL(zrDbHandle* h) { return checkTable(h, "zrCheckColDataTblSQL", "colData", "hostName"); }
