// Enumeration names of enumeration fields: value v of a field is its v-th name.
#include <cstdlib>
#include <set>
#include <string>

#include "internal.h"

namespace qzwdb {
namespace {

// Keeps the ordered name list of an enumeration field as rows of the enums table, where a name's
// number is its position counted from 0. The calls first pass through enumField, which picks the
// connection and refuses a field of another type. Reading gives a list allocated for the caller or
// translates a single name or number. The two changing calls check the caller's list before they
// touch the database, then read, delete and insert inside one Txn, so a failure halfway leaves the
// old list in place.
Conn* enumField(QZwDatabaseVersion v, QZwFieldId fid, bool write) {
    Conn* c = write ? writeConn(v) : connFor(v);
    FieldDef f;
    if (!c || !loadField(*c, fid, f)) return nullptr;
    if (f.type != qzwEnumField) return failWith<Conn*>(QZW_ERR_WRONG_TYPE, nullptr);
    return c;
}

// Appends to names in value order, so an entry's index equals its value as long as the numbers run
// from 0 without gaps; storeNames keeps them so.
bool readNames(Conn& c, QZwFieldId fid, std::vector<std::string>& names) {
    Stmt q(c, "SELECT name FROM enums WHERE field_id = ?1 ORDER BY value");
    if (!q.ok()) return false;
    q.bind(1, fid);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) names.emplace_back(q.colText(0));
    // The loop also ends on an error, and a list cut short must not pass for the whole one.
    if (rc != SQLITE_DONE) return sqlFail(c, rc), false;
    return true;
}

bool checkNames(const QZwEnumConstants* names) {
    if (!names || names->count < 0 || (names->count > 0 && !names->names)) return fail(QZW_ERR_BAD_ARGUMENT), false;
    // Limits the caller's list alone; for an append, storeNames checks the total again.
    if (names->count > QZW_MAX_ENUM_COUNT) return fail(QZW_ERR_TOO_LONG), false;
    for (int i = 0; i < names->count; ++i)
        if (!checkText(names->names[i], QZW_MAX_FIELD_NAME)) return false;
    return true;
}

// Stores names from position `from` on; a name given twice is refused.
int storeNames(Conn& c, QZwFieldId fid, const std::vector<std::string>& names, size_t from) {
    // The set drops repeats, so {"up", "down", "up"} gives 2 against 3 and is refused before any
    // insert.
    std::set<std::string> seen(names.begin(), names.end());
    if (seen.size() != names.size()) return fail(QZW_ERR_BAD_ARGUMENT);
    if (names.size() > QZW_MAX_ENUM_COUNT) return fail(QZW_ERR_TOO_LONG);
    Stmt ins(c, "INSERT INTO enums(field_id, value, name) VALUES(?1, ?2, ?3)");
    if (!ins.ok()) return -1;
    // The index is the stored value: with three names present and two added, from is 3 and the new
    // rows get 3 and 4.
    for (size_t i = from; i < names.size(); ++i) {
        ins.bind(1, fid).bind(2, static_cast<int64_t>(i)).bind(3, names[i].c_str());
        int rc = ins.step();
        ins.reset();
        if (rc != SQLITE_DONE) return sqlFail(c, rc);
    }
    return 0;
}

}  // namespace
}  // namespace qzwdb

using namespace qzwdb;

extern "C" QZwEnumConstants* _QZwDbGetEnumConstants(QZwDatabaseVersion v, QZwFieldId id) {
    Call call;
    Conn* c = enumField(v, id, false);
    std::vector<std::string> names;
    if (!c || !readNames(*c, id, names)) return nullptr;
    // An enumeration field without names is reported as an error, not as an empty list.
    if (names.empty()) return failWith<QZwEnumConstants*>(QZW_ERR_NO_VALUE, nullptr);
    auto* e = static_cast<QZwEnumConstants*>(zalloc(sizeof(QZwEnumConstants)));
    if (!e) return nullptr;
    e->names = static_cast<char**>(zalloc(names.size() * sizeof(char*)));
    if (!e->names) {
        free(e);
        return nullptr;
    }
    for (const std::string& n : names) {
        if (!(e->names[e->count] = dupText(n))) {
            QZwDbFreeEnumConstants(e);
            return nullptr;
        }
        // Raised only after the copy succeeded, so count covers just the filled entries when a
        // half-built list is freed.
        ++e->count;
    }
    return e;
}

extern "C" QZwEnumConstants* QZwDbGetEnumConstants(QZwFieldId id) { return _QZwDbGetEnumConstants(0, id); }

// Replaces the whole list and numbers it from 0 again, so a name may end up with another value
// than before. An empty list removes all names.
extern "C" int QZwDbSetEnumConstants(QZwFieldId id, const QZwEnumConstants* names) {
    Call call;
    if (!checkNames(names)) return -1;
    Conn* c = enumField(0, id, true);
    if (!c) return -1;
    Txn t(*c);
    if (!t.ok()) return -1;
    c->forgetFields();
    // Without this, going from five names to three would leave the old values 3 and 4 behind.
    Stmt d(*c, "DELETE FROM enums WHERE field_id = ?1");
    if (!d.ok()) return -1;
    d.bind(1, id);
    int rc = d.step();
    if (rc != SQLITE_DONE) return sqlFail(*c, rc);
    std::vector<std::string> all(names->names, names->names + names->count);
    if (storeNames(*c, id, all, 0) != 0) return -1;
    return t.commit() ? 0 : -1;
}

extern "C" int QZwDbAppendEnumConstants(QZwFieldId id, const QZwEnumConstants* names) {
    Call call;
    if (!checkNames(names)) return -1;
    Conn* c = enumField(0, id, true);
    if (!c) return -1;
    Txn t(*c);
    std::vector<std::string> all;
    // Read inside the transaction, so no other writer can add names between this count and the
    // inserts.
    if (!t.ok() || !readNames(*c, id, all)) return -1;
    c->forgetFields();
    size_t from = all.size();
    // Names the field already has, or that the caller repeats, are skipped and keep their first
    // number: {"a", "b"} plus {"b", "c"} adds only "c", as 2.
    std::set<std::string> have(all.begin(), all.end());
    for (int i = 0; i < names->count; ++i)
        if (have.insert(names->names[i]).second) all.emplace_back(names->names[i]);
    if (storeNames(*c, id, all, from) != 0) return -1;
    return t.commit() ? 0 : -1;
}

extern "C" int QZwDbGetEnumValue(QZwFieldId id, const char* name) {
    Call call;
    if (!checkText(name, QZW_MAX_FIELD_NAME)) return -1;
    Conn* c = enumField(0, id, false);
    if (!c) return -1;
    Stmt q(*c, "SELECT value FROM enums WHERE field_id = ?1 AND name = ?2");
    if (!q.ok()) return -1;
    q.bind(1, id).bind(2, name);
    int rc = q.step();
    if (rc == SQLITE_ROW) return static_cast<int>(q.colInt(0));
    if (rc == SQLITE_DONE) return fail(QZW_ERR_NO_SUCH_ENUM);
    return sqlFail(*c, rc);
}

extern "C" char* QZwDbGetEnumName(QZwFieldId id, int value) {
    Call call;
    Conn* c = enumField(0, id, false);
    if (!c) return nullptr;
    Stmt q(*c, "SELECT name FROM enums WHERE field_id = ?1 AND value = ?2");
    if (!q.ok()) return nullptr;
    q.bind(1, id).bind(2, value);
    int rc = q.step();
    // The column's text belongs to the statement, so it is copied before q is reset on return.
    if (rc == SQLITE_ROW) return dupText(q.colText(0));
    if (rc == SQLITE_DONE) return failWith<char*>(QZW_ERR_NO_SUCH_ENUM, nullptr);
    return sqlFail(*c, rc), nullptr;
}
