// The map program's session and the calls a map tool makes round it: the
// names of objects (a host name, else the selection name), highlighting by
// name, field names and their bindings, and the end of the program with a
// modal box.
#pragma once

#include "qzwapi.h"

// Joins the session; endProc (may be null) runs when the map program ends
// it, actionProc (may be null) takes every action. 0, or the library's code
// (said on standard error, except code 15).
int connectToMap(const char* program, void* clientData, void (*endProc)(int), QZwActionCallbackProc actionProc);

// The names of a list of objects, or of the map's selection when objects is
// null, one at a time: the caller frees each. Null at the end.
char* firstSelectionName(QZwObjectIdList* objects, const QZwMapInfo* map);
char* nextSelectionName();
// All of them at once, copies in a new array (free with _QZfreeArgv); an
// empty list gives count 0 and no array. -1 with no selection or no memory.
int getSelectionNames(QZwObjectIdList* objects, const QZwMapInfo* map, int* count, char*** names);

// Highlights the objects of those names on the map (the open map when
// null); names that are no object's are passed over. The library's result,
// or -1 when no name was an object's.
int highlightObjectsByName(const QZwMapInfo* map, int count, char** names, int clearFirst);

// A binding list of the fields of a null-ended array of names, each without
// a value (an unknown field keeps id 0); null for no names or a failure.
QZwFieldBindList* fieldNamesToBindList(char** names);
// The names of a binding list's fields, null-ended (an unknown field gives
// ""); null on a failure.
char** fieldIdsToNames(const QZwFieldBindList* list);

// The end of the program on a map library error: codes 3 and 6 end it at
// once (exitProc run first), any other shows the exit box. A second call
// ends the program at once.
[[noreturn]] void mapErrorHandler(void (*exitProc)(int), int code, const char* file, int line);
// The modal box the operator answers before the program ends with status 1
// (exitProc run first); without a shell the text goes to standard error.
[[noreturn]] void showExitDialog(void (*exitProc)(int), const char* format, ...)
    __attribute__((format(printf, 2, 3)));
[[noreturn]] void internalError(void (*exitProc)(int), const char* text, const char* file, int line);
// The exit box's OK.
[[noreturn]] void exitDialogOk();

// Set once the operator was shown an exit box; exit boxes are modal while
// tellUserModal is set.
extern bool toldUser;
extern bool tellUserModal;
