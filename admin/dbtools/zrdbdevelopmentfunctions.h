// Helpers shared by the object-database command-line tools: start-up checks,
// field types and classes, a field's value as text, and lists of object ids
// in which objects that failed a test are marked instead of removed.
#pragma once

#include <stddef.h>

#include "qzwdb.h"
#include "qzwrecords.h"

// Written over the id of an object that failed a selection test. Marked
// entries stay in their list and sort after every real object id.
#define EXCLUDED_ID 999999999

// Pseudo-types beside the database's four: the object's own id (field 0) and
// membership of a collection.
enum { kObjectIdFieldType = -1, kCollectionFieldType = -2 };

// Field classes of GetFieldClass.
enum { kBooleanClass = 0, kNumberClass = 1, kListClass = 2, kTextClass = 3 };

// The result of QZwDbInit.
int InitObjectDatabase();
// A non-zero initResult ends the tool (status 1) with the database message.
int CheckObjectDatabase(int initResult);
// Ends the tool (status 1) with the daemon message when zrcold cannot be
// reached.
int CheckCollectionDaemon();
// Closes the database and exits with the status: 0 after the work, 1 when
// a field or a collection the tool was asked for is not there.
[[noreturn]] void ExitTool(int status = 0);

// The field's type; a field without a definition ends the tool.
int GetFieldType(QZwFieldId id);
int GetFieldClass(QZwFieldId id);

// The value of the object's field as text ("Null" for a missing value), in
// a buffer that the next call reuses; null on an allocation failure or for
// a field without a definition.
const char* GetFieldValueText(QZwObjectId object, QZwFieldId field);

QZwObjectIdList* ListAllObjects();
QZwObjectIdList* SortIdsAscending(QZwObjectIdList* list);
QZwObjectIdList* SortIdsDescending(QZwObjectIdList* list);
int CountMatched(const QZwObjectIdList* list);
int CountFailed(const QZwObjectIdList* list);
// Marks every entry of a that b does not hold.
void IntersectIds(QZwObjectIdList* a, QZwObjectIdList* b);
// Marks every entry of all that matching holds; the result is a new header
// (free it with free()) over all's own entries.
QZwObjectIdList* ExcludeIds(QZwObjectIdList* all, QZwObjectIdList* matching);

size_t PositionAfterColon(const char* text);
size_t PositionOfChar(const char* text, char c);
void PrintObjectIds(const QZwObjectIdList* list);
// Replaces characters that would break a delimited report line by "-".
char* SanitizeText(char* text);
