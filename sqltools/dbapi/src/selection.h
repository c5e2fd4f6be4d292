// The selections of the IP topology: a row type's columns, the retrieval of
// a table or view into the row buffer, and the fetch.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "internal.h"

namespace zrdb {

// A column of a row type: its kind and the field it fills.
template <class Row>
struct Field {
    const char* name;
    int32_t kind;
    std::string Row::*text;  // or null
    int32_t Row::*integer;   // or null
    size_t limit;
};

template <class Row>
Field<Row> textField(const char* name, std::string Row::*member, size_t limit) {
    return {name, QDL_KIND_TEXT, member, nullptr, limit};
}
template <class Row>
Field<Row> dateField(const char* name, std::string Row::*member) {
    return {name, QDL_KIND_DATETIME, member, nullptr, ZR_DATETIME_MAX};
}
template <class Row>
Field<Row> intField(const char* name, int32_t Row::*member) {
    return {name, QDL_KIND_INTEGER, nullptr, member, 0};
}

// Retrieves `table` (prefix: the views' "s." or "n.") with the condition
// into the row buffer at the operation's level, which it ends: 0, or 1.
// The caller ran startSelection.
template <class Row>
int retrieveRows(zrDbHandle* h, const char* table, const std::vector<Field<Row>>& fields, const char* prefix,
                 const Condition& cond) {
    std::vector<std::string> names;
    for (const auto& f : fields) names.push_back(std::string(prefix) + f.name);
    {
        std::vector<Request::Wanted> wanted;
        for (size_t i = 0; i < fields.size(); ++i) wanted.push_back({names[i].c_str(), fields[i].kind});
        Request req(table, wanted);
        int count = 0;
        if (!retrieve(h, req, cond, &count)) {
            abandonLevel(h);
            return 1;
        }
        ZR_TRACE(h, format("QDL_retrieve_rows( %s )", cond.shown().c_str()), ZR_TRACE_SELECT);
        bool appended = true;
        size_t skip = std::strlen(prefix);
        for (uint32_t r = 0; count > 0 && r < seq_len(req.rows()) && appended; ++r) {
            Row* row = new (std::nothrow) Row();
            if (!row) {
                ZR_LOG_ERROR(h, 9);
                ZR_TRACE(h, h->state->traceText, ZR_TRACE_ERROR);
                zrCancelSelect(h);
                finishLevel(h);
                return 1;
            }
            uint32_t n = 0;
            columnAt(req.rows(), r, 0, &n);
            for (uint32_t k = 0; k < n; ++k) {
                const QDL_Column* c = columnAt(req.rows(), r, k, nullptr);
                if (tracing(h, ZR_TRACE_SELECT))
                    ZR_TRACE(h, format("retrieving row %u, column %u", r + 1, k + 1), ZR_TRACE_SELECT);
                if (!c || !c->name || std::strncmp(c->name, prefix, skip) != 0) continue;
                for (const auto& f : fields) {
                    if (std::strcmp(f.name, c->name + skip) != 0) continue;
                    if (f.text)
                        row->*f.text = textOf(c, f.limit);
                    else if (f.integer)
                        row->*f.integer = c->null ? 0 : c->value.integer;
                    break;
                }
            }
            if (updateLinkList(h, row)) {
                zrCancelSelect(h);
                appended = false;
            }
        }
        if (finishLevel(h)) {
            zrCancelSelect(h);
            return 1;
        }
        return appended ? 0 : 1;
    }
}

// The same at a level of its own.
template <class Row>
int retrieveInto(zrDbHandle* h, const char* name, const char* table, const std::vector<Field<Row>>& fields,
                 const char* prefix, const Condition& cond) {
    return atLevel(h, name, [&] { return retrieveRows(h, table, fields, prefix, cond); });
}

// The SQL-level fetch: 0 with a row, 100 at the end, 1 when not connected.
template <class Row>
int fetchFrom(zrDbHandle* h, const char* name, Row* out) {
    Traced traced(h, __LINE__, ZR_FILE, name);
    if (notOpen(h)) return 1;
    zrDbState* st = h->state;
    if (st->cursor >= st->rows.size()) return 100;
    *out = *static_cast<Row*>(st->rows[st->cursor++]);
    return 0;
}

// The parent's object id of a selection by parent: its objid, else the
// lookup of its name; error 70 when it has neither. 1 on failure.
int parentId(zrDbHandle* h, const std::string& objid, const std::string& name,
             int (*lookup)(zrDbHandle*, const char*, std::string*), std::string* out);

// An integer criterion in range, else its error (1).
int inRange(zrDbHandle* h, int32_t value, int32_t low, int32_t high, int error);

// The window of a criteria record: 1 when a time text is refused.
int windowCriterion(zrDbHandle* h, std::string& from, const std::string& to, Condition& cond, const char* joiner);

}  // namespace zrdb
