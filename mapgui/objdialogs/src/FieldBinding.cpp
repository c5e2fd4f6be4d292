/*
 * Keeps field values in objects that own their memory and converts them from and to the library's
 * malloc'ed records. Ownership nests: a bind list owns bindings held under their field ids, a
 * binding owns one value, a value owns one piece of data, and list data owns its elements. Library
 * records are copied on the way in and built anew on the way out. Edits go through the setters of
 * the value, which decide whether the modified flag is raised; merging two lists relies on that
 * flag. Allocations do not throw, so a value or its data may be null and is tested before use.
 */
#include "objdialogs/FieldBinding.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "model/Atlas.h"
#include "model/Field.h"
#include "model/Globals.h"
#include "model/Helpers.h"
#include "qzwdb.h"

namespace {

// Texts that go into library records: the library frees them with free().
char* libString(const char* s) { return s ? strdup(s) : nullptr; }

// Two nulls are equal, but null and an empty text differ, so setting "" where null was held counts
// as a change.
bool sameString(const char* a, const char* b) {
    if (!a || !b) return a == b;
    return strcmp(a, b) == 0;
}

// The id itself travels in the pointer bits, so a key needs no storage and must not be
// dereferenced.
const void* keyOf(QZwFieldId id) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(id)); }
QZwFieldId idOf(const void* key) { return static_cast<QZwFieldId>(reinterpret_cast<uintptr_t>(key)); }

}  // namespace

// ---- FieldData -------------------------------------------------------------------

FieldData::FieldData(int type, int kind, FieldDataValue value, int selected)
    : kind_(kind == 0 ? type : kind), type_(type), selected_(selected == 1 ? 1 : 0) {
    // For both list kinds type is the type of the elements. They differ in the member of value
    // that is read: a library record here, a list of our own in the next branch.
    if (kind_ == fieldDataList) {
        value_.l = new (std::nothrow) FieldDataList(type, value.lib);
    } else if (kind_ == fieldDataCopiedList) {
        value_.l = new (std::nothrow) FieldDataList(value.list);
    } else if (kind_ == qzwStringField) {
        value_.s = copyString(value.s);
    } else {
        value_.i = value.i;
    }
}

// The kind decides what is owned; an integer owns nothing.
FieldData::~FieldData() {
    if (isList()) {
        delete value_.l;
    } else if (kind_ == qzwStringField) {
        deleteString(value_.s);
    }
}

// Frees before it copies, so text must not be the string held here. FieldValue::setString keeps to
// this by returning early on equal text.
void FieldData::setString(const char* text) {
    deleteString(value_.s);
    value_.s = copyString(text);
}

// The old list goes before the new one is copied, so list must not be the one held. The kind is
// not touched either: the data must have been built as a list.
void FieldData::setList(const FieldDataList* list) {
    delete value_.l;
    value_.l = new (std::nothrow) FieldDataList(list);
}

void FieldData::setList(int type, const QZwListFieldValue* list) {
    delete value_.l;
    value_.l = new (std::nothrow) FieldDataList(type, list);
}

QZwListFieldValue* FieldData::toValueList() const {
    return isList() && value_.l ? value_.l->toValueList() : nullptr;
}

// What the value owned goes first, so clearing never leaks it.
void FieldData::clear() {
    if (isList()) {
        delete value_.l;
    } else if (kind_ == qzwStringField) {
        deleteString(value_.s);
    }
    // Without this reset the destructor would free the same memory again. Kind and type stay, so
    // cleared data can take a new value of its old kind.
    value_.l = nullptr;
    value_.i = 0;
    selected_ = 0;
}

// ---- FieldDataList ---------------------------------------------------------------

FieldDataList::FieldDataList() = default;

// A deep copy that carries the selected marks over. Elements are built with kind 0, which makes
// their type their kind, so an element is a plain string or integer and not a list itself.
FieldDataList::FieldDataList(const FieldDataList* other) {
    if (!other) return;
    FieldDataListIter it(*const_cast<FieldDataList*>(other));
    for (FieldData* d; (d = it++) != nullptr;) {
        FieldDataValue v = d->kind() == qzwStringField ? FieldDataValue(d->stringValue())
                                                        : FieldDataValue(d->integerValue());
        append(new (std::nothrow) FieldData(d->type(), 0, v, d->selected()));
    }
}

// The list's type picks the member read from each entry, as the entry carries none. A selected
// mark other than 1 is stored as 0 by the element's constructor, so 2 becomes 0.
FieldDataList::FieldDataList(int type, const QZwListFieldValue* list) {
    if (!list || !list->list) return;
    for (int i = 0; i < list->count; ++i) {
        const QZwListFieldEntry& e = list->list[i];
        FieldDataValue v = type == qzwStringField ? FieldDataValue(static_cast<const char*>(e.un.string_val))
                                                  : FieldDataValue(e.un.int_val);
        append(new (std::nothrow) FieldData(type, 0, v, e.selected));
    }
}

FieldDataList::~FieldDataList() {
    _ListIter it(this);
    while (void* p = it++) delete static_cast<FieldData*>(p);
}

// Takes ownership in every case, and callers may pass a failed allocation straight in. An element
// already held is left alone, since a second entry would make the destructor delete it twice. That
// search walks the whole list: appending 100 elements one by one costs 0 + 1 + ... + 99 = 4950
// comparisons.
void FieldDataList::append(FieldData* element) {
    if (!element) return;
    _ListIter it(this);
    while (void* p = it++) {
        if (p == element) return;
    }
    if (insert(element) != 0) delete element;   // no holder: the list does not take it
}

int FieldDataList::size() const { return _List::size(); }

// An empty list gives a record with count 0 and no entries; null means that memory ran out.
QZwListFieldValue* FieldDataList::toValueList() const {
    auto* out = static_cast<QZwListFieldValue*>(calloc(1, sizeof(QZwListFieldValue)));
    if (!out) return nullptr;
    int n = size();
    if (n == 0) return out;
    out->list = static_cast<QZwListFieldEntry*>(calloc(static_cast<size_t>(n), sizeof(QZwListFieldEntry)));
    if (!out->list) {
        free(out);
        return nullptr;
    }
    FieldDataListIter it(*const_cast<FieldDataList*>(this));
    for (FieldData* d; (d = it++) != nullptr;) {
        // The count doubles as the write index, so it matches the entries filled so far.
        QZwListFieldEntry& e = out->list[out->count++];
        if (d->kind() == qzwStringField) {
            e.un.string_val = libString(d->stringValue());
        } else {
            e.un.int_val = d->integerValue();
        }
        e.selected = d->selected();
    }
    return out;
}

// Null stands for an empty list as well as for a failed allocation. The array and its texts pass
// to the caller, who takes their number from size().
char** FieldDataList::strings() const {
    int n = size();
    if (n == 0) return nullptr;
    char** out = new (std::nothrow) char*[static_cast<size_t>(n)];
    if (!out) return nullptr;
    int i = 0;
    FieldDataListIter it(*const_cast<FieldDataList*>(this));
    for (FieldData* d; (d = it++) != nullptr;) out[i++] = copyString(d->stringValue());
    return out;
}

int* FieldDataList::integers() const {
    int n = size();
    if (n == 0) return nullptr;
    int* out = new (std::nothrow) int[static_cast<size_t>(n)];
    if (!out) return nullptr;
    int i = 0;
    FieldDataListIter it(*const_cast<FieldDataList*>(this));
    for (FieldData* d; (d = it++) != nullptr;) out[i++] = d->integerValue();
    return out;
}

int* FieldDataList::enumerations() const { return integers(); }

// The caller provides room for size() numbers, as all elements may be selected. Positions count
// from 1: with the second and fifth of five selected, positions starts with 2, 5 and the answer is
// 2.
int FieldDataList::selectedPositions(int* positions) const {
    int n = 0, pos = 0;
    FieldDataListIter it(*const_cast<FieldDataList*>(this));
    for (FieldData* d; (d = it++) != nullptr;) {
        ++pos;
        if (d->selected()) positions[n++] = pos;
    }
    return n;
}

// ---- FieldValue ------------------------------------------------------------------

FieldValue::FieldValue() : data_(new (std::nothrow) FieldData(qzwIntField, 0, 0, 0)) {}

// With isList set, value has to hold a library list record, because the data is built with the
// kind that reads that member.
FieldValue::FieldValue(int type, FieldDataValue value, bool isList, bool modified)
    : type_(type), isList_(isList), modified_(modified),
      data_(new (std::nothrow) FieldData(type, isList ? fieldDataList : 0, value, 0)) {}

namespace {

// The list test comes first because a list's field_type names its elements: a list of strings also
// has the string type, but its content is in list_val.
FieldDataValue fromRecord(const QZwFieldValue* v) {
    if (v->is_list) return FieldDataValue(static_cast<const QZwListFieldValue*>(v->un.list_val));
    if (v->field_type == qzwStringField) return FieldDataValue(static_cast<const char*>(v->un.string_val));
    return FieldDataValue(v->un.int_val);
}

}  // namespace

// Reads v at once, so it must not be null; the bindings test that before they construct a value.
FieldValue::FieldValue(const QZwFieldValue* v)
    : type_(v->field_type), isList_(v->is_list != 0), modified_(v->modified != 0),
      data_(new (std::nothrow) FieldData(v->field_type, v->is_list ? fieldDataList : 0, fromRecord(v), 0)) {}

FieldValue::FieldValue(const FieldValue& o) : type_(o.type_), isList_(o.isList_), modified_(o.modified_) {
    if (!o.data_) return;
    if (o.data_->isList()) {
        // The copy keeps this second list kind for life, so a test for list data has to accept
        // both kinds.
        data_ = new (std::nothrow) FieldData(type_, fieldDataCopiedList, FieldDataValue(o.data_->list()), 0);
    } else if (o.data_->kind() == qzwStringField) {
        data_ = new (std::nothrow) FieldData(type_, 0, FieldDataValue(o.data_->stringValue()), 0);
    } else {
        data_ = new (std::nothrow) FieldData(type_, 0, FieldDataValue(o.data_->integerValue()), 0);
    }
}

FieldValue::~FieldValue() { delete data_; }

// Goes by the kind held here, not by the other's, so both should be of the same kind. Type and
// list flag stay, and the other's modified flag is not taken over: the setters raise ours if they
// see a change.
void FieldValue::assign(const FieldValue& other) {
    if (!data_) return;
    switch (data_->kind()) {
    case qzwIntField: setInteger(other.integerValue()); break;
    case qzwBooleanField: setBoolean(other.booleanValue()); break;
    case qzwStringField: setString(other.stringValue()); break;
    case qzwEnumField: setEnumeration(other.enumValue()); break;
    // Neither list kind has a case of its own; both arrive here.
    default: setList(other.list()); break;
    }
}

// The flag records that an edit happened, not a difference from the start: 5 set to 7 and back to
// 5 stays modified, while setting 5 over 5 changes nothing.
void FieldValue::setInteger(int v) {
    if (!data_ || data_->integerValue() == v) return;
    modified_ = true;
    data_->setInteger(v);
}

void FieldValue::setBoolean(int v) { setInteger(v); }
void FieldValue::setEnumeration(int v) { setInteger(v); }

void FieldValue::setString(const char* s) {
    if (!data_ || sameString(data_->stringValue(), s)) return;
    modified_ = true;
    data_->setString(s);
}

// Compares addresses, not elements, so another list with equal content still counts as a change.
// The test also keeps the data from deleting the very list it is about to copy.
void FieldValue::setList(const FieldDataList* list) {
    if (!data_ || data_->list() == list) return;
    modified_ = true;
    data_->setList(list);
}

// Makes no comparison: any call marks the value modified, even with an unchanged list.
void FieldValue::setValueList(const QZwListFieldValue* list) {
    if (!data_) return;
    data_->setList(type_, list);
    modified_ = true;
}

// The modified flag goes out with the record, so it survives a round trip. A value without data
// gives a record whose content is zero.
QZwFieldValue* FieldValue::toQZwFieldValue() const {
    auto* v = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
    if (!v) return nullptr;
    v->is_list = isList_ ? 1 : 0;
    v->field_type = type_;
    v->modified = modified_ ? 1 : 0;
    if (!data_) return v;
    if (isList_) {
        v->un.list_val = data_->toValueList();
    } else if (data_->kind() == qzwStringField) {
        v->un.string_val = libString(data_->stringValue());
    } else {
        v->un.int_val = data_->integerValue();
    }
    return v;
}

// ---- FieldBinding ----------------------------------------------------------------

FieldBinding::FieldBinding() = default;

FieldBinding::FieldBinding(const QZwFieldBinding* b)
    : fieldId_(b->field_id), value_(b->field_val ? new (std::nothrow) FieldValue(b->field_val) : nullptr) {}

FieldBinding::FieldBinding(const FieldBinding& o)
    : fieldId_(o.fieldId_), value_(o.value_ ? new (std::nothrow) FieldValue(*o.value_) : nullptr) {}

FieldBinding::FieldBinding(QZwFieldId id, const FieldValue* value)
    : fieldId_(id), value_(value ? new (std::nothrow) FieldValue(*value) : nullptr) {}

FieldBinding::~FieldBinding() { delete value_; }

// Replaces the value outright: type and modified flag come from the record, and null leaves the
// binding without a value.
void FieldBinding::setValue(const QZwFieldValue* value) {
    delete value_;
    value_ = value ? new (std::nothrow) FieldValue(value) : nullptr;
}

// Unlike the record version, null is ignored and a value already there is kept and assigned to, so
// it is marked modified only on a change. A first value is copied together with its flag.
void FieldBinding::setValue(const FieldValue* value) {
    if (!value) return;
    if (value_) {
        value_->assign(*value);
    } else {
        value_ = new (std::nothrow) FieldValue(*value);
    }
}

QZwFieldValue* FieldBinding::toQZwFieldValue() const { return value_ ? value_->toQZwFieldValue() : nullptr; }

// ---- FieldBindList ---------------------------------------------------------------

FieldBindList::FieldBindList(const QZwFieldBindList* list) : _HashList(50, 3, 3, 0.333f) {
    if (!list || !list->fields) return;
    // When an id occurs twice in the record, the later entry wins, because add replaces the
    // binding held.
    for (int i = 0; i < list->count; ++i) add(new (std::nothrow) FieldBinding(&list->fields[i]));
}

FieldBindList::FieldBindList(const FieldBindList* other) : _HashList(50, 3, 3, 0.333f) {
    if (!other) return;
    FieldBindListIter it(const_cast<FieldBindList*>(other));
    for (FieldBinding* b; (b = it++) != nullptr;) add(new (std::nothrow) FieldBinding(*b));
}

FieldBindList::~FieldBindList() {
    FieldBindListIter it(this);
    for (FieldBinding* b; (b = it++) != nullptr;) delete b;
}

// Owns the binding from the call on, even on failure, when it is deleted and null returned;
// callers go on with the returned pointer. Pointers to a replaced binding become invalid.
FieldBinding* FieldBindList::add(FieldBinding* binding) {
    if (!binding) return nullptr;
    // One binding per id: the newer one replaces the one held.
    if (FieldBinding* old = findBinding(binding->fieldId())) {
        // Adding a held binding again must stop here, or it would be deleted as its own
        // predecessor.
        if (old == binding) return binding;
        remove(old->fieldId());
        delete old;
    }
    if (!_HashList::insert(keyOf(binding->fieldId()), binding)) {
        delete binding;
        return nullptr;
    }
    return binding;
}

FieldBinding* FieldBindList::findBinding(QZwFieldId id) { return static_cast<FieldBinding*>(find(keyOf(id))); }

// Takes the binding out without deleting it, so whoever removes one must keep or delete it.
void FieldBindList::remove(QZwFieldId id) { _HashList::remove(keyOf(id)); }

int FieldBindList::size() { return _HashList::size(); }

namespace {

// A new library list of the bindings that keep() accepts, malloc'ed.
template <class Keep>
QZwFieldBindList* buildList(FieldBindList* self, Keep keep) {
    auto* out = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
    if (!out) return nullptr;
    int n = self->size();
    if (n > 0) {
        // Room for all bindings, though keep may accept fewer: with 2 of 5 accepted, five entries
        // are allocated and count is 2.
        out->fields = static_cast<QZwFieldBinding*>(calloc(static_cast<size_t>(n), sizeof(QZwFieldBinding)));
        if (!out->fields) {
            free(out);
            return nullptr;
        }
    }
    FieldBindListIter it(self);
    for (FieldBinding* b; (b = it++) != nullptr && out->count < n;) {
        if (!keep(b)) continue;
        QZwFieldBinding& e = out->fields[out->count++];
        e.field_id = b->fieldId();
        e.field_val = b->toQZwFieldValue();
    }
    return out;
}

template <class Test>
QZwFieldBindList* fieldsWhere(FieldBindList* self, Test test) {
    QZwFieldBindList* out = buildList(self, [&](FieldBinding* b) {
        // Whether a field is a name or a capability is known only to the atlas, so without one, or
        // for an id it does not know, the binding is left out.
        Field* f = atlas ? atlas->getField(b->fieldId()) : nullptr;
        return f && test(f);
    });
    // Sorted here, whereas toBindList hands out the order in which the table is walked.
    _QZwSortFieldBindList(out);
    return out;
}

}  // namespace

QZwFieldBindList* FieldBindList::toBindList() {
    return buildList(this, [](FieldBinding*) { return true; });
}

QZwFieldBindList* FieldBindList::capabilityBindList() {
    return fieldsWhere(this, [](Field* f) { return f->isCapability(); });
}

QZwFieldBindList* FieldBindList::nameBindList() {
    return fieldsWhere(this, [](Field* f) { return f->isName(); });
}

void FieldBindList::freeBindList(QZwFieldBindList* list) { QZwDbFreeFieldBindList(list); }

// Ids missing here are copied in; for ids in both, the other's value wins only with overwrite and
// if it is modified. With 1=5 here and 1=7 (modified), 2=3 there, the result is 1=7, 2=3 with
// overwrite and 1=5, 2=3 without.
void FieldBindList::merge(FieldBindList* other, bool overwrite, bool clearModified) {
    // Merging a list into itself leaves it as it is, modified flags included, even with
    // clearModified.
    if (!other || other == this) return;
    FieldBindListIter it(other);
    for (FieldBinding* b; (b = it++) != nullptr;) {
        FieldBinding* e = findBinding(b->fieldId());
        if (!e) {
            e = add(new (std::nothrow) FieldBinding(*b));
            if (!e) continue;
        } else if (overwrite && b->value() && b->value()->modified()) {
            e->setValue(b->value());
        }
        // Also reached for a binding that was not overwritten, so flags are cleared for all ids
        // the other list has; bindings found only here keep theirs.
        if (clearModified && e->value()) e->value()->setModified(false);
    }
}

unsigned long FieldBindList::hash(const void* key) { return idOf(key); }

// Compared instead of subtracted, as a difference squeezed into an int could come out with the
// wrong sign.
int FieldBindList::keyCmp(const void* a, const void* b) {
    QZwFieldId x = idOf(a), y = idOf(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// Null means that the id is absent or that it is bound without a value. The first match is
// returned and still belongs to the list.
QZwFieldValue* findBoundValue(const QZwFieldBindList* list, QZwFieldId id) {
    if (!list || !list->fields) return nullptr;
    for (int i = 0; i < list->count; ++i) {
        if (list->fields[i].field_id == id) return list->fields[i].field_val;
    }
    return nullptr;
}
