// The process-wide caches of field definitions and enumeration constants that
// the object-database natives read values through: every field of the
// database is loaded once when the cache opens, and an enumeration's
// constants the first time one of its values is turned into text.
#pragma once

#include "qzhash.h"
#include "qzwdb.h"

class QZwdbFieldInfoHashtable : public _Hash {
public:
    // Loads every field definition of the open database (none when the list
    // cannot be read).
    QZwdbFieldInfoHashtable();
    ~QZwdbFieldInfoHashtable() override;

    // The cached definition, loaded from the database on a miss; null (with
    // a line on standard error) when the database has none.
    QZwFieldInfo* GetFieldInfo(QZwFieldId id);
    // A new list of copies of every cached definition in the table's order;
    // the caller frees it with QZwDbFreeFieldList.
    QZwFieldList* GetFieldList();
    // Takes ownership of the record unless the id is already cached (then the
    // record is freed and the cached one kept).
    QZwFieldInfo* Insert(QZwFieldId id, QZwFieldInfo* info);

    static QZwFieldInfo* CopyFieldInfo(const QZwFieldInfo* source);
    static void CopyFieldInfo(QZwFieldInfo* target, const QZwFieldInfo* source);
};

class QZwdbEnumConstantsHashtable : public _Hash {
public:
    QZwdbEnumConstantsHashtable();
    ~QZwdbEnumConstantsHashtable() override;

    // The field's constants, read from the database on a miss; null when it
    // has none (nothing is cached then, so a later call asks again).
    QZwEnumConstants* GetFieldEnumConstants(QZwFieldId id);
    QZwEnumConstants* Insert(QZwFieldId id, QZwEnumConstants* constants);
};

// Builds both caches anew (dropping earlier ones).
void OpenFieldInfoCache();
void CloseFieldInfoCache();
bool FieldInfoCacheIsOpen();

// Null when the cache is not open or the field has no definition.
QZwFieldInfo* GetFieldInfo(QZwFieldId id);
// As above; *pFieldWasAlreadyInCache becomes true exactly when the lookup
// added nothing to the cache (a failed load included).
QZwFieldInfo* GetFieldInfo(QZwFieldId id, bool* pFieldWasAlreadyInCache);
QZwEnumConstants* GetEnumConstants(QZwFieldId id);
// The name of the value; null when the field has no constants or the value
// is outside 0 to count - 1.
const char* GetEnumValueAsString(QZwFieldId id, int value);
// Null when the cache is not open.
QZwFieldList* GetFieldList();
