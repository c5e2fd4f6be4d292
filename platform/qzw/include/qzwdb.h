// The object database: objects, their typed fields and values, shared by the
// map program, the daemons and the tools of the station.
//
// Storage. Each database is a directory /usr/QZ/databases/<name>/ holding the
// SQLite file objects.db (WAL mode, so readers never wait for a writer and
// many processes can share it) and the snapshot copies under snapshots/.
// Files are 0660 and the directory 02770, group qz when that group exists.
// QZwDbInit opens the default database and fails when it does not exist: a
// database is made only by QZwDbMakeDbDir or the install step.
//
// Conventions.
//  - Every call sets _QZwError: 0 on success, a QZW_ERR_ code on failure.
//  - Calls that return an id return 0 on failure; calls that return a status
//    return 0 (QZwDbUnsetFieldValues: 1) on success and -1 on failure.
//  - Texts and records that calls return are new malloc blocks that belong to
//    the caller; release texts with free() and records with the matching
//    QZwDbFree... call.
//  - Forms with a leading underscore take a QZwDatabaseVersion first: 0 is the
//    live database, another value the snapshot taken under that time.
//    Snapshots are read-only.
//  - Name fields (flag QZW_NAME_FIELD) are scalar strings, and a value names at
//    most one object: a write that would give a second object the same name
//    fails with QZW_ERR_NAME_IN_USE and changes nothing.
//  - Each write call is one transaction: it happens entirely or not at all.
//  - The calls are safe to use from several threads; they are serialised.
//  - Look-ups by name, field definitions and field reads are answered from
//    the process's memory until a commit may have changed them: any commit
//    of another process, any of this one's (values and names), or one of
//    this one's that changes fields (definitions). The first call after it
//    reads the database again.
#pragma once

#include <stddef.h>

#include "qzwtypes.h"

// Error codes of the object database (also texts of QZwErrorMsg). Codes
// outside this list are the map API's; QZwErrorMsg knows those too.
enum {
    QZW_ERR_NONE = 0,
    QZW_ERR_NO_MEMORY = 3,
    QZW_ERR_NOT_INITIALIZED = 23,   // no QZwDbInit yet, or after QZwDone
    QZW_ERR_UNREACHABLE = 24,       // missing, unreadable, locked, moved away or damaged
    QZW_ERR_NO_SUCH_FIELD = 62,
    QZW_ERR_NAME_IN_USE = 63,       // a name field value that another object holds
    QZW_ERR_FIELD_EXISTS = 64,      // a field of that name with another type or flags
    QZW_ERR_TOO_LONG = 65,          // a text, list or enumeration beyond its limit
    QZW_ERR_BAD_ARGUMENT = 66,      // null, empty or out-of-range argument
    QZW_ERR_WRONG_TYPE = 67,        // the value does not fit the field's type
    QZW_ERR_NO_VALUE = 69,          // the object has no value in that field
    QZW_ERR_NO_SUCH_ENUM = 70,      // an enumeration name or value the field lacks
    QZW_ERR_NO_SUCH_SNAPSHOT = 71,
    QZW_ERR_SNAPSHOT_EXISTS = 72,
    QZW_ERR_READ_ONLY = 73,         // a write into a snapshot
    QZW_ERR_STORAGE = 74,           // the storage failed in an unexpected way
    QZW_ERR_NO_SUCH_OBJECT = 80
};

// Limits, in bytes without the final NUL, and in elements.
enum {
    QZW_MAX_FIELD_NAME = 255,
    QZW_MAX_STRING_VALUE = 4095,
    QZW_MAX_LIST_COUNT = 65536,
    QZW_MAX_ENUM_COUNT = 4096,
    QZW_MAX_DB_NAME = 64
};

// Field ids fixed for every database. Other fields get ids from
// QZW_FIRST_DYNAMIC_FIELD_ID on; ids below it are kept for the field
// definition files (qzw_fields).
enum {
    QZW_SELECTION_NAME_FIELD_ID = 10,
    QZW_FIRST_DYNAMIC_FIELD_ID = 1000
};

extern "C" {

// ---- errors --------------------------------------------------------------------

// The code of the last failure. Map code sets it too.
extern int _QZwError;
int QZwError(void);
// A static text for any code; never null.
const char* QZwErrorMsg(int code);

// ---- set-up, names and directories -----------------------------------------------

// Opens the default database (QZwDbGetDefDbName). 0, or -1 (24 when it does not
// exist or cannot be opened). Calling it again while open is harmless.
int QZwDbInit(void);
int _QZwDbInit(void);
// Closes the database and every open snapshot.
void QZwDone(void);
void _QZwDbDone(void);
// Registers a callback run once when an open database goes away under the
// caller (its file removed or replaced, or the storage failing). Up to 16.
typedef void (*QZwDbShutdownProc)(void* clientData);
int QZwDbOnShutdown(QZwDbShutdownProc proc, void* clientData);

// The default database name: the environment's QZWDB_NAME when that is a valid
// name, else "default". Static text.
const char* QZwDbGetDefDbName(void);
const char* _QZwDbGetDefDbName(void);
// "/usr/QZ/databases/<name>/<component>" (component may be null or empty: the
// database directory). A null or empty name is the default one. Null for an
// invalid name (letters, digits, '.', '_', '-', not starting with '.').
// The text lives in the calling thread until its next call; do not free it.
const char* _QZwDbBuildDbPath(const char* name, const char* component);
// Makes the database directory and an empty database in it when absent; an
// existing database is left as it is. 0, or -1 with errno set.
int QZwDbMakeDbDir(const char* name);
int _QZwDbMakeDbDir(const char* name);

// Station extensions for tools: open or make the database in an explicit
// directory instead of under /usr/QZ/databases (the install step, benchmarks).
int QZwDbInitAt(const char* directory);
int QZwDbMakeDbAt(const char* directory);

// ---- snapshots -------------------------------------------------------------------

// Copies the live database as it is now; later reads with that version see
// this copy. Fails when a snapshot of that version exists.
int QZwDbTakeSnapshot(QZwDatabaseVersion version);
int _QZwDbTakeSnapshot(QZwDatabaseVersion version);
// Closes this process's handle on the snapshot; the copy stays.
int _QZwDbCloseSnapshot(QZwDatabaseVersion version);
// Removes the snapshot copy. Version 0 (the live database) is refused.
int QZwDbDeleteDatabase(QZwDatabaseVersion version);
int _QZwDbDeleteDatabase(QZwDatabaseVersion version);

// ---- batches ---------------------------------------------------------------------

// The calls between a begin and its end change the live database together:
// the end commits them all (commit non-zero) or none (0). Each call inside
// still fails whole, leaving nothing of itself. Pairs nest; only the
// outermost end commits. The database's write lock is held from the begin
// to the end, so other writers wait: a batch is one short piece of work.
// 0 on success, -1 with the error set.
int QZwDbBeginBatch(void);
int QZwDbEndBatch(int commit);

// The look-ups between a begin and its end (one bulk request's) read the
// live database through one read transaction, taken at the first look-up
// that the library's memory cannot answer, instead of one each. It never
// keeps a writer waiting; it is let go and taken again every few tens of
// milliseconds, so a long span still sees what others commit, and a write
// of this process ends it first. Pairs nest. 0, leaving the error code as
// it was, or -1 with the error set (an end without a begin).
int QZwDbBeginReads(void);
int QZwDbEndReads(void);

// ---- objects ---------------------------------------------------------------------

// A new object. With a binding of a name field (a string value), the object
// gets that name; when the field is not "Selection Name" the object also gets
// a unique selection name made from the value. Without a binding the object
// has no fields at all.
QZwObjectId QZwDbCreateObject(const QZwFieldBinding* nameBinding);
// QZwDbCreateObject followed by QZwDbSetFieldValues of the values, in one
// transaction: the object appears with all its values or not at all.
QZwObjectId QZwDbCreateObjectWithValues(const QZwFieldBinding* nameBinding, const QZwFieldBindList* values);
QZwObjectId QZwDbCreateObjectBySelectionName(const char* selectionName);
QZwObjectId QZwDbCreateObjectByHostname(const char* hostname);
// One object of QZwDbCreateObjects: the arguments QZwDbCreateObjectWithValues
// takes (either may be null).
typedef struct {
    const QZwFieldBinding* name;
    const QZwFieldBindList* values;
} QZwDbNewObject;
// Makes count objects, each as QZwDbCreateObjectWithValues would, in one
// transaction, and puts their ids in ids (count entries, in order); names
// must differ among the new objects as they must from the stored ones. All or
// nothing: 0, or -1 with no object made, every id 0 and, when failed is not
// null, *failed the index of the object that could not be made (count for a
// failure of the whole, such as the commit's).
int QZwDbCreateObjects(const QZwDbNewObject* objects, int count, QZwObjectId* ids, int* failed);
// Deletes objects and all their values. DeleteObjects deletes those that exist
// and fails (80) when any did not.
int QZwDbDeleteObject(QZwObjectId id);
int QZwDbDeleteObjects(const QZwObjectIdList* ids);
// 1 when it exists, else 0.
int _QZwDbDoesObjectExist(QZwDatabaseVersion v, QZwObjectId id);
int QZwDbDoesObjectExist(QZwObjectId id);

// The object whose field holds exactly that string, or 0 (80 when none).
QZwObjectId QZwDbNameToObjectId(QZwFieldId fieldId, const char* name);
QZwObjectId _QZwDbNameToObjectId(QZwDatabaseVersion v, QZwFieldId fieldId, const char* name);
QZwObjectId QZwDbSelectionNameToObjectId(const char* name);
QZwObjectId _QZwDbSelectionNameToObjectId(QZwDatabaseVersion v, const char* name);
QZwObjectId QZwDbHostnameToObjectId(const char* hostname);
// New texts, or null.
char* QZwDbObjectIdToSelectionName(QZwObjectId id);
char* _QZwDbObjectIdToSelectionName(QZwDatabaseVersion v, QZwObjectId id);
char* QZwDbObjectIdToHostname(QZwObjectId id);
char* _QZwDbObjectIdToHostname(QZwDatabaseVersion v, QZwObjectId id);
// 0, or -1 (63 when another object has the name).
int QZwDbSetSelectionName(QZwObjectId id, const char* name);
int QZwDbSetHostname(QZwObjectId id, const char* hostname);
// A new text that no object holds in that name field now: the base itself
// when free, else the base followed by "#<n>" with the smallest free n. A null
// base is "Object". Null on failure.
char* QZwDbGetUniqObjectName(QZwFieldId fieldId, const char* base);

// ---- fields ----------------------------------------------------------------------

// The id of a new field. Creating a field that exists with the same type and
// flags gives its id; with another type or flags it fails (64).
QZwFieldId QZwDbCreateField(const char* name, int type, unsigned int flags);
// The same with a chosen id below QZW_FIRST_DYNAMIC_FIELD_ID (field
// definition files).
QZwFieldId QZwDbCreateFieldWithId(QZwFieldId id, const char* name, int type, unsigned int flags);
// Deletes the field, its enumeration names and every value of it.
int QZwDbDeleteField(QZwFieldId id);
QZwFieldId QZwDbFieldNameToFieldId(const char* name);
QZwFieldId _QZwDbFieldNameToFieldId(QZwDatabaseVersion v, const char* name);
char* QZwDbFieldIdToFieldName(QZwFieldId id);
QZwFieldInfo* QZwDbGetFieldInfo(QZwFieldId id);
QZwFieldInfo* _QZwDbGetFieldInfo(QZwDatabaseVersion v, QZwFieldId id);
// The fields that have any of the flags, all fields for 0, by id.
QZwFieldList* QZwDbListFields(unsigned int flags);
QZwFieldList* _QZwDbListFields(QZwDatabaseVersion v, unsigned int flags);

// ---- enumerations ----------------------------------------------------------------

// The names of an enumeration field; null (69) when it has none.
QZwEnumConstants* QZwDbGetEnumConstants(QZwFieldId id);
QZwEnumConstants* _QZwDbGetEnumConstants(QZwDatabaseVersion v, QZwFieldId id);
// Replaces all names / appends the names the field lacks. Names are unique,
// not empty.
int QZwDbSetEnumConstants(QZwFieldId id, const QZwEnumConstants* names);
int QZwDbAppendEnumConstants(QZwFieldId id, const QZwEnumConstants* names);
// The value of a name, or -1; the name of a value (new text), or null.
int QZwDbGetEnumValue(QZwFieldId id, const char* name);
char* QZwDbGetEnumName(QZwFieldId id, int value);

// ---- values ----------------------------------------------------------------------

// A new value (list fields: the list), or null (69 when unset).
QZwFieldValue* QZwDbGetFieldValue(QZwObjectId obj, QZwFieldId fid);
QZwFieldValue* _QZwDbGetFieldValue(QZwDatabaseVersion v, QZwObjectId obj, QZwFieldId fid);
// Typed reads of scalar fields. Without a value (or on failure, see
// _QZwError): integer -1, Boolean 0, enumeration value -1, texts null.
int QZwDbGetFieldIntegerValue(QZwObjectId obj, QZwFieldId fid);
int QZwDbGetFieldBooleanValue(QZwObjectId obj, QZwFieldId fid);
char* QZwDbGetFieldStringValue(QZwObjectId obj, QZwFieldId fid);
char* _QZwDbGetFieldStringValue(QZwDatabaseVersion v, QZwObjectId obj, QZwFieldId fid);
int QZwDbGetFieldEnumByValue(QZwObjectId obj, QZwFieldId fid);
char* QZwDbGetFieldEnumByName(QZwObjectId obj, QZwFieldId fid);

// All values of an object, by field id / those of its name fields / of its
// capability fields. Null (69) when there are none.
QZwFieldBindList* QZwDbGetFieldValues(QZwObjectId obj);
QZwFieldBindList* _QZwDbGetFieldValues(QZwDatabaseVersion v, QZwObjectId obj);
QZwFieldBindList* QZwDbGetNameFieldValues(QZwObjectId obj);
QZwFieldBindList* _QZwDbGetNameFieldValues(QZwDatabaseVersion v, QZwObjectId obj);
QZwFieldBindList* QZwDbGetCapabilityFieldValues(QZwObjectId obj);
QZwFieldBindList* _QZwDbGetCapabilityFieldValues(QZwDatabaseVersion v, QZwObjectId obj);
// One entry per id, in the list's order; entries without a value have a null
// field_value.
QZwObjectFieldList* QZwDbGetFieldValuesByObjects(const QZwObjectIdList* ids, QZwFieldId fid);
QZwObjectFieldList* _QZwDbGetFieldValuesByObjects(QZwDatabaseVersion v, const QZwObjectIdList* ids,
                                                  QZwFieldId fid);

// Writes. The value must match the field: its type, list or not, enumeration
// values within the names (when the field has names). Setting an empty list
// unsets the field.
int QZwDbSetFieldValue(QZwObjectId obj, QZwFieldId fid, const QZwFieldValue* value);
int QZwDbSetFieldIntegerValue(QZwObjectId obj, QZwFieldId fid, int value);
int QZwDbSetFieldBooleanValue(QZwObjectId obj, QZwFieldId fid, int value);
int QZwDbSetFieldStringValue(QZwObjectId obj, QZwFieldId fid, const char* value);
int QZwDbSetFieldEnumByValue(QZwObjectId obj, QZwFieldId fid, int value);
int QZwDbSetFieldEnumByName(QZwObjectId obj, QZwFieldId fid, const char* name);
// All bindings in one transaction.
int QZwDbSetFieldValues(QZwObjectId obj, const QZwFieldBindList* values);
int _QZwDbSetFieldValues(QZwDatabaseVersion v, QZwObjectId obj, const QZwFieldBindList* values);
// Unsetting a field that has no value is not an error.
int QZwDbUnsetFieldValue(QZwObjectId obj, QZwFieldId fid);
// 1 on success, -1 on failure.
int QZwDbUnsetFieldValues(QZwObjectId obj, const QZwFieldIdList* fields);

// ---- searches --------------------------------------------------------------------

// The objects, by id, whose field equals the binding's value (a list field
// matches when any element equals a scalar value, or when the whole list
// equals a list value). Several bindings must all match; a null or empty
// binding list gives every object. Null on failure.
QZwObjectIdList* QZwDbListObjectsByFieldValue(const QZwFieldBinding* binding);
QZwObjectIdList* _QZwDbListObjectsByFieldValue(QZwDatabaseVersion v, const QZwFieldBinding* binding);
QZwObjectIdList* QZwDbListObjectsByFieldValues(const QZwFieldBindList* bindings);
QZwObjectIdList* _QZwDbListObjectsByFieldValues(QZwDatabaseVersion v, const QZwFieldBindList* bindings);
// Of the given ids, in their order, those whose string field (or an element
// of a string list) matches the extended regular expression anywhere.
QZwObjectIdList* _QZwDbGetStringFieldMatches(QZwDatabaseVersion v, const QZwObjectIdList* ids,
                                             QZwFieldId fid, const char* pattern);

// ---- counters --------------------------------------------------------------------

// Adds 1 to an integer field of each object (an unset value counts as 0).
// Objects that do not exist are passed over.
int QZwDbIncFieldValue(const QZwObjectIdList* ids, QZwFieldId fid);
int _QZwDbIncFieldValue(QZwDatabaseVersion v, const QZwObjectIdList* ids, QZwFieldId fid);
// Subtracts 1 (never below 0). The result lists the objects whose value went
// from 1 to 0 (an empty list when wantReached is 0); null on failure.
QZwObjectIdList* QZwDbDecFieldValue(const QZwObjectIdList* ids, QZwFieldId fid, int wantReached);
QZwObjectIdList* _QZwDbDecFieldValue(QZwDatabaseVersion v, const QZwObjectIdList* ids, QZwFieldId fid,
                                     int wantReached);

// ---- freeing and copying ---------------------------------------------------------

void QZwDbFreeFieldValue(QZwFieldValue* value);
void QZwDbFreeFieldBindList(QZwFieldBindList* list);
void QZwDbFreeObjectIdList(QZwObjectIdList* list);
void QZwDbFreeObjectFieldList(QZwObjectFieldList* list);
void QZwDbFreeFieldInfo(QZwFieldInfo* info);
void QZwDbFreeFieldList(QZwFieldList* list);
void QZwDbFreeEnumConstants(QZwEnumConstants* names);
void QZwDbFreeFieldIdList(QZwFieldIdList* list);

// New deep copies (a value as one block), or null.
QZwFieldValue* _QZwDbCopyFieldValue(const QZwFieldValue* value);
QZwFieldBinding* _QZwDbCopyFieldBinding(const QZwFieldBinding* binding);
QZwFieldInfo* _QZwDbCopyFieldInfo(const QZwFieldInfo* info);
// Frees a binding made by _QZwDbCopyFieldBinding (record and value).
void QZwDbFreeFieldBinding(QZwFieldBinding* binding);

// Orders the list's bindings by ascending field id (as unsigned numbers);
// bindings of one id keep their order. A null list is left alone.
void _QZwSortFieldBindList(QZwFieldBindList* list);

}  // extern "C"
