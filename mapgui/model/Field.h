// A field definition of the object database as the map program keeps it, and
// the cache that indexes the definitions by id and by name.
#pragma once

#include "model/Containers.h"
#include "qzwtypes.h"

class Field {
public:
    Field(long snapshotTime, QZwFieldId fieldId);
    Field(long snapshotTime, const char* fieldName);
    Field(long snapshotTime, QZwFieldInfo* info);
    Field(const char* name, int type, unsigned int flags);
    ~Field();

    long snapshotTime() const;
    QZwFieldInfo* info() const;
    bool hasInfo() const;
    QZwFieldId fieldId() const;
    const char* name() const;
    int type() const;
    unsigned int flags() const;
    bool isInteger() const;
    bool isBoolean() const;
    bool isString() const;
    bool isEnumeration() const;
    bool isList() const;
    bool isName() const;
    bool isCapability() const;
    bool isLocate() const;
    // The values of an enumeration field, read on first use; null otherwise.
    QZwEnumConstants* enumConstants();
    // 0, or -1 for a field that is not an enumeration of the current database.
    int setEnumConstants(QZwEnumConstants* values);
    void print(int verbose);

    long snapshotTime_ = 0;
    QZwFieldInfo* info_ = nullptr;
    QZwEnumConstants* enumConstants_ = nullptr;
};

// The field definitions of one object-database version, by id and by name;
// the cache owns every field in it.
class FieldCache {
public:
    explicit FieldCache(long snapshotTime);
    ~FieldCache();
    FieldCache(const FieldCache&) = delete;
    FieldCache& operator=(const FieldCache&) = delete;

    void add(Field* field);
    void remove(Field* field);
    void clear();
    Field* getField(QZwFieldId fieldId);
    Field* getField(const char* fieldName);
    // A new list of the cached fields (they stay the cache's), or null.
    FieldList* fieldList();
    Field* createField(const char* name, int type, unsigned int flags);
    void print(int verbose);

    FieldTable* byId = nullptr;        // owned
    FieldNameTable* byName = nullptr;  // owned
    long snapshotTime = 0;
};
