// The summaries' groups, counted by the database through the summary views,
// into the handle's row buffer.
#include <array>
#include <cstring>
#include <string>
#include <new>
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

// Retrieves the summary view in the order given into the buffer; the
// column valueCount goes into the count and adds to rowCount.
template <class Sum>
int retrieveSums(zrDbHandle* h, const char* name, const char* view, const std::vector<SumField<Sum>>& fields,
                 const char* order) {
    if (zrdb::startSelection(h)) return 1;
    zrdb::Condition cond;
    cond.orderBy(order);
    return zrdb::atLevel(h, name, [&] {
        std::vector<zrdb::Request::Wanted> wanted;
        for (const auto& f : fields) wanted.push_back({f.name, QDL_KIND_TEXT});
        wanted.push_back({"valueCount", QDL_KIND_INTEGER});
        zrdb::Request req(view, wanted);
        int count = 0;
        if (!zrdb::retrieve(h, req, cond, &count)) {
            zrdb::abandonLevel(h);
            return 1;
        }
        ZR_TRACE(h, format("QDL_retrieve_rows( %s )", cond.shown().c_str()), ZR_TRACE_SELECT);
        int32_t values = 0;
        bool appended = true;
        for (uint32_t r = 0; count > 0 && r < seq_len(req.rows()) && appended; ++r) {
            auto* row = new (std::nothrow) Group();
            if (!row) {
                ZR_LOG_ERROR(h, 9);
                ZR_TRACE(h, h->state->traceText, ZR_TRACE_ERROR);
                zrCancelSelect(h);
                zrdb::abandonLevel(h);
                return 1;
            }
            uint32_t n = 0;
            zrdb::columnAt(req.rows(), r, 0, &n);
            for (uint32_t k = 0; k < n; ++k) {
                const QDL_Column* c = zrdb::columnAt(req.rows(), r, k, nullptr);
                if (!c || !c->name) continue;
                if (!std::strcmp(c->name, "valueCount")) {
                    row->count = c->null ? 0 : c->value.integer;
                    continue;
                }
                for (size_t i = 0; i < fields.size(); ++i)
                    if (!std::strcmp(fields[i].name, c->name)) {
                        row->texts[i] = zrdb::textOf(c, fields[i].width - 1);
                        break;
                    }
            }
            values += row->count;
            if (updateLinkList(h, row)) {
                zrCancelSelect(h);
                appended = false;
            }
        }
        // The values counted, as a selection of the rows themselves tells.
        h->rowCount = appended ? values : 0;
        if (zrdb::finishLevel(h)) {
            zrCancelSelect(h);
            return 1;
        }
        return appended ? 0 : 1;
    });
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
    return retrieveSums<VarInfoSumRec>(
        h, "zrSumVarInfoSQL", "varInfo_sum", varFields(),
        "firstTicks DESC, hostName DESC, instance DESC, varID DESC");
}

int zrSumExpInfoSQL(zrDbHandle* h) {
    SQL_FRAME("zrSumExpInfoSQL");
    return retrieveSums<ExpInfoSumRec>(
        h, "zrSumExpInfoSQL", "expInfo_sum", expFields(),
        "firstTicks DESC, hostName DESC, instance DESC, expName DESC");
}

int zrSumColDataSQL(zrDbHandle* h) {
    SQL_FRAME("zrSumColDataSQL");
    return retrieveSums<ColDataSumRec>(h, "zrSumColDataSQL", "colData_hostsum", hostFields(),
                                       "hostName DESC, firstTicks DESC, instance DESC, varID DESC, expName DESC");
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
