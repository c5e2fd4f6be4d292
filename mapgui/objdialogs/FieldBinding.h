// The value model of the object dialogs: typed field values with a modified
// mark, their storage, bindings of field ids to values, and the list of
// bindings ordered by field id. Converts to and from the object database's
// records; records handed to the database library are malloc'ed throughout,
// since the library's free calls release them.
#pragma once

#include "model/HashList.h"
#include "qzlist.h"
#include "qzwtypes.h"

class FieldDataList;

// Kinds of FieldData beyond the field types 1-4.
enum { fieldDataList = 5, fieldDataCopiedList = 6 };

// What a value is built from: an integer, boolean or enumeration index, a
// string (copied), a library list (read into a new list), or a list
// (deep-copied).
struct FieldDataValue {
    FieldDataValue(int v) : i(v) {}
    FieldDataValue(const char* v) : s(v) {}
    FieldDataValue(const QZwListFieldValue* v) : lib(v) {}
    FieldDataValue(const FieldDataList* v) : list(v) {}
    int i = 0;
    const char* s = nullptr;
    const QZwListFieldValue* lib = nullptr;
    const FieldDataList* list = nullptr;
};

// One value or one list element.
class FieldData {
public:
    // kind 0: the kind is the type (a scalar); 5: a list read from value.lib;
    // 6: a deep copy of value.list. selected is kept as 1 only when it is 1.
    FieldData(int type, int kind, FieldDataValue value, int selected);
    ~FieldData();
    FieldData(const FieldData&) = delete;
    FieldData& operator=(const FieldData&) = delete;

    void setString(const char* text);
    void setList(const FieldDataList* list);
    void setList(int type, const QZwListFieldValue* list);
    // A new library list (null for a scalar).
    QZwListFieldValue* toValueList() const;
    void clear();

    int kind() const { return kind_; }
    int type() const { return type_; }
    int integerValue() const { return value_.i; }
    int booleanValue() const { return value_.i; }
    int enumValue() const { return value_.i; }
    const char* stringValue() const { return value_.s; }
    FieldDataList* list() const { return isList() ? value_.l : nullptr; }
    int selected() const { return selected_; }
    void setSelected(int s) { selected_ = s == 1 ? 1 : 0; }
    void setInteger(int v) { value_.i = v; }
    bool isList() const { return kind_ == fieldDataList || kind_ == fieldDataCopiedList; }

    int kind_ = 0;
    int type_ = 0;
    union {
        int i;
        char* s;
        FieldDataList* l;
    } value_{};
    int selected_ = 0;
};

// The owned elements of a list-valued field, in insertion order.
class FieldDataList : public _List {
public:
    FieldDataList();
    explicit FieldDataList(const FieldDataList* other);
    FieldDataList(int type, const QZwListFieldValue* list);
    ~FieldDataList() override;
    FieldDataList(const FieldDataList&) = delete;
    FieldDataList& operator=(const FieldDataList&) = delete;

    // Appends unless that very element is already in the list.
    void append(FieldData* element);
    int size() const;
    // A new library list, malloc'ed (strings too).
    QZwListFieldValue* toValueList() const;
    // New arrays, one entry per element (null for an empty list); the caller
    // frees them with delete[] (strings with deleteString).
    char** strings() const;
    int* integers() const;
    int* enumerations() const;
    // Writes the 1-based positions of the selected elements; their number.
    int selectedPositions(int* positions) const;
};

class FieldDataListIter : public _ListIter {
public:
    explicit FieldDataListIter(FieldDataList& list) : _ListIter(list) {}
    // The element under the cursor; ++ returns it and moves past it.
    FieldData* operator()() { return static_cast<FieldData*>(_ListIter::operator()()); }
    FieldData* operator++() { return static_cast<FieldData*>(_ListIter::operator++()); }
    FieldData* operator++(int) { return static_cast<FieldData*>(_ListIter::operator++(0)); }
};

// A field's value as the dialogs edit it.
class FieldValue {
public:
    FieldValue();
    // A list is read from value.lib (which may be null).
    FieldValue(int type, FieldDataValue value, bool isList, bool modified);
    explicit FieldValue(const QZwFieldValue* value);
    FieldValue(const FieldValue& other);
    FieldValue& operator=(const FieldValue&) = delete;
    ~FieldValue();

    void assign(const FieldValue& other);
    void setInteger(int v);
    void setBoolean(int v);
    void setEnumeration(int v);
    void setString(const char* s);
    void setList(const FieldDataList* list);
    void setValueList(const QZwListFieldValue* list);
    // A new library value, malloc'ed (a string or list inside it too).
    QZwFieldValue* toQZwFieldValue() const;

    void setModified(bool m) { modified_ = m; }
    bool modified() const { return modified_; }
    int type() const { return type_; }
    bool isList() const { return isList_; }
    int integerValue() const { return data_ ? data_->integerValue() : 0; }
    int booleanValue() const { return data_ ? data_->booleanValue() : 0; }
    int enumValue() const { return data_ ? data_->enumValue() : 0; }
    const char* stringValue() const { return data_ && !isList_ ? data_->stringValue() : nullptr; }
    FieldDataList* list() const { return data_ ? data_->list() : nullptr; }
    FieldData* data() const { return data_; }

    int type_ = 1;
    bool isList_ = false;
    bool modified_ = false;
    FieldData* data_ = nullptr;
};

class FieldBinding {
public:
    FieldBinding();
    explicit FieldBinding(const QZwFieldBinding* binding);
    FieldBinding(const FieldBinding& other);
    FieldBinding(QZwFieldId id, const FieldValue* value);
    FieldBinding& operator=(const FieldBinding&) = delete;
    ~FieldBinding();

    void setValue(const QZwFieldValue* value);
    void setValue(const FieldValue* value);
    // A new library value (malloc'ed), or null when there is no value.
    QZwFieldValue* toQZwFieldValue() const;

    QZwFieldId fieldId() const { return fieldId_; }
    FieldValue* value() const { return value_; }

    QZwFieldId fieldId_ = 0;
    FieldValue* value_ = nullptr;
};

// Owned bindings, one per field id, iterated in ascending unsigned field id.
class FieldBindList : public _HashList {
public:
    explicit FieldBindList(const QZwFieldBindList* list = nullptr);
    explicit FieldBindList(const FieldBindList* other);
    ~FieldBindList() override;
    FieldBindList(const FieldBindList&) = delete;
    FieldBindList& operator=(const FieldBindList&) = delete;

    // Takes the binding; one already held for its id is replaced and deleted.
    FieldBinding* add(FieldBinding* binding);
    FieldBinding* findBinding(QZwFieldId id);
    // Takes the binding out without deleting it.
    void remove(QZwFieldId id);
    int size();
    // New library lists (malloc'ed), in ascending field id; the last two keep
    // only capability or name fields as the atlas describes them. Free them
    // with freeBindList.
    QZwFieldBindList* toBindList();
    QZwFieldBindList* capabilityBindList();
    QZwFieldBindList* nameBindList();
    static void freeBindList(QZwFieldBindList* list);
    void merge(FieldBindList* other, bool overwrite, bool clearModified);

    unsigned long hash(const void* key) override;
    int keyCmp(const void* a, const void* b) override;
};

class FieldBindListIter : public _ListIter {
public:
    explicit FieldBindListIter(FieldBindList* list) : _ListIter(static_cast<_OrderList*>(list)) {}
    // The binding under the cursor; ++ returns it and moves past it.
    FieldBinding* operator()() { return static_cast<FieldBinding*>(_ListIter::operator()()); }
    FieldBinding* operator++() { return static_cast<FieldBinding*>(_ListIter::operator++()); }
    FieldBinding* operator++(int) { return static_cast<FieldBinding*>(_ListIter::operator++(0)); }
};

// The field_val of the first binding with the id in a library list, or null.
QZwFieldValue* findBoundValue(const QZwFieldBindList* list, QZwFieldId id);
