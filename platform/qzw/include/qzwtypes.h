// Records of the object database as callers see them: field definitions,
// typed field values, bindings of fields to values, enumeration names and the
// per-object value lists.
//
// Every record is a plain malloc layout. What the library hands out the caller
// releases with the QZwDbFree... calls of qzwdb.h, and those calls release
// records that callers assemble themselves just as well, as long as every
// pointer in them came from malloc (or is null).
//
// One exception to "one block per pointer": a QZwFieldValue handed out by the
// library is a single block that carries its own texts and list, so a caller
// may also release it with one plain free(). QZwDbFreeFieldValue knows such
// inner pointers and does not free them twice.
#pragma once

#include "qzwrecords.h"   // QZwObjectId, QZwObjectIdList

typedef unsigned int QZwFieldId;

// When a copy of the database was taken: 0 is the live database, any other
// value the creation time of a snapshot (see _QZwDbTakeSnapshot).
typedef long QZwDatabaseVersion;

// Field types.
enum QZwFieldType {
    qzwIntField = 1,        // Integer32
    qzwBooleanField = 2,
    qzwStringField = 3,
    qzwEnumField = 4        // an index into the field's enumeration names
};

// Field flags (bits of field_flags).
enum {
    QZW_LIST_FIELD = 0x1,        // the value is a list of elements of field_type
    QZW_NAME_FIELD = 0x2,        // a string that names at most one object
    QZW_CAPABILITY_FIELD = 0x4,
    QZW_LOCATE_FIELD = 0x8,
    QZW_GENERAL_FIELD = 0x10,    // shown in the general display
    QZW_ALL_FIELD_FLAGS = 0x1f
};

struct QZwFieldInfo {
    QZwFieldId field_id;
    char* field_name;
    int field_type;              // QZwFieldType
    unsigned int field_flags;
};

struct QZwFieldList {
    int count;
    QZwFieldInfo* field_list;    // count records, each with its own field_name
};

// The names of an enumeration field: value v is names[v].
struct QZwEnumConstants {
    int count;
    char** names;
};

// One element of a list value.
struct QZwListFieldEntry {
    union {
        int int_val;
        int bool_val;
        char* string_val;        // may be null
        int enum_val;
    } un;
    int selected;
};

struct QZwListFieldValue {
    int count;
    QZwListFieldEntry* list;
};

struct QZwFieldValue {
    int is_list;                 // 1: un.list_val holds the elements
    int field_type;              // QZwFieldType; of the elements for a list
    union {
        int int_val;
        int bool_val;            // 0 or 1
        char* string_val;
        int enum_val;
        QZwListFieldValue* list_val;
    } un;
    int modified;                // kept for callers; the database ignores it
};

struct QZwFieldBinding {
    QZwFieldId field_id;
    QZwFieldValue* field_val;
};

struct QZwFieldBindList {
    int count;
    QZwFieldBinding* fields;
};

struct QZwFieldIdList {
    int count;
    QZwFieldId* field_ids;
};

// The value of one field for one object; field_value is null when the object
// has no value there (or does not exist).
struct QZwObjectField {
    QZwObjectId object_id;
    QZwFieldValue* field_value;
};

struct QZwObjectFieldList {
    int count;
    QZwObjectField* objects;
};
