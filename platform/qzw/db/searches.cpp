// Searches: objects by field values (indexed), and the pattern matches of
// string fields that locate asks for a batch of objects.
#include <regex.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "internal.h"
#include "safe_regex.h"

namespace qzwdb {
namespace {

struct Condition {
    FieldDef f;
    bool wholeList = false;          // a list value: the stored list must equal it
    std::vector<Element> elems;
};

bool makeCondition(Conn& c, const QZwFieldBinding& b, Condition& cond) {
    if (!b.field_val) return fail(QZW_ERR_BAD_ARGUMENT), false;
    if (!loadField(c, b.field_id, cond.f)) return false;
    const QZwFieldValue& v = *b.field_val;
    if (v.is_list && !cond.f.isList()) return fail(QZW_ERR_WRONG_TYPE), false;
    cond.wholeList = v.is_list != 0;
    // A single value is checked like a value of a single-valued field of the
    // same type, also when it is searched for among a list's elements.
    FieldDef shape = cond.f;
    if (!cond.wholeList) shape.flags &= ~static_cast<unsigned>(QZW_LIST_FIELD);
    shape.flags &= ~static_cast<unsigned>(QZW_NAME_FIELD);
    return valueToElements(c, shape, &v, cond.elems);
}

bool sameElements(const FieldDef& f, const std::vector<Element>& a, const std::vector<Element>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (f.type == qzwStringField) {
            if (a[i].hasText != b[i].hasText || a[i].text != b[i].text) return false;
        } else if (a[i].num != b[i].num) {
            return false;
        }
    }
    return true;
}

QZwObjectIdList* listByConditions(QZwDatabaseVersion v, const QZwFieldBinding* bindings, int count) {
    Conn* c = connFor(v);
    if (!c) return nullptr;
    std::vector<Condition> conds(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        if (!makeCondition(*c, bindings[i], conds[i])) return nullptr;

    enum BindKind { kNumber, kText, kNull };
    struct Term {
        const Condition* cond;
        BindKind kind;
        int64_t hits;   // up to kProbe: how selective the term is
    };
    std::vector<Term> terms;
    for (const Condition& cond : conds) {
        if (cond.wholeList && cond.elems.empty()) return makeIdList({});   // nothing equals an empty list
        const Element& first = cond.elems.front();
        BindKind kind = cond.f.type != qzwStringField ? kNumber : first.hasText ? kText : kNull;
        terms.push_back({&cond, kind, 0});
    }
    // Each term is a nested look-up; beyond this a request is not a search.
    if (terms.size() > 200) return failWith<QZwObjectIdList*>(QZW_ERR_TOO_LONG, nullptr);
    auto match = [](const Term& t, const std::string& alias, int n) {
        std::string field = "?" + std::to_string(n), value = "?" + std::to_string(n + 1);
        std::string sql = alias + ".field_id = " + field;
        if (t.cond->wholeList) sql += " AND " + alias + ".seq = 0";
        if (t.kind == kNumber) sql += " AND " + alias + ".ival = " + value;
        else if (t.kind == kText) sql += " AND " + alias + ".sval = " + value;
        else sql += " AND " + alias + ".sval IS NULL AND " + value + " IS NULL";
        return sql;
    };
    auto bindTerm = [](Stmt& q, const Term& t, int n) {
        q.bind(n, t.cond->f.id);
        const Element& e = t.cond->elems.front();
        if (t.kind == kText) q.bind(n + 1, e.text.c_str());
        else if (t.kind == kNumber) q.bind(n + 1, e.num);
        else q.bindNull(n + 1);
    };

    Txn t(*c, false);
    if (!t.ok()) return nullptr;
    // The most selective term drives the search through its index; the
    // others are checked per object by primary key. How selective a term is
    // comes from counting its first index entries, which costs little even
    // for a value that half the objects hold.
    const int64_t kProbe = 64;
    if (terms.size() > 1) {
        for (Term& term : terms) {
            Stmt probe(*c, "SELECT count(*) FROM (SELECT 1 FROM vals p WHERE " + match(term, "p", 1) + " LIMIT " +
                               std::to_string(kProbe) + ")");
            if (!probe.ok()) return nullptr;
            bindTerm(probe, term, 1);
            int rc = probe.step();
            if (rc != SQLITE_ROW) return sqlFail(*c, rc), nullptr;
            term.hits = probe.colInt(0);
        }
        std::stable_sort(terms.begin(), terms.end(), [](const Term& a, const Term& b) { return a.hits < b.hits; });
    }
    std::string sql;
    if (terms.empty()) {
        sql = "SELECT id FROM objects ORDER BY id";
    } else {
        sql = "SELECT DISTINCT d.object_id FROM vals d WHERE " + match(terms[0], "d", 1);
        for (size_t i = 1; i < terms.size(); ++i)
            sql += " AND EXISTS(SELECT 1 FROM vals x" + std::to_string(i) + " WHERE x" + std::to_string(i) +
                   ".object_id = d.object_id AND " + match(terms[i], "x" + std::to_string(i), static_cast<int>(2 * i + 1)) + ")";
        sql += " ORDER BY 1";
    }
    std::vector<QZwObjectId> ids;
    {
        Stmt q(*c, sql);
        if (!q.ok()) return nullptr;
        for (size_t i = 0; i < terms.size(); ++i) bindTerm(q, terms[i], static_cast<int>(2 * i + 1));
        int rc;
        while ((rc = q.step()) == SQLITE_ROW) ids.push_back(static_cast<QZwObjectId>(q.colInt(0)));
        if (rc != SQLITE_DONE) return sqlFail(*c, rc), nullptr;
    }
    // Whole-list conditions: the index found lists that start right; keep
    // those that are equal throughout.
    for (const Condition& cond : conds) {
        if (!cond.wholeList) continue;
        std::vector<QZwObjectId> kept;
        std::vector<Element> stored;
        for (QZwObjectId id : ids) {
            if (!readElements(*c, id, cond.f, stored)) return nullptr;
            if (sameElements(cond.f, stored, cond.elems)) kept.push_back(id);
        }
        ids.swap(kept);
    }
    t.commit();
    return makeIdList(ids);
}

}  // namespace
}  // namespace qzwdb

using namespace qzwdb;

extern "C" QZwObjectIdList* _QZwDbListObjectsByFieldValue(QZwDatabaseVersion v, const QZwFieldBinding* binding) {
    Call call;
    if (!binding) return failWith<QZwObjectIdList*>(QZW_ERR_BAD_ARGUMENT, nullptr);
    return listByConditions(v, binding, 1);
}

extern "C" QZwObjectIdList* QZwDbListObjectsByFieldValue(const QZwFieldBinding* binding) {
    return _QZwDbListObjectsByFieldValue(0, binding);
}

extern "C" QZwObjectIdList* _QZwDbListObjectsByFieldValues(QZwDatabaseVersion v, const QZwFieldBindList* bindings) {
    Call call;
    if (!bindings) return listByConditions(v, nullptr, 0);
    if (bindings->count < 0 || (bindings->count > 0 && !bindings->fields))
        return failWith<QZwObjectIdList*>(QZW_ERR_BAD_ARGUMENT, nullptr);
    return listByConditions(v, bindings->fields, bindings->count);
}

extern "C" QZwObjectIdList* QZwDbListObjectsByFieldValues(const QZwFieldBindList* bindings) {
    return _QZwDbListObjectsByFieldValues(0, bindings);
}

extern "C" QZwObjectIdList* _QZwDbGetStringFieldMatches(QZwDatabaseVersion v, const QZwObjectIdList* ids,
                                                        QZwFieldId fid, const char* pattern) {
    Call call;
    if (!ids || ids->count < 0 || (ids->count > 0 && !ids->object_ids))
        return failWith<QZwObjectIdList*>(QZW_ERR_BAD_ARGUMENT, nullptr);
    if (!checkText(pattern, QZW_MAX_STRING_VALUE, true)) return nullptr;
    Conn* c = connFor(v);
    FieldDef f;
    if (!c || !loadField(*c, fid, f)) return nullptr;
    if (f.type != qzwStringField) return failWith<QZwObjectIdList*>(QZW_ERR_WRONG_TYPE, nullptr);
    // The pattern is a client's: one that would exhaust the compiler is as
    // invalid as one that does not compile.
    regex_t re;
    if (qzRegcomp(&re, pattern, REG_EXTENDED | REG_NOSUB) != 0)
        return failWith<QZwObjectIdList*>(QZW_ERR_BAD_ARGUMENT, nullptr);
    std::vector<QZwObjectId> found;
    bool ok = true;
    {
        Txn t(*c, false);
        ok = t.ok();
        std::vector<Element> stored;
        for (int i = 0; ok && i < ids->count; ++i) {
            if (!readElements(*c, ids->object_ids[i], f, stored)) {
                // Unset values and objects deleted meanwhile simply do not match.
                if (_QZwError != QZW_ERR_NO_VALUE && _QZwError != QZW_ERR_NO_SUCH_OBJECT) {
                    ok = false;
                    break;
                }
                _QZwError = 0;
                continue;
            }
            for (const Element& e : stored)
                if (e.hasText && regexec(&re, e.text.c_str(), 0, nullptr, 0) == 0) {
                    found.push_back(ids->object_ids[i]);
                    break;
                }
        }
        if (ok) t.commit();
    }
    regfree(&re);
    if (!ok) {
        if (_QZwError == 0) _QZwError = QZW_ERR_STORAGE;
        return nullptr;
    }
    return makeIdList(found);
}
