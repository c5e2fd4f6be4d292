// What the handlers of registration requests share: their error codes, the
// trace lines they write, the target application of a connection, the lock
// test, working copies, command lookup, menu path translation, registration
// file paths and the copies of texts and name-field lists they make.
#pragma once

#include <stddef.h>

#include "../RequestSupport.h"
#include "qzwtypes.h"

class App;
class AppInfo;
class Command;
class CommandList;
class Rule;

namespace regreq {

// The codes left in the map library's error variable.
enum RegError {
    errNone = 0,
    errNoApplication = 1,
    errNoMemory = 3,
    errUnknownFunction = 11,
    errNotLockHolder = 17,  // also: conflicts with what the work area has installed
    errNoAction = 30,
    errActionExists = 31,
    errNotApplicable = 32,
    errBadRule = 34,
    errBadMinSelected = 35,
    errBadMaxSelected = 36,
    errNoMenuItem = 40,
    errNoItemInfo = 42,
    errBadPrecedence = 44,
    errItemInMenu = 47,
    errItemHasFunctions = 48,
    errNoMenu = 50,
    errNameTaken = 51,
    errMenuHasParents = 52,
    errMenuHasItems = 53,
    errNoRegInfo = 55,
    errAppExists = 56,
    // Ours: a registration file that would lie outside the registration
    // directory (an absolute path elsewhere, a ".." step, a link leading out).
    errRegFileOutside = 57,
    errMapNotOpen = 91,
    errNoSubmap = 102,
    errToolExists = 201,
    errNoToolInfo = 202,
    errNoTool = 203,
    errBadSelMechanism = 204,
    errBadToolPrecedence = 205,
};

// Sets the error variable and answers -1, the failure result of the int
// requests.
int fail(int code);

// Trace records of the registration handlers: a failure text and an
// announcement such as "Calling qzwSetMenuItem.". The text is made here and
// goes into the record whole, under message number 0.
void traceFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));
void traceCall(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The connection's registered application (null for no connection record)
// and the texts handed on are those of every family.
using apireq::freeText;
using apireq::requester;

// The connection has an application: true. Otherwise the request's
// "Application unknown." failure is traced, the error is 1 and the answer
// false.
bool knownApp(AppInfo* info, const char* request);
// The common start of a changing request: the context's working copy, or
// null with the error set (1 with the request's trace, 17, 3).
App* changeStart(AppInfo* info, const char* request);
// The registration context, else the connection's own application.
App* contextApp(AppInfo* info);
// What reading requests read: the context's working copy when it has one.
App* readApp(App* app);
// The connection holds the registration update lock.
bool holdsLock(AppInfo* info);
// The application's working copy, made when there is none; null when it
// cannot be made.
App* workingCopy(App* app);

// The command of `table` with that command line and flags, entered (owned by
// `owner`) when the table has none; null when memory runs out. A null table
// makes a command that belongs to no table (the caller keeps it).
Command* chooseCommand(CommandList* table, const char* commandLine, unsigned long flags, const char* owner);

// A selection rule parsed from its text; null when the text is no rule.
Rule* parseRule(const char* text);

// The path kept for a registration file named in a request: an absolute name
// as it is, another one below the registration directory. Either way the
// result must lie inside the registration directory once every link and "."
// or ".." is resolved: a new text (malloc), or null with the error variable
// set (errRegFileOutside, or errNoMemory).
char* regFilePath(const char* name);

// A path in the connection's separator turned into the registry's "->", and
// back. A new text (malloc); null for null or when memory runs out. Every
// occurrence is replaced; the scan steps over whole multibyte characters; an
// empty separator replaces nothing.
char* replaceSeparator(const char* path, const char* from, const char* to);
char* pathFromConnection(AppInfo* info, const char* path);
char* pathToConnection(AppInfo* info, const char* path);

// A copy of a text the handlers hand on (malloc; null for null).
char* copyText(const char* text);

// Precedence of a request, 0 to 100, as stored (50 is unset) and back.
inline int storedPrecedence(int precedence) { return precedence == 50 ? -1 : precedence; }
inline int requestPrecedence(int stored) { return stored < 0 ? 50 : stored; }

}  // namespace regreq

namespace regreq {

// After the update's working copies were dropped or saved: every connection
// (and the caller) forgets the cursors that may walk lists of them, and a
// registration context that is no longer a registered application goes back
// to the connection's own. Pointers are compared, never followed.
void forgetUpdateState(AppInfo* caller);

}  // namespace regreq
