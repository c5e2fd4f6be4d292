// Field values of objects: typed reads and writes, lists, unsetting, all
// values of one object and one field's values for many objects.
#include <cstdlib>
#include <cstring>

#include "internal.h"

namespace qzwdb {

// The return value says only whether the question could be answered; the answer itself goes into
// exists. It is looked for in the ids already found during the batch, then in the connection's
// memory, and only then in the objects table. False means an SQL error, never a missing object.
bool objectExists(Conn& c, QZwObjectId id, bool& exists) {
    const bool batched = state().batchConn == &c && inTransaction(c);
    // The assignment serves twice: it sets the answer and returns true for success.
    if (batched && c.batchObjects.count(id) != 0) return exists = true;
    // Inside a write transaction the memory holds no objects: its own
    // changes may have made or removed them.
    uint64_t gen = c.readHeld ? c.readGen : c.memo.generation(c.db());
    // The memory answers for one generation of the database, so the same gen must be used to look
    // up here and to keep the answer below.
    if (c.memo.exists(gen, id, exists)) return true;
    Stmt q(c, "SELECT 1 FROM objects WHERE id = ?1");
    if (!q.ok()) return false;
    q.bind(1, id);
    int rc = q.step();
    // Both a row and the end of the rows are good answers here, meaning present and absent. Any
    // other code is a failure, and nothing is remembered for it.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return sqlFail(c, rc), false;
    exists = rc == SQLITE_ROW;
    c.memo.keepExists(gen, id, exists);
    // Only ids that were found join the batch's set, so an absent one is asked for again, and an
    // object made later in the batch can still be found.
    if (batched && exists) c.batchObjects.insert(id);
    return true;
}

// False covers two cases that differ in the error left behind: the lookup failed, or it worked and
// the object is absent, which gives QZW_ERR_NO_SUCH_OBJECT. Callers use it both as a guard before
// writes and to choose the error after an empty read.
bool requireObject(Conn& c, QZwObjectId id) {
    bool exists = false;
    if (!objectExists(c, id, exists)) return false;
    if (!exists) return fail(QZW_ERR_NO_SUCH_OBJECT), false;
    return true;
}

namespace {

// The stored rows of one value, without telling "unset" from "no object".
bool fetchRows(Conn& c, QZwObjectId obj, QZwFieldId fid, std::vector<Element>& out) {
    // The order by seq gives a list back as it was stored, because writeElements numbers the
    // elements by their index. Rows are added to out without clearing it, so callers pass an empty
    // vector; no rows leaves it empty and still returns true.
    Stmt q(c, "SELECT ival, sval, selected FROM vals WHERE object_id = ?1 AND field_id = ?2 ORDER BY seq");
    if (!q.ok()) return false;
    q.bind(1, obj).bind(2, fid);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        Element e;
        e.num = q.colInt(0);
        // A null sval and an empty text are different values: only the null leaves hasText false.
        if (!q.colNull(1)) {
            e.hasText = true;
            e.text = q.colText(1);
        }
        e.selected = static_cast<int>(q.colInt(2));
        out.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE) return sqlFail(c, rc), false;
    return true;
}

// How many enum values a field defines, from memory or by a count. Zero is a valid result, so
// failure is told through ok alone.
int enumCount(Conn& c, QZwFieldId fid, bool& ok) {
    ok = true;
    uint64_t gen = memoGeneration(c);
    int n = 0;
    if (c.memo.enumCount(gen, fid, n)) return n;
    Stmt q(c, "SELECT count(*) FROM enums WHERE field_id = ?1");
    // From here until the count has been read, each early return reports failure.
    ok = false;
    if (!q.ok()) return 0;
    q.bind(1, fid);
    int rc = q.step();
    if (rc != SQLITE_ROW) return sqlFail(c, rc), 0;
    ok = true;
    n = static_cast<int>(q.colInt(0));
    c.memo.keepEnumCount(gen, fid, n);
    return n;
}

// Checks one value from a caller against the field's type and puts it into e. enums is used for
// enum fields only, and inList only decides whether a string may lack its text.
bool elementFrom(const FieldDef& f, int num, const char* text, int selected, bool inList, int enums,
                 Element& e) {
    e.selected = selected ? 1 : 0;
    switch (f.type) {
    case qzwStringField:
        if (!text) {
            // A list may hold an element without text; a single value may not.
            if (!inList) return fail(QZW_ERR_BAD_ARGUMENT), false;
            return true;
        }
        if (!checkText(text, QZW_MAX_STRING_VALUE, !f.isName())) return false;
        e.hasText = true;
        e.text = text;
        return true;
    case qzwBooleanField:
        // Whatever is not zero is stored as 1, so a caller's 5 reads back as 1.
        e.num = num ? 1 : 0;
        return true;
    case qzwEnumField:
        // With three enum values defined, 0 to 2 pass while 3 and -1 are refused. A count of 0
        // sets no upper limit, so such a field takes any number that is not negative.
        if (num < 0 || (enums > 0 && num >= enums)) return fail(QZW_ERR_NO_SUCH_ENUM), false;
        e.num = num;
        return true;
    default:
        e.num = num;
        return true;
    }
}

// The field of an id for a read of one scalar type (67 when it is another).
Conn* scalarField(QZwDatabaseVersion v, QZwFieldId fid, int type, FieldDef& f) {
    Conn* c = connFor(v);
    if (!c || !loadField(*c, fid, f)) return nullptr;
    // A list field is refused even when its elements are of the wanted type, since a scalar read
    // has room for one element only.
    if (f.type != type || f.isList()) return failWith<Conn*>(QZW_ERR_WRONG_TYPE, nullptr);
    return c;
}

// The common path of the typed getters: it checks the type, reads the elements and moves the first
// one out. front() has an element to give because readElements returns false for an empty result.
bool readScalar(QZwDatabaseVersion v, QZwObjectId obj, QZwFieldId fid, int type, Element& out) {
    FieldDef f;
    Conn* c = scalarField(v, fid, type, f);
    if (!c) return false;
    std::vector<Element> elems;
    if (!readElements(*c, obj, f, elems)) return false;
    out = std::move(elems.front());
    return true;
}

// A single value of a field that names nothing is written with one
// statement (writeElements).
bool oneStatement(Conn& c, QZwFieldId fid) {
    FieldDef f;
    // Callers evaluate this before their own Txn is built, so inTransaction is true only for a
    // transaction that was already open around the call.
    return inTransaction(c) && loadField(c, fid, f) && !f.isList() && !f.isName();
}

// The path of the setters for one field. Field, object and value are all checked inside the
// transaction that writes, and commit is reached only when each step has succeeded. Returns 0, or
// -1 on failure.
int setValue(QZwObjectId obj, QZwFieldId fid, const QZwFieldValue& value) {
    Conn* c = writeConn(0);
    if (!c) return -1;
    Txn t(*c, true, oneStatement(*c, fid));
    if (!t.ok()) return -1;
    FieldDef f;
    std::vector<Element> elems;
    if (!loadField(*c, fid, f) || !requireObject(*c, obj) || !valueToElements(*c, f, &value, elems) ||
        !writeElements(*c, obj, f, elems))
        return -1;
    return t.commit() ? 0 : -1;
}

QZwFieldValue scalar(int type, int num) {
    // Zeroing the whole value leaves is_list at 0, which valueToElements needs to accept it for a
    // field that is no list.
    QZwFieldValue v{};
    v.field_type = type;
    v.un.int_val = num;
    return v;
}

// The values of an object whose fields have any of the flags (all for 0).
QZwFieldBindList* valuesOf(QZwDatabaseVersion v, QZwObjectId obj, unsigned flags) {
    Conn* c = connFor(v);
    if (!c) return nullptr;
    // Rows are gathered per field first, because the size of the result array is known only once
    // all of them have been read.
    struct Pending {
        FieldDef f;
        std::vector<Element> elems;
    };
    std::vector<Pending> found;
    {
        // Ordering by field_id brings the rows of one field together, so comparing with the last
        // entry is enough to group them; seq then keeps each list in order. A ?2 of 0 turns the
        // flag filter off.
        Stmt q(*c,
               "SELECT v.field_id, f.type, f.flags, v.ival, v.sval, v.selected FROM vals v"
               " JOIN fields f ON f.id = v.field_id"
               " WHERE v.object_id = ?1 AND (?2 = 0 OR (f.flags & ?2) != 0) ORDER BY v.field_id, v.seq");
        if (!q.ok()) return nullptr;
        q.bind(1, obj).bind(2, flags);
        int rc;
        while ((rc = q.step()) == SQLITE_ROW) {
            QZwFieldId fid = static_cast<QZwFieldId>(q.colInt(0));
            // Rows for fields 3, 3 and 7 give two entries, the first with two elements and the
            // second with one. Only id, type and flags are filled in here, which is what this
            // function has for makeValue.
            if (found.empty() || found.back().f.id != fid) {
                Pending p;
                p.f.id = fid;
                p.f.type = static_cast<int>(q.colInt(1));
                p.f.flags = static_cast<unsigned>(q.colInt(2));
                found.push_back(std::move(p));
            }
            Element e;
            e.num = q.colInt(3);
            if (!q.colNull(4)) {
                e.hasText = true;
                e.text = q.colText(4);
            }
            e.selected = static_cast<int>(q.colInt(5));
            found.back().elems.push_back(std::move(e));
        }
        if (rc != SQLITE_DONE) return sqlFail(*c, rc), nullptr;
    }
    // No rows can mean a missing object, an object without values, or one with no value whose
    // field has the wanted flags. The first gets its error from requireObject, the other two get
    // QZW_ERR_NO_VALUE.
    if (found.empty()) {
        if (requireObject(*c, obj)) fail(QZW_ERR_NO_VALUE);
        return nullptr;
    }
    auto* list = static_cast<QZwFieldBindList*>(zalloc(sizeof(QZwFieldBindList)));
    if (!list) return nullptr;
    list->fields = static_cast<QZwFieldBinding*>(zalloc(found.size() * sizeof(QZwFieldBinding)));
    if (!list->fields) {
        free(list);
        return nullptr;
    }
    for (const Pending& p : found) {
        QZwFieldBinding& b = list->fields[list->count];
        b.field_id = p.f.id;
        // count is raised only after the value has been made, so on a failure it covers just the
        // finished bindings when the list is freed.
        if (!(b.field_val = makeValue(p.f, p.elems))) {
            QZwDbFreeFieldBindList(list);
            return nullptr;
        }
        ++list->count;
    }
    return list;
}

}  // namespace

// Reads one value through the connection's memory and treats an unset value as a failure. True
// therefore guarantees at least one element in out.
bool readElements(Conn& c, QZwObjectId obj, const FieldDef& f, std::vector<Element>& out) {
    out.clear();
    uint64_t gen = c.memo.generation(c.db());
    if (const std::vector<Element>* seen = c.memo.value(gen, obj, f.id)) {
        out = *seen;
    } else {
        if (!fetchRows(c, obj, f.id, out)) return false;
        // An empty result is remembered too, so asking again for an unset value does not read its
        // rows again; the check below still picks the error each time.
        c.memo.keepValue(gen, obj, f.id, out);
    }
    if (!out.empty()) return true;
    if (requireObject(c, obj)) fail(QZW_ERR_NO_VALUE);
    return false;
}

// Turns a caller's value into the elements that writeElements stores, writing nothing itself. On
// failure out may hold the elements converted so far, so it is of use only when this returns true.
bool valueToElements(Conn& c, const FieldDef& f, const QZwFieldValue* v, std::vector<Element>& out) {
    out.clear();
    if (!v) return fail(QZW_ERR_BAD_ARGUMENT), false;
    // is_list counts as set for any nonzero number. Nothing is converted between types: an integer
    // value for a boolean field is refused.
    if (v->field_type != f.type || (v->is_list != 0) != f.isList()) return fail(QZW_ERR_WRONG_TYPE), false;
    int enums = 0;
    if (f.type == qzwEnumField) {
        bool ok = false;
        // The count is fetched once per value and shared by all elements of a list.
        enums = enumCount(c, f.id, ok);
        if (!ok) return false;
    }
    if (!f.isList()) {
        Element e;
        // Only a string field has its text pointer passed on; the other types get null. For a
        // string, elementFrom does not look at the number.
        if (!elementFrom(f, v->un.int_val, f.type == qzwStringField ? v->un.string_val : nullptr, 0, false,
                         enums, e))
            return false;
        out.push_back(std::move(e));
        return true;
    }
    const QZwListFieldValue* l = v->un.list_val;
    if (!l || l->count == 0) return true;   // an empty list: no value
    if (l->count < 0 || !l->list) return fail(QZW_ERR_BAD_ARGUMENT), false;
    if (l->count > QZW_MAX_LIST_COUNT) return fail(QZW_ERR_TOO_LONG), false;
    out.reserve(static_cast<size_t>(l->count));
    for (int i = 0; i < l->count; ++i) {
        const QZwListFieldEntry& en = l->list[i];
        Element e;
        if (!elementFrom(f, en.un.int_val, f.type == qzwStringField ? en.un.string_val : nullptr, en.selected,
                         true, enums, e))
            return false;
        out.push_back(std::move(e));
    }
    return true;
}

// Deleting no rows also ends in SQLITE_DONE, so unsetting a value that is not set succeeds. The
// object's existence is left to the caller to check.
bool unsetValue(Conn& c, QZwObjectId obj, QZwFieldId fid) {
    Stmt d(c, "DELETE FROM vals WHERE object_id = ?1 AND field_id = ?2");
    if (!d.ok()) return false;
    d.bind(1, obj).bind(2, fid);
    int rc = d.step();
    if (rc != SQLITE_DONE) return sqlFail(c, rc), false;
    return true;
}

// Replaces the stored rows of one value with elems; an empty elems leaves the value unset. With
// fresh the old rows are not removed, so the caller must know that there are none.
bool writeElements(Conn& c, QZwObjectId obj, const FieldDef& f, const std::vector<Element>& elems, bool fresh) {
    // A single value of a field that names nothing has one row at most: it
    // is replaced in place. A name's row must not take another object's
    // name away, so it is removed and inserted (the unique index refuses a
    // name in use), as is every list.
    const bool inPlace = !fresh && !f.isList() && !f.isName() && elems.size() == 1;
    // Without this removal a list cut from five elements to two would keep its old rows with seq 2
    // to 4.
    if (!fresh && !inPlace && !unsetValue(c, obj, f.id)) return false;
    Stmt ins(c, inPlace ? "INSERT OR REPLACE INTO vals(object_id, field_id, seq, ival, sval, selected, is_name)"
                          " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)"
                        : "INSERT INTO vals(object_id, field_id, seq, ival, sval, selected, is_name)"
                          " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!ins.ok()) return false;
    for (size_t i = 0; i < elems.size(); ++i) {
        const Element& e = elems[i];
        ins.bind(1, obj).bind(2, f.id).bind(3, static_cast<int64_t>(i));
        // Numbers and text use separate columns, with the other one null. A list element without
        // text has null in both, which fetchRows reads back as hasText false.
        if (f.type == qzwStringField) {
            ins.bindNull(4);
            if (e.hasText) ins.bind(5, e.text.c_str());
            else ins.bindNull(5);
        } else {
            ins.bind(4, e.num).bindNull(5);
        }
        ins.bind(6, e.selected).bind(7, f.isName() ? 1 : 0);
        int rc = ins.step();
        // The statement is reset for the next element before the result is looked at; rc already
        // holds the outcome.
        ins.reset();
        if (rc != SQLITE_DONE) return sqlFail(c, rc), false;
    }
    return true;
}

}  // namespace qzwdb

using namespace qzwdb;

// ---- reads --------------------------------------------------------------------------

extern "C" QZwFieldValue* _QZwDbGetFieldValue(QZwDatabaseVersion v, QZwObjectId obj, QZwFieldId fid) {
    Call call;
    Conn* c = connFor(v);
    FieldDef f;
    std::vector<Element> elems;
    if (!c || !loadField(*c, fid, f) || !readElements(*c, obj, f, elems)) return nullptr;
    return makeValue(f, elems);
}

extern "C" QZwFieldValue* QZwDbGetFieldValue(QZwObjectId obj, QZwFieldId fid) {
    return _QZwDbGetFieldValue(0, obj, fid);
}

// A failed read gives -1, which a field may also hold, so the return value alone does not tell the
// two apart.
extern "C" int QZwDbGetFieldIntegerValue(QZwObjectId obj, QZwFieldId fid) {
    Call call;
    Element e;
    return readScalar(0, obj, fid, qzwIntField, e) ? static_cast<int>(e.num) : -1;
}

// A failed read gives 0, the same as a stored false.
extern "C" int QZwDbGetFieldBooleanValue(QZwObjectId obj, QZwFieldId fid) {
    Call call;
    Element e;
    return readScalar(0, obj, fid, qzwBooleanField, e) ? static_cast<int>(e.num) : 0;
}

extern "C" char* _QZwDbGetFieldStringValue(QZwDatabaseVersion v, QZwObjectId obj, QZwFieldId fid) {
    Call call;
    Element e;
    if (!readScalar(v, obj, fid, qzwStringField, e)) return nullptr;
    return dupText(e.text);
}

extern "C" char* QZwDbGetFieldStringValue(QZwObjectId obj, QZwFieldId fid) {
    return _QZwDbGetFieldStringValue(0, obj, fid);
}

// Here -1 can stand for failure alone as far as values written through this code go, since
// elementFrom refuses negative enum numbers.
extern "C" int QZwDbGetFieldEnumByValue(QZwObjectId obj, QZwFieldId fid) {
    Call call;
    Element e;
    return readScalar(0, obj, fid, qzwEnumField, e) ? static_cast<int>(e.num) : -1;
}

extern "C" char* QZwDbGetFieldEnumByName(QZwObjectId obj, QZwFieldId fid) {
    Call call;
    Element e;
    if (!readScalar(0, obj, fid, qzwEnumField, e)) return nullptr;
    Conn* c = connFor(0);
    Stmt q(*c, "SELECT name FROM enums WHERE field_id = ?1 AND value = ?2");
    if (!q.ok()) return nullptr;
    q.bind(1, fid).bind(2, e.num);
    int rc = q.step();
    if (rc == SQLITE_ROW) return dupText(q.colText(0));
    // A stored number may have no name: elementFrom accepts any number from 0 up while the field
    // defines no enum values.
    if (rc == SQLITE_DONE) return failWith<char*>(QZW_ERR_NO_SUCH_ENUM, nullptr);
    return sqlFail(*c, rc), nullptr;
}

extern "C" QZwFieldBindList* _QZwDbGetFieldValues(QZwDatabaseVersion v, QZwObjectId obj) {
    Call call;
    return valuesOf(v, obj, 0);
}

extern "C" QZwFieldBindList* QZwDbGetFieldValues(QZwObjectId obj) { return _QZwDbGetFieldValues(0, obj); }

// An object that has values but none in a name field gives null with QZW_ERR_NO_VALUE, not an
// empty list.
extern "C" QZwFieldBindList* _QZwDbGetNameFieldValues(QZwDatabaseVersion v, QZwObjectId obj) {
    Call call;
    return valuesOf(v, obj, QZW_NAME_FIELD);
}

extern "C" QZwFieldBindList* QZwDbGetNameFieldValues(QZwObjectId obj) { return _QZwDbGetNameFieldValues(0, obj); }

extern "C" QZwFieldBindList* _QZwDbGetCapabilityFieldValues(QZwDatabaseVersion v, QZwObjectId obj) {
    Call call;
    return valuesOf(v, obj, QZW_CAPABILITY_FIELD);
}

extern "C" QZwFieldBindList* QZwDbGetCapabilityFieldValues(QZwObjectId obj) {
    return _QZwDbGetCapabilityFieldValues(0, obj);
}

// Gives one entry per id, in the caller's order and with repeated ids kept. An object that is
// missing or has no value is no error: its entry has a null field_value.
extern "C" QZwObjectFieldList* _QZwDbGetFieldValuesByObjects(QZwDatabaseVersion v, const QZwObjectIdList* ids,
                                                             QZwFieldId fid) {
    Call call;
    if (!ids || ids->count < 0 || (ids->count > 0 && !ids->object_ids))
        return failWith<QZwObjectFieldList*>(QZW_ERR_BAD_ARGUMENT, nullptr);
    Conn* c = connFor(v);
    FieldDef f;
    if (!c || !loadField(*c, fid, f)) return nullptr;
    auto* list = static_cast<QZwObjectFieldList*>(zalloc(sizeof(QZwObjectFieldList)));
    if (!list) return nullptr;
    list->objects = static_cast<QZwObjectField*>(zalloc(static_cast<size_t>(ids->count) * sizeof(QZwObjectField)));
    if (!list->objects) {
        free(list);
        return nullptr;
    }
    // One read transaction: every object is read in the same state.
    Txn t(*c, false);
    if (!t.ok()) {
        QZwDbFreeObjectFieldList(list);
        return nullptr;
    }
    std::vector<Element> elems;
    for (int i = 0; i < ids->count; ++i) {
        QZwObjectField& entry = list->objects[i];
        entry.object_id = ids->object_ids[i];
        // The count takes in the current entry before its value is made. Its field_value is still
        // null from zalloc if a step below fails and the list is freed.
        list->count = i + 1;
        elems.clear();
        // fetchRows is used instead of readElements because the latter would turn an unset value
        // into a failure of the whole call.
        if (!fetchRows(*c, entry.object_id, fid, elems)) {
            QZwDbFreeObjectFieldList(list);
            return nullptr;
        }
        if (!elems.empty() && !(entry.field_value = makeValue(f, elems))) {
            QZwDbFreeObjectFieldList(list);
            return nullptr;
        }
    }
    t.commit();
    return list;
}

extern "C" QZwObjectFieldList* QZwDbGetFieldValuesByObjects(const QZwObjectIdList* ids, QZwFieldId fid) {
    return _QZwDbGetFieldValuesByObjects(0, ids, fid);
}

// ---- writes --------------------------------------------------------------------------

extern "C" int QZwDbSetFieldValue(QZwObjectId obj, QZwFieldId fid, const QZwFieldValue* value) {
    Call call;
    if (!value) return fail(QZW_ERR_BAD_ARGUMENT);
    return setValue(obj, fid, *value);
}

extern "C" int QZwDbSetFieldIntegerValue(QZwObjectId obj, QZwFieldId fid, int value) {
    Call call;
    return setValue(obj, fid, scalar(qzwIntField, value));
}

extern "C" int QZwDbSetFieldBooleanValue(QZwObjectId obj, QZwFieldId fid, int value) {
    Call call;
    return setValue(obj, fid, scalar(qzwBooleanField, value));
}

extern "C" int QZwDbSetFieldStringValue(QZwObjectId obj, QZwFieldId fid, const char* value) {
    Call call;
    QZwFieldValue v{};
    v.field_type = qzwStringField;
    // The cast only fits the struct's member type; elementFrom copies the text and does not change
    // it. A null value is refused there, as a single string must have text.
    v.un.string_val = const_cast<char*>(value);
    return setValue(obj, fid, v);
}

extern "C" int QZwDbSetFieldEnumByValue(QZwObjectId obj, QZwFieldId fid, int value) {
    Call call;
    return setValue(obj, fid, scalar(qzwEnumField, value));
}

extern "C" int QZwDbSetFieldEnumByName(QZwObjectId obj, QZwFieldId fid, const char* name) {
    Call call;
    if (!checkText(name, QZW_MAX_STRING_VALUE)) return -1;
    // The name is turned into its number first, and the number then goes through the same checks
    // as in QZwDbSetFieldEnumByValue.
    int value = QZwDbGetEnumValue(fid, name);
    if (value < 0) return -1;
    return setValue(obj, fid, scalar(qzwEnumField, value));
}

// Sets many fields as one unit: the first one that fails returns before the commit. If a field is
// bound twice, the later binding replaces the earlier. An empty list succeeds as long as the
// object exists.
extern "C" int _QZwDbSetFieldValues(QZwDatabaseVersion v, QZwObjectId obj, const QZwFieldBindList* values) {
    Call call;
    if (!values || values->count < 0 || (values->count > 0 && !values->fields)) return fail(QZW_ERR_BAD_ARGUMENT);
    Conn* c = writeConn(v);
    if (!c) return -1;
    // The count is tested first, so fields[0] is read only when there is exactly one binding.
    Txn t(*c, true, values->count == 1 && oneStatement(*c, values->fields[0].field_id));
    if (!t.ok() || !requireObject(*c, obj)) return -1;
    std::vector<Element> elems;
    for (int i = 0; i < values->count; ++i) {
        const QZwFieldBinding& b = values->fields[i];
        FieldDef f;
        if (!loadField(*c, b.field_id, f) || !valueToElements(*c, f, b.field_val, elems) ||
            !writeElements(*c, obj, f, elems))
            return -1;
    }
    return t.commit() ? 0 : -1;
}

extern "C" int QZwDbSetFieldValues(QZwObjectId obj, const QZwFieldBindList* values) {
    return _QZwDbSetFieldValues(0, obj, values);
}

extern "C" int QZwDbUnsetFieldValue(QZwObjectId obj, QZwFieldId fid) {
    Call call;
    Conn* c = writeConn(0);
    if (!c) return -1;
    // One DELETE does the work for a field of any type, list or name, so oneStatement is not asked
    // here.
    Txn t(*c, true, true);
    FieldDef f;
    if (!t.ok() || !loadField(*c, fid, f) || !requireObject(*c, obj) || !unsetValue(*c, obj, fid)) return -1;
    return t.commit() ? 0 : -1;
}

// Unsets several fields in one transaction, and an unknown field id ends it before the commit.
// Fields that are already unset count as done.
extern "C" int QZwDbUnsetFieldValues(QZwObjectId obj, const QZwFieldIdList* fields) {
    Call call;
    if (!fields || fields->count < 0 || (fields->count > 0 && !fields->field_ids))
        return fail(QZW_ERR_BAD_ARGUMENT);
    Conn* c = writeConn(0);
    if (!c) return -1;
    Txn t(*c);
    if (!t.ok() || !requireObject(*c, obj)) return -1;
    for (int i = 0; i < fields->count; ++i) {
        FieldDef f;
        if (!loadField(*c, fields->field_ids[i], f) || !unsetValue(*c, obj, f.id)) return -1;
    }
    // Success is 1 here, while QZwDbUnsetFieldValue returns 0, so callers should test for a
    // negative result.
    return t.commit() ? 1 : -1;
}
