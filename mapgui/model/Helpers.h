// The map model's small allocation and string helpers.
#pragma once

#include "qzwrecords.h"

struct QZwObjectList;

// A copy made with new[]; null stays null; null when memory is exhausted.
char* copyString(const char* text);
// A non-empty text is copied into *out (0; -1 with *out null when memory is
// exhausted); a null or empty text gives null and 0.
int assignCopy(char** out, const char* text);
// Deletes a copy made by these helpers; null is ignored.
void deleteString(char* text);
// A deep copy of an argument vector: count + 1 entries, the last null.
void copyArgs(int count, char** vector, int* outCount, char*** outVector);
void freeArgs(int count, char** vector);
// A new object list with count 0 and room for n records (no array for 0).
// Allocated with malloc: the library's free calls release it.
QZwObjectList* allocObjectList(int n);
QZwObjectIdList* allocObjectIdList(int n);
// 1 when id is among the list's entries; 0 otherwise or for a null list.
int objectIdListContains(const QZwObjectIdList* list, QZwObjectId id);
