// Field definitions: creating, deleting, looking up and listing fields.
#include <cstdlib>
#include <cstring>

#include "internal.h"

namespace qzwdb {

// Creates, deletes, finds and lists the field definitions that the value and enumeration calls
// depend on. Look-ups go through loadField and loadFieldByName, which try the connection's memory
// first and query the fields table on a miss, then remember the row. Changes run in a Txn and
// forget that memory before they write. A miss is signalled through _QZwError, which createField
// reads to tell a free name from a real failure. Public calls hand out allocated copies, and
// report failure as 0, -1 or null.
bool checkText(const char* text, size_t max, bool allowEmpty) {
    if (!text || (!allowEmpty && !*text)) return fail(QZW_ERR_BAD_ARGUMENT), false;
    // strnlen: a text without its NUL within the limit is over-long, and the
    // scan never runs past what the limit allows.
    if (strnlen(text, max + 1) > max) return fail(QZW_ERR_TOO_LONG), false;
    return true;
}

namespace {

// Expects the columns in the order id, name, type, flags; a query that feeds it must select them
// so. The name is copied, since SQLite's text does not outlast the next step.
bool rowToField(Stmt& q, FieldDef& out) {
    out.id = static_cast<QZwFieldId>(q.colInt(0));
    const char* n = q.colText(1);
    out.name = n ? n : "";
    out.type = static_cast<int>(q.colInt(2));
    out.flags = static_cast<unsigned>(q.colInt(3));
    return true;
}

bool validDefinition(const char* name, int type, unsigned flags) {
    if (!checkText(name, QZW_MAX_FIELD_NAME)) return false;
    // A range test: it relies on the type constants running without gaps from qzwIntField to
    // qzwEnumField.
    if (type < qzwIntField || type > qzwEnumField) return fail(QZW_ERR_BAD_ARGUMENT), false;
    // Any bit outside the known flags is refused rather than stored.
    if (flags & ~static_cast<unsigned>(QZW_ALL_FIELD_FLAGS)) return fail(QZW_ERR_BAD_ARGUMENT), false;
    // A name identifies one object: it is a single text.
    if ((flags & QZW_NAME_FIELD) && (type != qzwStringField || (flags & QZW_LIST_FIELD)))
        return fail(QZW_ERR_BAD_ARGUMENT), false;
    return true;
}

// With wanted 0 the database chooses the id. Asking again for a field that exists with the same
// type and flags returns its id, so programs can create their fields at each start. Returns 0 on
// failure.
QZwFieldId createField(QZwFieldId wanted, const char* name, int type, unsigned flags) {
    if (!validDefinition(name, type, flags)) return 0;
    // Ids from QZW_FIRST_DYNAMIC_FIELD_ID up are kept for automatic numbering, so a chosen id
    // cannot collide with one given out later.
    if (wanted != 0 && wanted >= QZW_FIRST_DYNAMIC_FIELD_ID) return failWith<QZwFieldId>(QZW_ERR_BAD_ARGUMENT, 0);
    Conn* c = writeConn(0);
    if (!c) return 0;
    // The write lock is taken before the look-up: of two processes creating the same name, the
    // second finds the first one's field instead of inserting its own.
    Txn t(*c);
    if (!t.ok()) return 0;
    FieldDef existing;
    if (loadFieldByName(*c, name, existing)) {
        bool same = existing.type == type && existing.flags == flags &&
                    (wanted == 0 || existing.id == wanted);
        if (!same) return failWith<QZwFieldId>(QZW_ERR_FIELD_EXISTS, 0);
        return existing.id;
    }
    // Only "no such field" means the name is free; any other code is a real failure. The expected
    // miss is then cleared, so that a successful creation does not leave an error behind.
    if (_QZwError != QZW_ERR_NO_SUCH_FIELD) return 0;
    _QZwError = 0;
    QZwFieldId id = wanted;
    if (id != 0) {
        if (loadField(*c, id, existing)) return failWith<QZwFieldId>(QZW_ERR_FIELD_EXISTS, 0);
        if (_QZwError != QZW_ERR_NO_SUCH_FIELD) return 0;
        _QZwError = 0;
    } else {
        // max() gives one row even for an empty table, with null in it, so anything but SQLITE_ROW
        // is an error.
        Stmt q(*c, "SELECT max(id) FROM fields");
        if (!q.ok()) return 0;
        int rc = q.step();
        if (rc != SQLITE_ROW) return sqlFail(*c, rc), 0;
        int64_t top = q.colNull(0) ? 0 : q.colInt(0);
        if (top >= 0xffffffffLL) return failWith<QZwFieldId>(QZW_ERR_STORAGE, 0);
        // Numbering starts at QZW_FIRST_DYNAMIC_FIELD_ID even when only lower, chosen ids exist;
        // after that it is the highest id plus one. The test above stops it at 0xffffffff, where
        // the next id would wrap to 0, the failure value.
        id = static_cast<QZwFieldId>(top < QZW_FIRST_DYNAMIC_FIELD_ID ? int64_t{QZW_FIRST_DYNAMIC_FIELD_ID} : top + 1);
    }
    c->forgetFields();
    Stmt ins(*c, "INSERT INTO fields(id, name, type, flags) VALUES(?1, ?2, ?3, ?4)");
    if (!ins.ok()) return 0;
    ins.bind(1, id).bind(2, name).bind(3, type).bind(4, flags);
    int rc = ins.step();
    if (rc != SQLITE_DONE) return sqlFail(*c, rc), 0;
    if (!t.commit()) return 0;
    return id;
}

}  // namespace

uint64_t memoGeneration(Conn& c) {
    if (sqlite3_get_autocommit(c.db())) return c.memo.generation(c.db());
    return c.readHeld ? c.readGen : c.txnGen;
}

bool loadField(Conn& c, QZwFieldId id, FieldDef& out) {
    // Taken once, before the query, and used for both the look-up and the keeping, so a row is
    // filed under the state the read started from.
    uint64_t gen = memoGeneration(c);
    if (const FieldDef* f = c.memo.field(gen, id)) {
        out = *f;
        return true;
    }
    Stmt q(c, "SELECT id, name, type, flags FROM fields WHERE id = ?1");
    if (!q.ok()) return false;
    q.bind(1, id);
    int rc = q.step();
    if (rc == SQLITE_ROW) {
        rowToField(q, out);
        c.memo.keepField(gen, out);
        return true;
    }
    // The miss itself is not remembered, so a field created later is found by the next look-up.
    if (rc == SQLITE_DONE) return fail(QZW_ERR_NO_SUCH_FIELD), false;
    return sqlFail(c, rc), false;
}

bool loadFieldByName(Conn& c, const char* name, FieldDef& out, bool literal) {
    if (!checkText(name, QZW_MAX_FIELD_NAME)) return false;
    uint64_t gen = memoGeneration(c);
    if (const FieldDef* f = literal ? c.memo.fieldByLiteral(gen, name) : c.memo.fieldByName(gen, name)) {
        out = *f;
        return true;
    }
    Stmt q(c, "SELECT id, name, type, flags FROM fields WHERE name = ?1");
    if (!q.ok()) return false;
    q.bind(1, name);
    int rc = q.step();
    if (rc == SQLITE_ROW) {
        rowToField(q, out);
        // The address is passed on only for a literal; a caller's buffer could later hold another
        // name at the same address.
        c.memo.keepField(gen, out, literal ? name : nullptr);
        return true;
    }
    if (rc == SQLITE_DONE) return fail(QZW_ERR_NO_SUCH_FIELD), false;
    return sqlFail(c, rc), false;
}

}  // namespace qzwdb

using namespace qzwdb;

extern "C" QZwFieldId QZwDbCreateField(const char* name, int type, unsigned int flags) {
    Call call;
    return createField(0, name, type, flags);
}

extern "C" QZwFieldId QZwDbCreateFieldWithId(QZwFieldId id, const char* name, int type,
                                             unsigned int flags) {
    Call call;
    // 0 would mean "choose one" to createField, so it is refused here.
    if (id == 0) return failWith<QZwFieldId>(QZW_ERR_BAD_ARGUMENT, 0);
    return createField(id, name, type, flags);
}

extern "C" int QZwDbDeleteField(QZwFieldId id) {
    Call call;
    Conn* c = writeConn(0);
    if (!c) return -1;
    Txn t(*c);
    if (!t.ok()) return -1;
    FieldDef f;
    // Deleting rows that are not there succeeds in SQL, so an unknown id has to be caught here.
    if (!loadField(*c, id, f)) return -1;
    c->forgetFields();
    // Values and enumeration names go along with the definition, so nothing of them turns up under
    // a later field that gets the same id.
    for (const char* sql : {"DELETE FROM vals WHERE field_id = ?1", "DELETE FROM enums WHERE field_id = ?1",
                            "DELETE FROM fields WHERE id = ?1"}) {
        // Prepared by address, which works because the three texts are literals.
        Stmt d(*c, sql);
        if (!d.ok()) return -1;
        d.bind(1, id);
        int rc = d.step();
        if (rc != SQLITE_DONE) return sqlFail(*c, rc);
    }
    return t.commit() ? 0 : -1;
}

extern "C" QZwFieldId _QZwDbFieldNameToFieldId(QZwDatabaseVersion v, const char* name) {
    Call call;
    Conn* c = connFor(v);
    FieldDef f;
    if (!c || !loadFieldByName(*c, name, f)) return 0;
    return f.id;
}

extern "C" QZwFieldId QZwDbFieldNameToFieldId(const char* name) { return _QZwDbFieldNameToFieldId(0, name); }

extern "C" char* QZwDbFieldIdToFieldName(QZwFieldId id) {
    Call call;
    Conn* c = connFor(0);
    FieldDef f;
    if (!c || !loadField(*c, id, f)) return nullptr;
    return dupText(f.name);
}

extern "C" QZwFieldInfo* _QZwDbGetFieldInfo(QZwDatabaseVersion v, QZwFieldId id) {
    Call call;
    Conn* c = connFor(v);
    FieldDef f;
    if (!c || !loadField(*c, id, f)) return nullptr;
    auto* info = static_cast<QZwFieldInfo*>(zalloc(sizeof(QZwFieldInfo)));
    if (!info) return nullptr;
    info->field_id = f.id;
    info->field_type = f.type;
    info->field_flags = f.flags;
    // The name is a separate allocation; when it fails, the record is released, so the caller gets
    // both or null.
    if (!(info->field_name = dupText(f.name))) {
        free(info);
        return nullptr;
    }
    return info;
}

extern "C" QZwFieldInfo* QZwDbGetFieldInfo(QZwFieldId id) { return _QZwDbGetFieldInfo(0, id); }

// flags 0 lists all fields; otherwise a field is listed when it has at least one of the given
// bits, not necessarily all of them.
extern "C" QZwFieldList* _QZwDbListFields(QZwDatabaseVersion v, unsigned int flags) {
    Call call;
    Conn* c = connFor(v);
    if (!c) return nullptr;
    std::vector<FieldDef> defs;
    {
        Stmt q(*c, "SELECT id, name, type, flags FROM fields WHERE ?1 = 0 OR (flags & ?1) != 0 ORDER BY id");
        if (!q.ok()) return nullptr;
        q.bind(1, flags);
        int rc;
        while ((rc = q.step()) == SQLITE_ROW) {
            FieldDef f;
            rowToField(q, f);
            defs.push_back(std::move(f));
        }
        if (rc != SQLITE_DONE) return sqlFail(*c, rc), nullptr;
    }
    auto* list = static_cast<QZwFieldList*>(zalloc(sizeof(QZwFieldList)));
    if (!list) return nullptr;
    list->field_list = static_cast<QZwFieldInfo*>(zalloc(defs.size() * sizeof(QZwFieldInfo)));
    if (!list->field_list) {
        free(list);
        return nullptr;
    }
    for (const FieldDef& f : defs) {
        // count is both the next free slot and the number of complete entries, which is what lets
        // a half-filled list be freed below.
        QZwFieldInfo& info = list->field_list[list->count];
        info.field_id = f.id;
        info.field_type = f.type;
        info.field_flags = f.flags;
        if (!(info.field_name = dupText(f.name))) {
            QZwDbFreeFieldList(list);
            return nullptr;
        }
        ++list->count;
    }
    return list;
}

extern "C" QZwFieldList* QZwDbListFields(unsigned int flags) { return _QZwDbListFields(0, flags); }
