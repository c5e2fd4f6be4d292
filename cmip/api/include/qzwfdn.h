// OSI managed objects in the object database, found and made by their full
// distinguished name (FDN): field 12 "OSI Name" holds the name string (a
// name field, unique across the processes sharing the database), field 13
// "Syntax List" how its values are written (qzcdnstr.h).
//
// _QZwError after these calls: 0 on success, 63 when the FDN names another
// object or the object could not be made whole, 69 when no FDN is given or
// the object has none, 80 when there is no such object; other failures leave
// the database library's own code. Conversion failures are written to the
// standard error with their code (" Error in QZc call: %d").
#pragma once

#include "qzcrecords.h"
#include "qzwapi.h"
#include "qzwdb.h"

// The id of the object named fdn, 0 when none. Database 0 is the live one.
QZwObjectId QZwDbFDNToObjectId(QZcObject* fdn);
QZwObjectId _QZwDbFDNToObjectId(QZwDatabaseVersion dbId, QZcObject* fdn);

// The FDN of an object, or null; it lies in the parse's storage and is valid
// until the next conversion of a name string (do not free it).
QZcObject* QZwDbObjectIdToFDN(QZwObjectId objectId);
QZcObject* _QZwDbObjectIdToFDN(QZwDatabaseVersion dbId, QZwObjectId objectId);

// A new object named fdn, or 0. An object that was made but could not be
// given both fields is deleted again (0, 63), so a second process making the
// same FDN at the same moment leaves nothing behind.
QZwObjectId QZwDbCreateObjectByFDN(QZcObject* fdn);

// Gives obj_id the name fdn; 0, or -1 (63: another object holds it, 80: no
// such object).
int QZwDbSetFDN(QZwObjectId obj_id, QZcObject* fdn);

// A symbol on the open map's submap for the object named fdn, made first
// when there is none; the symbol's id, 0 on failure. Only in a map
// application (QZwInit).
QZwSymbolId QZwCreateSymbolByFDN(const QZwMapInfo* map, QZwSubmapId submapId, QZcObject* fdn,
                                 const char* symbolType, const char* label, QZwStatusType status,
                                 int statusSource, const QZwSymbolPosition* symbolPosition, unsigned int flags);

// What the last request of QZwCreateSymbolByFDN for a symbol gave: the
// symbol's id, or 0 when the map program made none. A call that found or
// made no object leaves it alone.
extern QZwSymbolId QZwFDNLastSymbolId;

// Field ids of the pair.
enum { QZW_OSI_NAME_FIELD_ID = 12, QZW_SYNTAX_LIST_FIELD_ID = 13 };
