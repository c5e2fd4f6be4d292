// Objects: creation (plain or under a name), deletion, existence, and the
// lookups between objects and the names their name fields hold.
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "internal.h"

namespace qzwdb {
namespace {

const char kSelectionName[] = "Selection Name";
const char kHostname[] = "IP Hostname";

// Room kept after a base name for "#<n>".
const size_t kSuffixRoom = 12;

bool newObject(Conn& c, QZwObjectId& id) {
    Stmt ins(c, "INSERT INTO objects DEFAULT VALUES");
    if (!ins.ok()) return false;
    int rc = ins.step();
    if (rc != SQLITE_DONE) return sqlFail(c, rc), false;
    sqlite3_int64 row = sqlite3_last_insert_rowid(c.db());
    if (row <= 0 || row > 0xffffffffLL) return fail(QZW_ERR_STORAGE), false;
    id = static_cast<QZwObjectId>(row);
    return true;
}

bool deleteObject(Conn& c, QZwObjectId id) {
    for (const char* sql : {"DELETE FROM vals WHERE object_id = ?1", "DELETE FROM objects WHERE id = ?1"}) {
        Stmt d(c, sql);
        if (!d.ok()) return false;
        d.bind(1, id);
        int rc = d.step();
        if (rc != SQLITE_DONE) return sqlFail(c, rc), false;
    }
    return true;
}

bool stringField(Conn& c, QZwFieldId fid, FieldDef& f) {
    if (!loadField(c, fid, f)) return false;
    if (f.type != qzwStringField) return fail(QZW_ERR_WRONG_TYPE), false;
    return true;
}

bool nameTaken(Conn& c, QZwFieldId fid, const std::string& name, bool& taken) {
    Stmt q(c, "SELECT 1 FROM vals WHERE field_id = ?1 AND sval = ?2 LIMIT 1");
    if (!q.ok()) return false;
    q.bind(1, fid).bind(2, name.c_str());
    int rc = q.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return sqlFail(c, rc), false;
    taken = rc == SQLITE_ROW;
    return true;
}

// The base when free, else base#n with the smallest free n. One range scan
// over the index finds the numbers in use, so many objects of one base do
// not make each new name slower than the scan.
bool uniqueName(Conn& c, QZwFieldId fid, const char* base, std::string& out) {
    if (!base) base = "Object";
    if (!checkText(base, QZW_MAX_STRING_VALUE - kSuffixRoom)) return false;
    bool taken = false;
    if (!nameTaken(c, fid, base, taken)) return false;
    if (!taken) {
        out = base;
        return true;
    }
    std::string lo = std::string(base) + "#", hi = std::string(base) + "$";
    Stmt q(c, "SELECT sval FROM vals WHERE field_id = ?1 AND sval >= ?2 AND sval < ?3");
    if (!q.ok()) return false;
    q.bind(1, fid).bind(2, lo.c_str()).bind(3, hi.c_str());
    std::set<unsigned long> used;
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        const char* s = q.colText(0) + lo.size();
        char* end = nullptr;
        if (*s < '1' || *s > '9') continue;
        unsigned long n = strtoul(s, &end, 10);
        if (end && *end == '\0') used.insert(n);
    }
    if (rc != SQLITE_DONE) return sqlFail(c, rc), false;
    unsigned long n = 1;
    for (unsigned long u : used) {
        if (u != n) break;
        ++n;
    }
    out = lo + std::to_string(n);
    return true;
}

// The fields given a value so far in the making of one object: the first
// value of a field needs no old one removed.
class Written {
public:
    bool fresh(QZwFieldId f) {
        for (QZwFieldId w : ids_)
            if (w == f) return false;
        ids_.push_back(f);
        return true;
    }

private:
    std::vector<QZwFieldId> ids_;
};

// Makes an object, with its name and its values, in one transaction: other
// processes see it whole or not at all, and any failure leaves nothing.
QZwObjectId createNamed(Conn& c, const QZwFieldBinding* binding, const QZwFieldBindList* values = nullptr) {
    Txn t(c);
    if (!t.ok()) return 0;
    QZwObjectId id = 0;
    if (!newObject(c, id)) return 0;
    Written written;
    std::vector<Element> elems;
    if (binding) {
        FieldDef f;
        if (!loadField(c, binding->field_id, f) || !valueToElements(c, f, binding->field_val, elems) ||
            !writeElements(c, id, f, elems, written.fresh(f.id)))
            return 0;
        // An object known by another name also gets a selection name, which
        // the map shows; the name's own text when free.
        FieldDef sel;
        if (f.isName() && f.name != kSelectionName && !elems.empty() && elems[0].hasText &&
            loadFieldByName(c, kSelectionName, sel) && sel.id != f.id) {
            std::string unique;
            if (!uniqueName(c, sel.id, elems[0].text.c_str(), unique)) return 0;
            Element e;
            e.hasText = true;
            e.text = unique;
            if (!writeElements(c, id, sel, {e}, written.fresh(sel.id))) return 0;
        }
        _QZwError = 0;
    }
    if (values) {
        for (int i = 0; i < values->count; ++i) {
            const QZwFieldBinding& b = values->fields[i];
            FieldDef f;
            if (!loadField(c, b.field_id, f) || !valueToElements(c, f, b.field_val, elems) ||
                !writeElements(c, id, f, elems, written.fresh(f.id)))
                return 0;
        }
    }
    return t.commit() ? id : 0;
}

QZwObjectId createByFieldName(const char* fieldName, const char* value) {
    Conn* c = writeConn(0);
    FieldDef f;
    if (!c || !loadFieldByName(*c, fieldName, f)) return 0;
    if (!checkText(value, QZW_MAX_STRING_VALUE)) return 0;
    QZwFieldValue v{};
    v.field_type = qzwStringField;
    v.un.string_val = const_cast<char*>(value);
    QZwFieldBinding b{f.id, &v};
    return createNamed(*c, &b);
}

// The object holding a name in a string field, the field given by id or, when
// fieldName (a literal) is given, by that name. The field's definition is
// kept per connection, so that a look-up is one indexed read of the name; it
// is read again (in the same statement as the name) whenever another process
// committed since.
QZwObjectId nameToObject(Conn& c, QZwFieldId fieldId, const char* fieldName, const char* name) {
    if (fieldName && !checkText(fieldName, QZW_MAX_FIELD_NAME)) return 0;
    // What is bound never reaches past the longest allowed name; the name is
    // checked after the field, as callers learn of a missing field first.
    size_t len = name ? strnlen(name, QZW_MAX_STRING_VALUE + 1) : 0;
    auto finish = [&](int type, bool found, int64_t obj) -> QZwObjectId {
        // A field looked up by id must hold texts; the named ones are texts.
        if (!fieldName && type != qzwStringField) return failWith<QZwObjectId>(QZW_ERR_WRONG_TYPE, 0);
        if (!checkText(name, QZW_MAX_STRING_VALUE, true)) return 0;
        if (!found) return failWith<QZwObjectId>(QZW_ERR_NO_SUCH_OBJECT, 0);
        return static_cast<QZwObjectId>(obj);
    };
    const Conn::FieldSeen* seen = nullptr;
    if (fieldName) {
        auto it = c.fieldsByLiteralName.find(fieldName);
        if (it != c.fieldsByLiteralName.end()) seen = &it->second;
    } else {
        auto it = c.fieldsById.find(fieldId);
        if (it != c.fieldsById.end()) seen = &it->second;
    }
    if (seen) {
        Stmt q(c, "SELECT object_id FROM vals WHERE field_id = ?1 AND sval = ?2 ORDER BY object_id LIMIT 1");
        if (!q.ok()) return 0;
        q.bind(1, seen->id);
        if (name) q.bindStatic(2, name, len);
        else q.bindNull(2);
        int rc = q.step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return sqlFail(c, rc), 0;
        if (c.dataVersion() == seen->version) return finish(seen->type, rc == SQLITE_ROW, rc == SQLITE_ROW ? q.colInt(0) : 0);
    }
    static const char kById[] =
        "SELECT f.id, f.type,"
        " (SELECT object_id FROM vals WHERE field_id = f.id AND sval = ?2 ORDER BY object_id LIMIT 1)"
        " FROM fields f WHERE f.id = ?1";
    static const char kByName[] =
        "SELECT f.id, f.type,"
        " (SELECT object_id FROM vals WHERE field_id = f.id AND sval = ?2 ORDER BY object_id LIMIT 1)"
        " FROM fields f WHERE f.name = ?1";
    Stmt q(c, fieldName ? kByName : kById);
    if (!q.ok()) return 0;
    if (fieldName) q.bind(1, fieldName);
    else q.bind(1, fieldId);
    if (name) q.bindStatic(2, name, len);
    else q.bindNull(2);
    int rc = q.step();
    if (rc == SQLITE_DONE) return failWith<QZwObjectId>(QZW_ERR_NO_SUCH_FIELD, 0);
    if (rc != SQLITE_ROW) return sqlFail(c, rc), 0;
    Conn::FieldSeen now{static_cast<QZwFieldId>(q.colInt(0)), static_cast<int>(q.colInt(1)), c.dataVersion()};
    if (fieldName) c.fieldsByLiteralName[fieldName] = now;
    else c.fieldsById[fieldId] = now;
    return finish(now.type, !q.colNull(2), q.colInt(2));
}

char* nameOf(QZwDatabaseVersion v, const char* fieldName, QZwObjectId id) {
    Conn* c = connFor(v);
    FieldDef f;
    std::vector<Element> elems;
    if (!c || !loadFieldByName(*c, fieldName, f)) return nullptr;
    if (!readElements(*c, id, f, elems)) return nullptr;
    if (f.isList() || !elems[0].hasText) return failWith<char*>(QZW_ERR_WRONG_TYPE, nullptr);
    return dupText(elems[0].text);
}

int setName(QZwObjectId id, const char* fieldName, const char* name) {
    Conn* c = writeConn(0);
    if (!c) return -1;
    Txn t(*c);
    FieldDef f;
    if (!t.ok() || !loadFieldByName(*c, fieldName, f)) return -1;
    QZwFieldValue v{};
    v.field_type = qzwStringField;
    v.un.string_val = const_cast<char*>(name);
    std::vector<Element> elems;
    if (!requireObject(*c, id) || !valueToElements(*c, f, &v, elems) || !writeElements(*c, id, f, elems))
        return -1;
    return t.commit() ? 0 : -1;
}

}  // namespace
}  // namespace qzwdb

using namespace qzwdb;

extern "C" QZwObjectId QZwDbCreateObject(const QZwFieldBinding* nameBinding) {
    Call call;
    Conn* c = writeConn(0);
    if (!c) return 0;
    if (nameBinding && !nameBinding->field_val) return failWith<QZwObjectId>(QZW_ERR_BAD_ARGUMENT, 0);
    return createNamed(*c, nameBinding);
}

extern "C" QZwObjectId QZwDbCreateObjectWithValues(const QZwFieldBinding* nameBinding,
                                                   const QZwFieldBindList* values) {
    Call call;
    if (nameBinding && !nameBinding->field_val) return failWith<QZwObjectId>(QZW_ERR_BAD_ARGUMENT, 0);
    if (values && (values->count < 0 || (values->count > 0 && !values->fields)))
        return failWith<QZwObjectId>(QZW_ERR_BAD_ARGUMENT, 0);
    Conn* c = writeConn(0);
    if (!c) return 0;
    return createNamed(*c, nameBinding, values);
}

extern "C" QZwObjectId QZwDbCreateObjectBySelectionName(const char* selectionName) {
    Call call;
    return createByFieldName(kSelectionName, selectionName);
}

extern "C" QZwObjectId QZwDbCreateObjectByHostname(const char* hostname) {
    Call call;
    return createByFieldName(kHostname, hostname);
}

extern "C" int QZwDbDeleteObject(QZwObjectId id) {
    Call call;
    Conn* c = writeConn(0);
    if (!c) return -1;
    Txn t(*c);
    if (!t.ok() || !requireObject(*c, id) || !deleteObject(*c, id)) return -1;
    return t.commit() ? 0 : -1;
}

extern "C" int QZwDbDeleteObjects(const QZwObjectIdList* ids) {
    Call call;
    if (!ids || ids->count < 0 || (ids->count > 0 && !ids->object_ids)) return fail(QZW_ERR_BAD_ARGUMENT);
    Conn* c = writeConn(0);
    if (!c) return -1;
    Txn t(*c);
    if (!t.ok()) return -1;
    bool missing = false;
    for (int i = 0; i < ids->count; ++i) {
        bool exists = false;
        if (!objectExists(*c, ids->object_ids[i], exists)) return -1;
        if (!exists) {
            missing = true;
            continue;
        }
        if (!deleteObject(*c, ids->object_ids[i])) return -1;
    }
    if (!t.commit()) return -1;
    return missing ? fail(QZW_ERR_NO_SUCH_OBJECT) : 0;
}

extern "C" int _QZwDbDoesObjectExist(QZwDatabaseVersion v, QZwObjectId id) {
    Call call;
    Conn* c = connFor(v);
    bool exists = false;
    if (!c || !objectExists(*c, id, exists)) return 0;
    return exists ? 1 : 0;
}

extern "C" int QZwDbDoesObjectExist(QZwObjectId id) { return _QZwDbDoesObjectExist(0, id); }

extern "C" QZwObjectId _QZwDbNameToObjectId(QZwDatabaseVersion v, QZwFieldId fieldId, const char* name) {
    Call call;
    Conn* c = connFor(v);
    if (!c) return 0;
    return nameToObject(*c, fieldId, nullptr, name);
}

extern "C" QZwObjectId QZwDbNameToObjectId(QZwFieldId fieldId, const char* name) {
    return _QZwDbNameToObjectId(0, fieldId, name);
}

extern "C" QZwObjectId _QZwDbSelectionNameToObjectId(QZwDatabaseVersion v, const char* name) {
    Call call;
    Conn* c = connFor(v);
    if (!c) return 0;
    return nameToObject(*c, 0, kSelectionName, name);
}

extern "C" QZwObjectId QZwDbSelectionNameToObjectId(const char* name) {
    return _QZwDbSelectionNameToObjectId(0, name);
}

extern "C" QZwObjectId QZwDbHostnameToObjectId(const char* hostname) {
    Call call;
    Conn* c = connFor(0);
    if (!c) return 0;
    return nameToObject(*c, 0, kHostname, hostname);
}

extern "C" char* _QZwDbObjectIdToSelectionName(QZwDatabaseVersion v, QZwObjectId id) {
    Call call;
    return nameOf(v, kSelectionName, id);
}

extern "C" char* QZwDbObjectIdToSelectionName(QZwObjectId id) { return _QZwDbObjectIdToSelectionName(0, id); }

extern "C" char* _QZwDbObjectIdToHostname(QZwDatabaseVersion v, QZwObjectId id) {
    Call call;
    return nameOf(v, kHostname, id);
}

extern "C" char* QZwDbObjectIdToHostname(QZwObjectId id) { return _QZwDbObjectIdToHostname(0, id); }

extern "C" int QZwDbSetSelectionName(QZwObjectId id, const char* name) {
    Call call;
    return setName(id, kSelectionName, name);
}

extern "C" int QZwDbSetHostname(QZwObjectId id, const char* hostname) {
    Call call;
    return setName(id, kHostname, hostname);
}

extern "C" char* QZwDbGetUniqObjectName(QZwFieldId fieldId, const char* base) {
    Call call;
    Conn* c = connFor(0);
    FieldDef f;
    std::string name;
    if (!c || !stringField(*c, fieldId, f)) return nullptr;
    // One read transaction, so the scan sees a single state.
    Txn t(*c, false);
    if (!t.ok() || !uniqueName(*c, fieldId, base, name)) return nullptr;
    t.commit();
    return dupText(name);
}
