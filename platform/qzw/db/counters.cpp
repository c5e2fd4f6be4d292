// Counters in integer fields, changed for many objects at once: how many maps
// show an object, or manage it. The change is made by the database itself, in
// one transaction, so processes counting at the same time lose nothing.
#include "internal.h"

#include <algorithm>

namespace qzwdb {
namespace {

Conn* counterField(QZwDatabaseVersion v, const QZwObjectIdList* ids, QZwFieldId fid) {
    if (!ids || ids->count < 0 || (ids->count > 0 && !ids->object_ids))
        return failWith<Conn*>(QZW_ERR_BAD_ARGUMENT, nullptr);
    Conn* c = writeConn(v);
    FieldDef f;
    if (!c || !loadField(*c, fid, f)) return nullptr;
    if (f.type != qzwIntField || f.isList()) return failWith<Conn*>(QZW_ERR_WRONG_TYPE, nullptr);
    return c;
}

// From this many objects on, a change is one statement over them all; fewer
// are changed one by one, which costs less than taking a list apart.
const int kAtOnceLeast = 16;

// Whether no object is named twice (a list naming one twice raises its
// counter twice, one by one).
bool distinct(const QZwObjectIdList* ids) {
    std::vector<QZwObjectId> sorted(ids->object_ids, ids->object_ids + ids->count);
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

// The ids as a JSON array, for json_each.
std::string idsAsJson(const QZwObjectIdList* ids) {
    std::string out = "[";
    for (int i = 0; i < ids->count; ++i) {
        if (i > 0) out += ',';
        out += std::to_string(static_cast<unsigned long long>(ids->object_ids[i]));
    }
    out += ']';
    return out;
}

}  // namespace
}  // namespace qzwdb

using namespace qzwdb;

extern "C" int _QZwDbIncFieldValue(QZwDatabaseVersion v, const QZwObjectIdList* ids, QZwFieldId fid) {
    Call call;
    Conn* c = counterField(v, ids, fid);
    if (!c) return -1;
    Txn t(*c);
    if (!t.ok()) return -1;
    if (ids->count >= kAtOnceLeast && distinct(ids)) {
        // Many objects, each named once: one statement raises the counters
        // that exist, and a second, only where some did not, makes the rest.
        const std::string list = idsAsJson(ids);
        Stmt all(*c,
                 "UPDATE vals SET ival = min(ival + 1, 2147483647) FROM json_each(?1) AS j"
                 " WHERE vals.object_id = j.value AND vals.field_id = ?2 AND vals.seq = 0");
        if (!all.ok()) return -1;
        all.bindStatic(1, list.data(), list.size()).bind(2, fid);
        int rc = all.step();
        if (rc != SQLITE_DONE) return sqlFail(*c, rc);
        if (sqlite3_changes(c->db()) < ids->count) {
            Stmt rest(*c,
                      "INSERT INTO vals(object_id, field_id, seq, ival) SELECT j.value, ?2, 0, 1"
                      " FROM json_each(?1) AS j WHERE EXISTS(SELECT 1 FROM objects WHERE id = j.value)"
                      " ON CONFLICT(object_id, field_id, seq) DO NOTHING");
            if (!rest.ok()) return -1;
            rest.bindStatic(1, list.data(), list.size()).bind(2, fid);
            rc = rest.step();
            if (rc != SQLITE_DONE) return sqlFail(*c, rc);
        }
        return t.commit() ? 0 : -1;
    }
    // Most counters exist already (an object leaving a map keeps its count
    // at zero): a plain update of the row is half the work of the upsert,
    // which stays for the first count of an object. A value row lives only
    // as long as its object (both go in one transaction), so the update
    // needs no test that the object exists; the insert does.
    Stmt bump(*c,
              "UPDATE vals SET ival = min(ival + 1, 2147483647)"
              " WHERE object_id = ?1 AND field_id = ?2 AND seq = 0");
    Stmt up(*c,
            "INSERT INTO vals(object_id, field_id, seq, ival) SELECT ?1, ?2, 0, 1"
            " WHERE EXISTS(SELECT 1 FROM objects WHERE id = ?1)"
            " ON CONFLICT(object_id, field_id, seq) DO UPDATE SET ival = min(ival + 1, 2147483647)");
    if (!bump.ok() || !up.ok()) return -1;
    for (int i = 0; i < ids->count; ++i) {
        bump.bind(1, ids->object_ids[i]).bind(2, fid);
        int rc = bump.step();
        bump.reset();
        if (rc != SQLITE_DONE) return sqlFail(*c, rc);
        if (sqlite3_changes(c->db()) > 0) continue;
        up.bind(1, ids->object_ids[i]).bind(2, fid);
        rc = up.step();
        up.reset();
        if (rc != SQLITE_DONE) return sqlFail(*c, rc);
    }
    return t.commit() ? 0 : -1;
}

extern "C" int QZwDbIncFieldValue(const QZwObjectIdList* ids, QZwFieldId fid) {
    return _QZwDbIncFieldValue(0, ids, fid);
}

extern "C" QZwObjectIdList* _QZwDbDecFieldValue(QZwDatabaseVersion v, const QZwObjectIdList* ids, QZwFieldId fid,
                                                int wantReached) {
    Call call;
    Conn* c = counterField(v, ids, fid);
    if (!c) return nullptr;
    Txn t(*c);
    if (!t.ok()) return nullptr;
    std::vector<QZwObjectId> reached;
    Stmt down(*c,
              "UPDATE vals SET ival = ival - 1"
              " WHERE object_id = ?1 AND field_id = ?2 AND seq = 0 AND ival > 0 RETURNING ival");
    if (!down.ok()) return nullptr;
    for (int i = 0; i < ids->count; ++i) {
        down.bind(1, ids->object_ids[i]).bind(2, fid);
        int rc = down.step();
        if (rc == SQLITE_ROW) {
            if (down.colInt(0) == 0 && wantReached) reached.push_back(ids->object_ids[i]);
            rc = down.step();
        }
        down.reset();
        if (rc != SQLITE_DONE) return sqlFail(*c, rc), nullptr;
    }
    if (!t.commit()) return nullptr;
    return makeIdList(reached);
}

extern "C" QZwObjectIdList* QZwDbDecFieldValue(const QZwObjectIdList* ids, QZwFieldId fid, int wantReached) {
    return _QZwDbDecFieldValue(0, ids, fid, wantReached);
}
