// The searches of the locate dialogs over one open map or snapshot, across all
// its submaps: by selection name, comment or another object-database field
// (objects), and by symbol type, status or label (symbols). Searches over
// object-database fields ask the map library, whose answers are object ids,
// then keep the objects this map holds. A search that returns no list says
// why in locateError.
#pragma once

#include "qzwrecords.h"
#include "qzwtypes.h"

class Map;
class MapObjectList;
class MapSymbolList;

// Values of locateError.
enum { locateNoError = 0, locateBadPattern = 1, locateDatabaseError = 2 };
// The field that holds an object's selection name.
enum { selectionNameFieldId = 10 };
// Most object ids asked for string matches in one request.
enum { stringMatchBatchSize = 6000 };

// Set by every search before it returns.
extern int locateError;

// Results are new lists the caller deletes. Patterns are POSIX basic
// expressions, case-sensitive.
MapObjectList* locateByName(Map* map, const char* text, bool exact);
// Null only for an invalid pattern.
MapObjectList* locateByComment(Map* map, const char* pattern);
// The list's first binding.
MapObjectList* locateByAttribute(Map* map, QZwFieldBindList* list, bool exact);
// Never null. Strings compare whole and case-sensitively; none is "".
MapSymbolList* locateByType(Map* map, const char* fullTypeName);
MapSymbolList* locateByStatus(Map* map, int status);
MapSymbolList* locateByLabel(Map* map, const char* label);

// The map objects of the ids that are on the map, in id order; releases the
// id list.
MapObjectList* objectsOnMap(Map* map, QZwObjectIdList* ids);

// Id lists are released with QZwDbFreeObjectIdList.
QZwObjectIdList* exactFieldMatches(Map* map, QZwFieldBinding* binding);
// 0 or 1 id; null when the database failed (a name that is not there is no
// failure).
QZwObjectIdList* nameToObjectIdList(Map* map, const char* name, QZwFieldId field);
// *dst becomes its ids followed by those of src (*dst may be null); src stays
// the caller's.
void appendObjectIdList(QZwObjectIdList** dst, QZwObjectIdList* src);
QZwObjectIdList* selectionNameMatches(const char* pattern, Map* map);
// The map's objects whose string field matches, asked in batches; null when
// an answer is missing or the map has no objects.
QZwObjectIdList* stringFieldMatches(const char* pattern, QZwFieldId field, Map* map);
