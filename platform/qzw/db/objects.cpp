// Objects: creation (plain or under a name), deletion, existence, and the
// lookups between objects and the names their name fields hold.
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "internal.h"

namespace qzwdb {
namespace {

// nameToObject hands this array's address to the connection's memory, which finds a field by
// pointer and not by text. The same array must be passed each time: an equal text at another
// address would miss and go through loadFieldByName.
const char kSelectionName[] = "Selection Name";
const char kHostname[] = "IP Hostname";

// Room kept after a base name for "#<n>".
const size_t kSuffixRoom = 12;

// Gives back the row id SQLite assigned. Ids must fit 32 bits and 0 is kept for "no object", so a
// row outside 1 to 4294967295 is refused. By then the row is inserted, and the caller has to end
// its transaction without a commit.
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

// Needs the caller's transaction, since the values and the object go in two statements. A DELETE
// that matches no row also ends in SQLITE_DONE, so an unknown id succeeds here; callers that care
// check existence first.
bool deleteObject(Conn& c, QZwObjectId id) {
    c.batchObjects.erase(id);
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

// taken is set only when the query worked. The return value tells whether there is an answer, not
// what the answer is.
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
    // The limit is lowered by kSuffixRoom before it is known whether a suffix is needed, so "#"
    // and up to eleven digits can follow whichever base passes.
    if (!checkText(base, QZW_MAX_STRING_VALUE - kSuffixRoom)) return false;
    bool taken = false;
    if (!nameTaken(c, fid, base, taken)) return false;
    if (!taken) {
        out = base;
        return true;
    }
    // '$' is the character right after '#', so in byte order the half-open range from "base#" to
    // "base$" holds just the texts that begin with "base#".
    std::string lo = std::string(base) + "#", hi = std::string(base) + "$";
    Stmt q(c, "SELECT sval FROM vals WHERE field_id = ?1 AND sval >= ?2 AND sval < ?3");
    if (!q.ok()) return false;
    q.bind(1, fid).bind(2, lo.c_str()).bind(3, hi.c_str());
    std::set<unsigned long> used;
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        const char* s = q.colText(0) + lo.size();
        char* end = nullptr;
        // strtoul would also take blanks, a sign or leading zeros. Asking for a first digit of 1
        // to 9 leaves out "base#", "base#0" and "base#07", which are not forms this function
        // makes; the test of end below drops "base#3x".
        if (*s < '1' || *s > '9') continue;
        unsigned long n = strtoul(s, &end, 10);
        if (end && *end == '\0') used.insert(n);
    }
    if (rc != SQLITE_DONE) return sqlFail(c, rc), false;
    // The set runs in ascending order, so the first number that differs from n marks a gap. With
    // 1, 2 and 4 in use, n goes to 2, then 3, and stops at 4: the result is "base#3". With none in
    // use it is "base#1".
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
    // Asking also records the field, so call it once for each write. For fields 7, 9, 7 it answers
    // true, true, false, and the third write then replaces the first.
    bool fresh(QZwFieldId f) {
        for (QZwFieldId w : ids_)
            if (w == f) return false;
        ids_.push_back(f);
        return true;
    }

private:
    std::vector<QZwFieldId> ids_;
};

// Makes an object with its name and its values inside the caller's
// transaction.
QZwObjectId makeObject(Conn& c, const QZwFieldBinding* binding, const QZwFieldBindList* values) {
    // 0 means failure at any step. Rows written up to then are not undone here, so a caller that
    // gets 0 must not commit.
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
            loadFieldByName(c, kSelectionName, sel, true) && sel.id != f.id) {
            std::string unique;
            // Runs inside the transaction, so it also sees selection names given to objects made
            // earlier in the same batch. If "printer" is taken, the object gets "printer#1".
            if (!uniqueName(c, sel.id, elems[0].text.c_str(), unique)) return 0;
            Element e;
            e.hasText = true;
            e.text = unique;
            // Noting the field as written matters when values also holds a Selection Name: that
            // later write is then not fresh and replaces the derived name.
            if (!writeElements(c, id, sel, {e}, written.fresh(sel.id))) return 0;
        }
        // The Selection Name field may fail to load, and the object is made all the same. An error
        // code left by that lookup must not remain.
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
    return id;
}

// Makes an object, with its name and its values, in one transaction: other
// processes see it whole or not at all, and any failure leaves nothing.
QZwObjectId createNamed(Conn& c, const QZwFieldBinding* binding, const QZwFieldBindList* values = nullptr) {
    Txn t(c);
    if (!t.ok()) return 0;
    QZwObjectId id = makeObject(c, binding, values);
    // The commit is tried only for a complete object, and the id is given out only once the commit
    // has succeeded.
    return id && t.commit() ? id : 0;
}

// No list at all and a list of count 0 are both valid, the latter even with a null fields pointer.
bool validBindList(const QZwFieldBindList* values) {
    return !values || (values->count >= 0 && (values->count == 0 || values->fields));
}

// Wraps the text in a binding and takes the same path as an object created with a name binding.
// The binding and its value live on this stack frame, so they serve only for the length of the
// call.
QZwObjectId createByFieldName(const char* fieldName, const char* value) {
    Conn* c = writeConn(0);
    FieldDef f;
    if (!c || !loadFieldByName(*c, fieldName, f, true)) return 0;
    if (!checkText(value, QZW_MAX_STRING_VALUE)) return 0;
    QZwFieldValue v{};
    v.field_type = qzwStringField;
    v.un.string_val = const_cast<char*>(value);
    QZwFieldBinding b{f.id, &v};
    return createNamed(*c, &b);
}

// The object holding a name in a string field, the field given by id or, when
// fieldName (a literal) is given, by that name. Field and answer come from
// the connection's memory while nobody committed since they were read.
QZwObjectId nameToObject(Conn& c, QZwFieldId fieldId, const char* fieldName, const char* name) {
    // The generation once, before anything is read: outside a transaction it
    // is also the one the field's definition is remembered under.
    uint64_t gen = c.memo.generation(c.db());
    FieldDef loaded;
    // f points either into the connection's memory or at loaded. A remembered definition lasts
    // only until the memory forgets its fields, so the pointer must not be held beyond this call.
    const FieldDef* f = fieldName && gen ? c.memo.fieldByLiteral(gen, fieldName) : nullptr;
    if (!f) {
        if (fieldName ? !loadFieldByName(c, fieldName, loaded, true) : !loadField(c, fieldId, loaded)) return 0;
        f = &loaded;
    }
    // A field looked up by id must hold texts; the named ones are texts.
    if (!fieldName && f->type != qzwStringField) return failWith<QZwObjectId>(QZW_ERR_WRONG_TYPE, 0);
    if (!checkText(name, QZW_MAX_STRING_VALUE, true)) return 0;
    std::string_view text(name);
    const QZwFieldId fid = f->id;
    QZwObjectId obj = 0;
    // A hit may carry 0, which is the remembered answer that no object holds the name. It skips
    // the statement and ends in the same error below.
    if (!c.memo.name(gen, fid, text, obj)) {
        // Several objects may hold one text. The order makes the lowest id win: with objects 12
        // and 40 the answer is 12 each time.
        Stmt q(c, "SELECT object_id FROM vals WHERE field_id = ?1 AND sval = ?2 ORDER BY object_id LIMIT 1");
        if (!q.ok()) return 0;
        q.bind(1, fid).bindStatic(2, text.data(), text.size());
        int rc = q.step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return sqlFail(c, rc), 0;
        obj = rc == SQLITE_ROW ? static_cast<QZwObjectId>(q.colInt(0)) : 0;
        // The first miss only notes the name, a second one keeps the answer. The table of asked
        // names is not emptied by a commit, so a name noted earlier is normally kept again at its
        // first miss afterwards. Under generation 0 keepName does nothing.
        if (c.memo.askedBefore(fid, text)) c.memo.keepName(gen, fid, text, obj);
    }
    if (!obj) return failWith<QZwObjectId>(QZW_ERR_NO_SUCH_OBJECT, 0);
    return obj;
}

char* nameOf(QZwDatabaseVersion v, const char* fieldName, QZwObjectId id) {
    Conn* c = connFor(v);
    FieldDef f;
    std::vector<Element> elems;
    if (!c || !loadFieldByName(*c, fieldName, f, true)) return nullptr;
    if (!readElements(*c, id, f, elems)) return nullptr;
    // The list test comes first: a list field has no single text to return, whatever its first
    // element holds.
    if (f.isList() || !elems[0].hasText) return failWith<char*>(QZW_ERR_WRONG_TYPE, nullptr);
    return dupText(elems[0].text);
}

// The transaction opens before the object is looked up, so the check and the write act on one
// state. Leaving out the last argument of writeElements matters: unlike a new object, this one may
// already have a name to replace.
int setName(QZwObjectId id, const char* fieldName, const char* name) {
    Conn* c = writeConn(0);
    if (!c) return -1;
    Txn t(*c);
    FieldDef f;
    if (!t.ok() || !loadFieldByName(*c, fieldName, f, true)) return -1;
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
    // No binding is allowed and makes an object without a name; a binding without a value is
    // refused before a transaction starts.
    if (nameBinding && !nameBinding->field_val) return failWith<QZwObjectId>(QZW_ERR_BAD_ARGUMENT, 0);
    return createNamed(*c, nameBinding);
}

extern "C" QZwObjectId QZwDbCreateObjectWithValues(const QZwFieldBinding* nameBinding,
                                                   const QZwFieldBindList* values) {
    Call call;
    if (nameBinding && !nameBinding->field_val) return failWith<QZwObjectId>(QZW_ERR_BAD_ARGUMENT, 0);
    if (!validBindList(values)) return failWith<QZwObjectId>(QZW_ERR_BAD_ARGUMENT, 0);
    Conn* c = writeConn(0);
    if (!c) return 0;
    return createNamed(*c, nameBinding, values);
}

extern "C" int QZwDbCreateObjects(const QZwDbNewObject* objects, int count, QZwObjectId* ids, int* failed) {
    Call call;
    // count means that no single entry is to blame. It stays so on success, on bad arguments to
    // the call itself, and when the connection or the transaction cannot be had.
    if (failed) *failed = count;
    if (count < 0 || (count > 0 && (!objects || !ids))) return fail(QZW_ERR_BAD_ARGUMENT);
    for (int i = 0; i < count; ++i) ids[i] = 0;
    // Saves the error code first and falls back to a storage error, so a failure is not reported
    // with code 0. All ids are cleared because the objects already made go with the transaction:
    // if the third of five fails, *failed is 2 and all five ids are 0.
    auto failAt = [&](int i) {
        int code = _QZwError ? _QZwError : QZW_ERR_STORAGE;
        for (int k = 0; k < count; ++k) ids[k] = 0;
        if (failed) *failed = i;
        return fail(code);
    };
    // All entries are checked before the transaction opens, so a bad last entry costs no writes.
    for (int i = 0; i < count; ++i) {
        const QZwDbNewObject& o = objects[i];
        if ((o.name && !o.name->field_val) || !validBindList(o.values)) {
            _QZwError = QZW_ERR_BAD_ARGUMENT;
            return failAt(i);
        }
    }
    Conn* c = writeConn(0);
    if (!c) return -1;
    Txn t(*c);
    if (!t.ok()) return -1;
    for (int i = 0; i < count; ++i)
        if (!(ids[i] = makeObject(*c, objects[i].name, objects[i].values))) return failAt(i);
    // By now ids is filled in, but without the commit none of those objects exist, so failAt
    // clears them and passes count as the index.
    if (!t.commit()) return failAt(count);
    return 0;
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
    // requireObject is what turns an unknown id into an error, since deleteObject alone would
    // succeed on it.
    if (!t.ok() || !requireObject(*c, id) || !deleteObject(*c, id)) return -1;
    return t.commit() ? 0 : -1;
}

// A missing object does not stop the rest, while a failed statement returns before the commit.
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
    // Reported only after the commit, so this error does not mean that nothing was done: for 5, 6,
    // 7 with 6 missing, 5 and 7 are deleted and the call still returns the error.
    return missing ? fail(QZW_ERR_NO_SUCH_OBJECT) : 0;
}

// The result 0 covers both an object that is absent and a lookup that failed.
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
    // The null field name selects the lookup by id, which also demands a string field.
    return nameToObject(*c, fieldId, nullptr, name);
}

extern "C" QZwObjectId QZwDbNameToObjectId(QZwFieldId fieldId, const char* name) {
    return _QZwDbNameToObjectId(0, fieldId, name);
}

extern "C" QZwObjectId _QZwDbSelectionNameToObjectId(QZwDatabaseVersion v, const char* name) {
    Call call;
    Conn* c = connFor(v);
    if (!c) return 0;
    // The id 0 is a filler: nameToObject ignores it when a field name is given.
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

// The name is found but not reserved, as nothing is written. Another writer may take it before the
// caller uses it.
extern "C" char* QZwDbGetUniqObjectName(QZwFieldId fieldId, const char* base) {
    Call call;
    Conn* c = connFor(0);
    FieldDef f;
    std::string name;
    if (!c || !stringField(*c, fieldId, f)) return nullptr;
    // One read transaction, so the scan sees a single state.
    Txn t(*c, false);
    if (!t.ok() || !uniqueName(*c, fieldId, base, name)) return nullptr;
    // Only ends the read. Its result can be ignored because there are no changes to lose.
    t.commit();
    return dupText(name);
}
