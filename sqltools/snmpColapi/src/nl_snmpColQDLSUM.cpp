// The summaries' groups, counted by the database, handed to the caller one
// by one as they come, or kept in the handle's row buffer for the fetches.
#include <array>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "internal.h"
#include "snmpcolapi.h"

using zrdb::format;

namespace {

#define SQL_FRAME(name)                              \
    zrdb::Traced traced(h, __LINE__, ZR_FILE, name); \
    h->sqlCode = 0;                                  \
    if (zrdb::notOpen(h)) return 1

// A buffered group, kept compact (a summary may hold a million of them):
// its texts in the order of the view's fields and its count.
struct Group : zrRowRecord {
    int32_t count = 0;
    std::array<std::string, 6> texts;
};

// One text column of a group and where it goes.
template <class Sum>
struct SumField {
    const char* name;
    char* (*field)(Sum&);
    size_t width;
};

// The groups' statements. Grouping by a variable's (expression's) own
// name, host and instance follows colData's index, so the database sorts
// once, for the order printed (the reverse of each group's first value,
// as the views give it); the descriptions are joined per group, their
// names being the tables' keys.
const char kVarSums[] =
    "SELECT v.varID, v.varName, v.varType, v.varUnits, g.instance, g.hostName, g.valueCount "
    "FROM (SELECT varID, hostName, instance, count(*) AS valueCount, min(stopTicks) AS firstTicks FROM colData "
    "WHERE varID IS NOT NULL GROUP BY varID, hostName, instance) g JOIN varInfo v ON v.varID = g.varID "
    "ORDER BY g.firstTicks DESC, g.hostName DESC, g.instance DESC, g.varID DESC";
const char kExpSums[] =
    "SELECT e.expName, e.expression, e.expDesc, e.expUnits, g.instance, g.hostName, g.valueCount "
    "FROM (SELECT expName, hostName, instance, count(*) AS valueCount, min(stopTicks) AS firstTicks FROM colData "
    "WHERE expName IS NOT NULL GROUP BY expName, hostName, instance) g JOIN expInfo e ON e.expName = g.expName "
    "ORDER BY g.firstTicks DESC, g.hostName DESC, g.instance DESC, g.expName DESC";
// Every host's groups (the view's), or only those of a variable (an
// expression): a name greater than '' is one that is not empty. A
// variable's (expression's) group is its name, host and instance, grouped
// in the order of the name's index, which holds every column the count
// needs, so the rows of the other kind are passed over and no row itself
// is read; the database sorts only the groups, for the order printed.
#define HOST_ORDER "ORDER BY hostName DESC, firstTicks DESC, instance DESC, varID DESC, expName DESC"
const char kHostSums[] =
    "SELECT hostName, instance, varID, expName, count(*) AS valueCount, min(stopTicks) AS firstTicks FROM colData "
    "GROUP BY hostName, instance, varID, expName " HOST_ORDER;
const char kHostVarSums[] =
    "SELECT hostName, instance, varID, NULL AS expName, count(*) AS valueCount, min(stopTicks) AS firstTicks "
    "FROM colData WHERE varID > '' GROUP BY varID, hostName, instance " HOST_ORDER;
const char kHostExpSums[] =
    "SELECT hostName, instance, NULL AS varID, expName, count(*) AS valueCount, min(stopTicks) AS firstTicks "
    "FROM colData WHERE expName > '' GROUP BY expName, hostName, instance " HOST_ORDER;
#undef HOST_ORDER

// Copies text into a field of `width` bytes: cut at its end, or at a NUL.
void putText(char* field, size_t width, const char* text) {
    size_t n = text ? strnlen(text, width - 1) : 0;
    if (n) std::memcpy(field, text, n);
    field[n] = '\0';
}

// Streams the statement's groups into `each`, one record filled in place
// per row: its texts in the order of `fields`, then the count. rowCount:
// the values counted. A non-zero return from `each` ends the rows.
template <class Sum>
int eachSum(zrDbHandle* h, const char* name, const char* sql, const std::vector<SumField<Sum>>& fields,
            const std::function<int(const Sum&)>& each) {
    if (zrdb::startSelection(h)) return 1;
    return zrdb::atLevel(h, name, [&] {
        std::vector<QDL_Column> wanted;
        for (const auto& f : fields) wanted.push_back(QDL_Column{f.name, QDL_KIND_TEXT, {0}, 0, 0});
        wanted.push_back(QDL_Column{"valueCount", QDL_KIND_INTEGER, {0}, 0, 0});
        struct Pass {
            const std::vector<SumField<Sum>>& fields;
            const std::function<int(const Sum&)>& each;
            Sum rec{};
            int64_t values = 0;
        } pass{fields, each};
        QDL_RowEach row = [](void* context, const QDL_Column* c, uint32_t n) -> int {
            auto* p = static_cast<Pass*>(context);
            const size_t texts = p->fields.size();
            for (size_t i = 0; i < texts && i < n; ++i)
                putText(p->fields[i].field(p->rec), p->fields[i].width, c[i].null ? nullptr : c[i].value.text);
            p->rec.count = n > texts && !c[texts].null ? c[texts].value.integer : 0;
            p->values += p->rec.count;
            return p->each(p->rec);
        };
        bool ok = zrdb::protectedCall(h, __LINE__, [&] {
            QDL_select_each(h->qdlInstance, h->qdlConnection, sql, wanted.data(), uint32_t(wanted.size()), row,
                            &pass, nullptr);
        });
        if (!ok) {
            zrdb::abandonLevel(h);
            return 1;
        }
        ZR_TRACE(h, format("QDL_select_each( %s )", sql), ZR_TRACE_SELECT);
        h->rowCount = int(pass.values);
        return zrdb::finishLevel(h) ? 1 : 0;
    });
}

// The statement's groups into the handle's row buffer, for the fetches.
template <class Sum>
int retrieveSums(zrDbHandle* h, const char* name, const char* sql, const std::vector<SumField<Sum>>& fields) {
    bool appended = true, failed = false;
    int rc = eachSum<Sum>(h, name, sql, fields, [&](const Sum& s) {
        auto* row = new (std::nothrow) Group();
        if (!row) {
            failed = true;
            return 1;
        }
        row->count = s.count;
        Sum copy = s;
        for (size_t i = 0; i < fields.size(); ++i) row->texts[i] = fields[i].field(copy);
        if (updateLinkList(h, row)) {
            appended = false;
            return 1;
        }
        return 0;
    });
    if (failed) {
        ZR_LOG_ERROR(h, 9);
        ZR_TRACE(h, h->state->traceText, ZR_TRACE_ERROR);
    }
    if (rc || failed || !appended) {
        zrCancelSelect(h);
        h->rowCount = 0;
        return 1;
    }
    return 0;
}

#define FIELD(Sum, f) \
    SumField<Sum> { #f, [](Sum& s) { return s.row.f; }, sizeof(Sum::row.f) }

template <class Sum>
int fetchSum(zrDbHandle* h, const char* name, const std::vector<SumField<Sum>>& fields, Sum* out) {
    SQL_FRAME(name);
    zrDbState* st = h->state;
    if (st->cursor >= st->rows.size()) return 100;
    const Group* g = static_cast<const Group*>(st->rows[st->cursor++]);
    *out = Sum{};
    out->count = g->count;
    for (size_t i = 0; i < fields.size(); ++i) {
        // Each text was cut to its field when it was retrieved.
        std::memcpy(fields[i].field(*out), g->texts[i].c_str(), g->texts[i].size() + 1);
    }
    return 0;
}

const std::vector<SumField<VarInfoSumRec>>& varFields() {
    static const std::vector<SumField<VarInfoSumRec>> f = {
        FIELD(VarInfoSumRec, varID),    FIELD(VarInfoSumRec, varName),  FIELD(VarInfoSumRec, varType),
        FIELD(VarInfoSumRec, varUnits), FIELD(VarInfoSumRec, instance), FIELD(VarInfoSumRec, hostName)};
    return f;
}
const std::vector<SumField<ExpInfoSumRec>>& expFields() {
    static const std::vector<SumField<ExpInfoSumRec>> f = {
        FIELD(ExpInfoSumRec, expName),  FIELD(ExpInfoSumRec, expression), FIELD(ExpInfoSumRec, expDesc),
        FIELD(ExpInfoSumRec, expUnits), FIELD(ExpInfoSumRec, instance),   FIELD(ExpInfoSumRec, hostName)};
    return f;
}
const std::vector<SumField<ColDataSumRec>>& hostFields() {
    static const std::vector<SumField<ColDataSumRec>> f = {FIELD(ColDataSumRec, hostName),
                                                           FIELD(ColDataSumRec, instance), FIELD(ColDataSumRec, varID),
                                                           FIELD(ColDataSumRec, expName)};
    return f;
}

}  // namespace

int zrSumVarInfoSQL(zrDbHandle* h) {
    SQL_FRAME("zrSumVarInfoSQL");
    return retrieveSums<VarInfoSumRec>(h, "zrSumVarInfoSQL", kVarSums, varFields());
}

int zrSumExpInfoSQL(zrDbHandle* h) {
    SQL_FRAME("zrSumExpInfoSQL");
    return retrieveSums<ExpInfoSumRec>(h, "zrSumExpInfoSQL", kExpSums, expFields());
}

int zrSumColDataSQL(zrDbHandle* h) {
    SQL_FRAME("zrSumColDataSQL");
    return retrieveSums<ColDataSumRec>(h, "zrSumColDataSQL", kHostSums, hostFields());
}

int zrEachVarInfoSumSQL(zrDbHandle* h, int (*each)(void*, const VarInfoSumRec*), void* context) {
    SQL_FRAME("zrEachVarInfoSumSQL");
    return eachSum<VarInfoSumRec>(h, "zrEachVarInfoSumSQL", kVarSums, varFields(),
                                  [&](const VarInfoSumRec& s) { return each(context, &s); });
}

int zrEachExpInfoSumSQL(zrDbHandle* h, int (*each)(void*, const ExpInfoSumRec*), void* context) {
    SQL_FRAME("zrEachExpInfoSumSQL");
    return eachSum<ExpInfoSumRec>(h, "zrEachExpInfoSumSQL", kExpSums, expFields(),
                                  [&](const ExpInfoSumRec& s) { return each(context, &s); });
}

int zrEachColDataSumSQL(zrDbHandle* h, int which, int (*each)(void*, const ColDataSumRec*), void* context) {
    SQL_FRAME("zrEachColDataSumSQL");
    const char* sql = which == ZR_SUM_VARIABLES ? kHostVarSums : which == ZR_SUM_EXPRESSIONS ? kHostExpSums : kHostSums;
    return eachSum<ColDataSumRec>(h, "zrEachColDataSumSQL", sql, hostFields(),
                                  [&](const ColDataSumRec& s) { return each(context, &s); });
}

int zrAnyColDataSQL(zrDbHandle* h, int* any) {
    SQL_FRAME("zrAnyColDataSQL");
    *any = 0;
    return zrdb::atLevel(h, "zrAnyColDataSQL", [&] {
        QDL_Column one{"one", QDL_KIND_INTEGER, {0}, 0, 0};
        QDL_RowEach row = [](void* context, const QDL_Column*, uint32_t) -> int {
            *static_cast<int*>(context) = 1;
            return 1;
        };
        bool ok = zrdb::protectedCall(h, __LINE__, [&] {
            QDL_select_each(h->qdlInstance, h->qdlConnection, "SELECT 1 FROM colData LIMIT 1", &one, 1, row, any,
                            nullptr);
        });
        if (!ok) {
            zrdb::abandonLevel(h);
            return 1;
        }
        return zrdb::finishLevel(h) ? 1 : 0;
    });
}

int zrFetchVarInfoSumSQL(zrDbHandle* h, VarInfoSumRec* rec) {
    return fetchSum(h, "zrFetchVarInfoSumSQL", varFields(), rec);
}
int zrFetchExpInfoSumSQL(zrDbHandle* h, ExpInfoSumRec* rec) {
    return fetchSum(h, "zrFetchExpInfoSumSQL", expFields(), rec);
}
int zrFetchColDataSumSQL(zrDbHandle* h, ColDataSumRec* rec) {
    return fetchSum(h, "zrFetchColDataSumSQL", hostFields(), rec);
}
