// The map API client: a program that the map program started joins its map
// session, registers callbacks for the map's events and actions, and reads and
// changes the open map through one call per request of the map program.
//
// Conventions.
//  - Every call sets _QZwError (QZwError()): 0 on success, else a code whose
//    text is QZwErrorMsg's. A reply's first parameter is the map program's
//    code and becomes _QZwError as it is.
//  - Calls that return a status return 0 (or a count, or 1 for yes) and -1 on
//    failure; calls that return a record, a text or an id return null or 0 on
//    failure.
//  - Records and texts that calls return are new malloc blocks of the caller:
//    texts are released with free(), records with the matching QZwFree...
//    call (QZwDbFree... for field bindings). Records passed in stay the
//    caller's; the library copies them into the request at once.
//  - The calls that end in NoReply send the no-reply form of their request:
//    nothing is waited for, and 0 only says that the request left.
//  - One thread: the library is not safe to use from several threads at once.
//
// Codes of the client itself (besides the map program's):
//   2   QZwInit: this process already holds a map session
//   15  QZwInit: not started as an application of a map program
//       (QZwSessionLoc is not set)
//   66  an argument the library refuses before sending (event kind outside
//       1..40, a null procedure)
//   240 no map session (QZwInit not called, or the session has ended)
//   241 the map program did not answer within the reply time-out
//   242 the connection to the map program was lost
//   243 the map program's answer did not have the request's form
//   244 QZwInit: QZwSessionLoc is not a port number
//   245 QZwInit: the map program cannot be reached
#pragma once

#include "qzwapirecords.h"
#include "qzwdb.h"       // QZwError, QZwErrorMsg, QZwDone
#include "qzwsession.h"

struct _XtAppStruct;

enum {
    QZW_ERR_ALREADY_IN_SESSION = 2,
    QZW_ERR_NO_SESSION_LOCATION = 15,
    QZW_ERR_NOT_IN_SESSION = 240,
    QZW_ERR_REPLY_TIMEOUT = 241,
    QZW_ERR_CONNECTION_LOST = 242,
    QZW_ERR_BAD_REPLY = 243,
    QZW_ERR_BAD_SESSION_LOCATION = 244,
    QZW_ERR_MAP_UNREACHABLE = 245
};

// Input conditions of QZwAddInput (bits).
enum { QZwInputReadable = 1, QZwInputWritable = 2, QZwInputExcept = 4 };

// An event procedure. The library calls it as
//   proc(userData, eventKind, <the event's parameters in order>)
// with the parameters each event kind carries (records by pointer, ints,
// longs and unsigned longs by value); for example kind 1 as
//   void endSession(void* userData, int kind, int normalEnd)
// and kind 4 as
//   void mapClose(void* userData, int kind, QZwMapInfo* map, long closeTime).
// Write the procedure with its kind's parameters and cast it to this type.
// The records belong to the library and are released when the procedure
// returns: copy what must outlive the call.
typedef void (*QZwCallbackProc)(void* userData, int eventKind, ...);

// An action procedure: the action's name, the id of the menu item or tool
// that ran it (null when none), the selection, the words of the action's
// callback arguments. All belong to the library for the call's duration.
typedef void (*QZwActionCallbackProc)(void* userData, const char* actionName, const char* itemId,
                                      QZwObjectIdList* selection, int argc, char** argv);

// Relayed alerts and help requests, for registered handlers.
typedef void (*QZwAlertProc)(void* userData, unsigned long alertNumber, long sentAt, const char* appName,
                             const char* text);
typedef void (*QZwHelpProc)(void* userData, unsigned long helpType, long sentAt, const char* appName,
                            const char* helpPath, const char* topic);

typedef void (*QZwInputProc)(int fd, void* clientData);

extern "C" {

// ---- session --------------------------------------------------------------------

// QZwInit (qzwsession.h) joins the session; it also opens the object
// database when that is not open yet (a database that cannot be opened does
// not fail the session: the database calls then report their own codes).
// QZwDone (qzwdb.h) leaves the session and closes the database.

// The session's descriptor, -1 without a session.
int QZwFileDescriptor(void);
// How long a call waits for its answer, in milliseconds (at least 1). The
// default is 60000, or QZW_REPLY_TIMEOUT (seconds) of the environment when
// QZwInit runs. A reading of a message that has begun to arrive is bounded
// the same way.
void QZwSetReplyTimeout(int milliseconds);
int QZwGetReplyTimeout(void);

// ---- events and the loop --------------------------------------------------------

// Registers proc for an event kind (1 to 40) and tells the map program of the
// interest. capabilities (may be null) names Boolean capability fields: the
// object and symbol lists of the events delivered to proc keep only the
// objects whose every listed field is true, and an event whose list the
// filter empties is not delivered. 0, or -1.
int QZwAddCallback(int eventKind, const QZwFieldBindList* capabilities, QZwCallbackProc proc, void* userData);
// Removes the registrations of the kind with that procedure (every one of the
// kind when proc is null). 0, or -1 when none matched.
int QZwRemoveCallback(int eventKind, QZwCallbackProc proc);

// Action procedures: for one action name, or for every action when the name
// is null.
int QZwAddActionCallback(const char* actionName, QZwActionCallbackProc proc, void* userData);
int QZwRemoveActionCallback(const char* actionName);

int QZwRegisterAlertHandler(QZwAlertProc proc, void* userData);
int QZwUnregisterAlertHandler(void);
int QZwRegisterHelpHandler(QZwHelpProc proc, void* userData);
int QZwUnregisterHelpHandler(void);

// Inputs served by the library's loops (QZwProcessEvent, QZwXtAppMainLoop):
// an id above 0, or 0 on failure.
int QZwAddInput(int fd, int condition, QZwInputProc proc, void* clientData);
int QZwRemoveInput(int inputId);

// Non-zero when an event is waiting to be delivered.
int QZwPending(void);
// Non-zero when an event of that kind is waiting.
int QZwPeekQZwEvent(int eventKind);
// Waits for and handles one event or one input: 1 when something was
// handled; negative once the session is over (the map program ended or the
// connection was lost; its last events are delivered first), whatever
// inputs remain. Without a session it serves the inputs alone (negative when
// there are none).
int QZwProcessEvent(void);
// The toolkit's loop that also serves the session and the inputs. It returns
// once the session is over (the map program ended or the connection was
// lost; its last events are delivered first), with the loop's toolkit inputs
// removed; without a session it serves the inputs and does not return. The
// program must be linked with the X toolkit.
void QZwXtAppMainLoop(struct _XtAppStruct* appContext);

// ---- applications and actions -----------------------------------------------------

int QZwCreateApp(const char* appName, const QZwAppRegInfo* info);
int QZwSetApp(const QZwAppRegInfo* info);
QZwAppRegInfo* QZwGetApp(void);
int QZwDeleteApp(const char* appName);
int QZwCreateAction(const char* actionName, const QZwActionRegInfo* info);
int QZwSetAction(const char* actionName, const QZwActionRegInfo* info);
QZwActionRegInfo* QZwGetAction(const char* actionName);
int QZwDeleteAction(const char* actionName);
char* QZwGetFirstAction(void);
char* QZwGetNextAction(void);
// 1 when the action applies, 0 when it does not (code 32), -1 on failure.
int QZwCheckAction(const char* appName, const char* actionName, const QZwObjectIdList* selection,
                   const QZwMapInfo* map, QZwSubmapId submap);
int QZwDoAction(const char* appName, const char* actionName, const QZwObjectIdList* selection,
                const QZwMapInfo* map, QZwSubmapId submap);

// ---- registration contexts and updates ----------------------------------------------

int QZwSetRegContext(const char* appName);
char* QZwGetRegContext(void);
int QZwRenameRegContext(const char* oldName, const char* newName);
char* QZwGetFirstRegContext(const char* parentName);
char* QZwGetNextRegContext(void);
int QZwLockRegUpdates(int blocking);
int QZwUnlockRegUpdates(void);
int QZwSaveRegUpdates(int writeFiles);
int QZwUndoRegUpdates(void);
int QZwSetMenuPathSeparator(const char* separator);
char* QZwGetMenuPathSeparator(void);

// ---- menus, object menus, tools -----------------------------------------------------

int QZwCreateMenu(const char* menuName);
int QZwDeleteMenu(const char* menuName);
char* QZwCreateMenuItem(const QZwMenuItemRegInfo* info);
int QZwSetMenuItem(const char* itemId, const QZwMenuItemRegInfo* info);
QZwMenuItemRegInfo* QZwGetMenuItem(const char* itemId);
int QZwDeleteMenuItem(const char* itemId);
int QZwAddMenuItem(const char* menuName, const char* itemId);
int QZwRemoveMenuItem(const char* menuName, const char* itemId);
char* QZwFindMenuItem(const char* menuPath);
char* QZwGetMenuItemPath(const char* itemId);
char* QZwGetMenuItemMenu(const char* itemId);
char* QZwGetFirstMenuItem(const char* menuName, int functionType, const char* functionArg);
char* QZwGetNextMenuItem(void);
int QZwAddMenuItemFunction(const char* itemId, int functionType, const char* functionArg);
int QZwRemoveMenuItemFunction(const char* itemId, int functionType, const char* functionArg);
// The map program's result; the function's type and a new text of its
// argument (may be null) go to *functionType and *functionArg.
int QZwGetFirstMenuItemFunction(const char* itemId, int* functionType, char** functionArg);
int QZwGetNextMenuItemFunction(int* functionType, char** functionArg);

char* QZwCreateObjMenuItem(const QZwMenuItemRegInfo* info);
int QZwAddObjMenuItem(const char* menuName, const char* itemId);
int QZwRemoveObjMenuItem(const char* menuName, const char* itemId);
char* QZwFindObjMenuItem(const char* menuPath);
char* QZwGetFirstObjMenuItem(const char* menuName, int functionType, const char* functionArg);
char* QZwGetNextObjMenuItem(void);
int QZwAddObjMenuItemFunction(const char* itemId, int functionType, const char* functionArg);
int QZwRemoveObjMenuItemFunction(const char* itemId, int functionType, const char* functionArg);
int QZwGetFirstObjMenuItemFunction(const char* itemId, int* functionType, char** functionArg);
int QZwGetNextObjMenuItemFunction(int* functionType, char** functionArg);

int QZwAddToolPalItem(const QZwToolPalRegInfo* info);
int QZwRemoveToolPalItem(const char* toolId);

// ---- selections, highlights, management, alerts ---------------------------------------

QZwObjectIdList* QZwGetSelections(const QZwMapInfo* map, const char* actionName);
int QZwHighlightObjects(const QZwMapInfo* map, const QZwObjectIdList* objects, int clearFirst);
int QZwHighlightObject(const QZwMapInfo* map, QZwObjectId object, int clearFirst);
int QZwManageObjects(const QZwMapInfo* map, const QZwObjectIdList* objects);
int QZwUnmanageObjects(const QZwMapInfo* map, const QZwObjectIdList* objects);
int QZwAlertMsg(unsigned long alertNumber, const char* text);

// ---- the map ----------------------------------------------------------------------

QZwMapInfo* QZwGetMapInfo(void);
int QZwBeginMapSync(const QZwMapInfo* map);
int QZwEndMapSync(const QZwMapInfo* map);
// The map program may go on closing without answering: a time-out here is
// not a failure (0, code 0).
int QZwAckMapClose(const QZwMapInfo* map, long closeTime);
int QZwClearBackgroundGraphic(const QZwMapInfo* map, QZwSubmapId submap);
int QZwSetBackgroundGraphic(const QZwMapInfo* map, QZwSubmapId submap, const char* file);
QZwSymbolTypeList* QZwListSymbolTypes(void);
QZwFieldBindList* QZwListSymbolTypeCaps(const char* symbolType);

// ---- symbols ----------------------------------------------------------------------

QZwErrorList* QZwCreateSymbols(const QZwMapInfo* map, const QZwSymbolCreateList* symbols);
int QZwCreateSymbolsNoReply(const QZwMapInfo* map, const QZwSymbolCreateList* symbols);
int QZwDeleteSymbols(const QZwMapInfo* map, const QZwSymbolIdList* symbols);
int QZwDeleteSymbolsNoReply(const QZwMapInfo* map, const QZwSymbolIdList* symbols);
// One icon: the new symbol's id, 0 on failure (the item's code in
// _QZwError). position may be null.
QZwSymbolId QZwCreateSymbol(const QZwMapInfo* map, QZwSubmapId submap, QZwObjectId object, const char* symbolType,
                            const char* label, QZwStatusType status, int statusSource,
                            const QZwSymbolPosition* position, unsigned int flags);
// The object named by its selection name or host name (made by the map
// program when it does not exist).
QZwSymbolId QZwCreateSymbolBySelectionName(const QZwMapInfo* map, QZwSubmapId submap, const char* selectionName,
                                           const char* symbolType, const char* label, QZwStatusType status,
                                           int statusSource, const QZwSymbolPosition* position,
                                           unsigned int flags);
QZwSymbolId QZwCreateSymbolByHostname(const QZwMapInfo* map, QZwSubmapId submap, const char* hostname,
                                      const char* symbolType, const char* label, QZwStatusType status,
                                      int statusSource, const QZwSymbolPosition* position, unsigned int flags);
// One connection between two symbols (symbolType may be null: the default
// connection type).
QZwSymbolId QZwCreateConnSymbol(const QZwMapInfo* map, QZwObjectId object, QZwSymbolId endpoint1,
                                QZwSymbolId endpoint2, const char* symbolType, const char* label,
                                QZwStatusType status, int statusSource, unsigned int flags);
QZwSymbolId QZwCreateConnSymbolByName(const QZwMapInfo* map, const QZwFieldBinding* name, QZwSymbolId endpoint1,
                                      QZwSymbolId endpoint2, const char* symbolType, const char* label,
                                      QZwStatusType status, int statusSource, unsigned int flags);
int QZwDeleteSymbol(const QZwMapInfo* map, QZwSymbolId symbol);

QZwSymbolInfo* QZwGetConnSymbol(const QZwMapInfo* map, QZwSymbolId endpoint1, QZwSymbolId endpoint2);
QZwSymbolInfo* QZwGetSymbolInfo(const QZwMapInfo* map, QZwSymbolId symbol);
QZwSymbolList* QZwGetSymbolsByObject(const QZwMapInfo* map, QZwObjectId object);
QZwSymbolList* QZwListSymbols(const QZwMapInfo* map, QZwSubmapId submap, unsigned long planes, const char* appName);
QZwSymbolList* QZwListSymbolsByAttributes(const QZwMapInfo* map, QZwSubmapId submap, unsigned long planes,
                                          const char* appName, unsigned int attributes);
QZwErrorList* QZwSetStatusOnSymbols(const QZwMapInfo* map, const QZwSymbolStatusList* statuses);
int QZwSetStatusOnSymbolsNoReply(const QZwMapInfo* map, const QZwSymbolStatusList* statuses);
int QZwSetStatusOnSymbol(const QZwMapInfo* map, QZwSymbolId symbol, int status);
int QZwSetSymbolLabel(const QZwMapInfo* map, QZwSymbolId symbol, const char* label);
int QZwSetSymbolLabelNoReply(const QZwMapInfo* map, QZwSymbolId symbol, const char* label);
// No answer exists: 0 when the request left.
int QZwSetDisplayLabelState(const QZwMapInfo* map, QZwSymbolId symbol, int state);
int QZwSetSymbolApp(const QZwMapInfo* map, QZwSymbolId symbol);
int QZwSetSymbolAppNoReply(const QZwMapInfo* map, QZwSymbolId symbol);
int QZwClearSymbolApp(const QZwMapInfo* map, QZwSymbolId symbol);
int QZwClearSymbolAppNoReply(const QZwMapInfo* map, QZwSymbolId symbol);
int QZwSetSymbolPosition(const QZwMapInfo* map, QZwSymbolId symbol, const QZwSymbolPosition* position);
int QZwSetSymbolPositionNoReply(const QZwMapInfo* map, QZwSymbolId symbol, const QZwSymbolPosition* position);
int QZwSetSymbolStatusSource(const QZwMapInfo* map, QZwSymbolId symbol, int statusSource);
int QZwSetSymbolStatusSourceNoReply(const QZwMapInfo* map, QZwSymbolId symbol, int statusSource);
int QZwSetSymbolType(const QZwMapInfo* map, QZwSymbolId symbol, const char* symbolType, unsigned int flags);
int QZwSetSymbolTypeNoReply(const QZwMapInfo* map, QZwSymbolId symbol, const char* symbolType, unsigned int flags);
int QZwSetSymbolBehavior(const QZwMapInfo* map, QZwSymbolId symbol, int behavior, const char* appName,
                         const char* actionName, const QZwObjectIdList* targets);
int QZwSetSymbolBehaviorNoReply(const QZwMapInfo* map, QZwSymbolId symbol, int behavior, const char* appName,
                                const char* actionName, const QZwObjectIdList* targets);
int QZwSetSymbolTranslated(const QZwMapInfo* map, QZwSymbolId symbol, QZwFieldId field);
int QZwSetSymbolsVisibility(const QZwMapInfo* map, const QZwSymbolIdList* symbols, int hide);

// ---- submaps ----------------------------------------------------------------------

QZwSubmapId QZwCreateSubmap(const QZwMapInfo* map, QZwObjectId parentObject, int policy, int submapType,
                            const char* name, int layout, unsigned int flags);
QZwErrorList* QZwCreateSubmaps(const QZwMapInfo* map, const QZwSubmapCreateList* submaps);
int QZwCreateSubmapsNoReply(const QZwMapInfo* map, const QZwSubmapCreateList* submaps);
int QZwDeleteSubmap(const QZwMapInfo* map, QZwSubmapId submap);
int QZwDisplaySubmap(const QZwMapInfo* map, QZwSubmapId submap);
QZwSubmapInfo* QZwGetSubmapInfo(const QZwMapInfo* map, QZwSubmapId submap);
QZwSubmapList* QZwListSubmaps(const QZwMapInfo* map, const char* appName, int submapType,
                              const QZwFieldBindList* parents);
int QZwSetSubmapName(const QZwMapInfo* map, QZwSubmapId submap, const char* name);
int QZwSetSubmapNameNoReply(const QZwMapInfo* map, QZwSubmapId submap, const char* name);
// The map program's answer: 0, 141 (no such symbol) or -1.
int QZwAckUserSubmapCreate(const QZwMapInfo* map, QZwSubmapId submap, QZwSymbolId symbol);
int QZwCloseSubmap(const QZwMapInfo* map, QZwSubmapId submap);
int QZwCloseSubmapWindow(const QZwMapInfo* map, QZwSubmapId submap);
// 1 shown, 0 not, -1 on failure.
int QZwIsSubmapDisplayed(const QZwMapInfo* map, QZwSubmapId submap);

// ---- objects and configuration --------------------------------------------------------

QZwObjectInfo* QZwGetObjectInfo(const QZwMapInfo* map, QZwObjectId object);
QZwObjectList* QZwListObjectsOnMap(const QZwMapInfo* map, const QZwFieldBindList* filter);
QZwErrorList* QZwSetStatusOnObjects(const QZwMapInfo* map, const QZwObjectStatusList* statuses);
int QZwSetStatusOnObjectsNoReply(const QZwMapInfo* map, const QZwObjectStatusList* statuses);
int QZwSetStatusOnObject(const QZwMapInfo* map, QZwObjectId object, int status);
int QZwSetObjectAckState(const QZwMapInfo* map, const QZwObjectIdList* objects, int acknowledge);
int QZwSetSymbolAckState(const QZwMapInfo* map, QZwSymbolId symbol, int acknowledge);
QZwFieldBindList* QZwGetAppConfigValues(const QZwMapInfo* map, const char* appName);
int QZwSetAppConfigValues(const QZwMapInfo* map, const QZwFieldBindList* values);
char* QZwGetAppName(void);

// ---- verification answers and help ------------------------------------------------------

int QZwVerifyAdd(const QZwMapInfo* map, const QZwFieldBindList* values, int verified, int appFlag,
                 const char* message);
int QZwVerifyAppConfigChange(const QZwMapInfo* map, const QZwFieldBindList* values, int verified,
                             const char* message);
int QZwVerifyConnect(const QZwMapInfo* map, const QZwObjectInfo* end1, const QZwObjectInfo* end2,
                     const QZwFieldBindList* values, int verified, int appFlag, const char* message);
int QZwVerifyDeleteSymbols(const QZwMapInfo* map, const QZwSymbolVerifyList* verdicts);
int QZwVerifyDescribe(const QZwMapInfo* map, const QZwObjectInfo* object, const QZwFieldBindList* values,
                      int verified, const char* message);
int QZwShowHelp(unsigned long helpType, const char* topic);

// ---- records ----------------------------------------------------------------------

// A deep copy (malloc'd block by block), or null.
QZwFieldBindList* QZwCopyFieldBindList(const QZwFieldBindList* list);
QZwFieldBindList* _QZwCopyFieldBindList(const QZwFieldBindList* list);
// Releases a binding and its value.
void QZwFreeFieldBinding(QZwFieldBinding* binding);
void QZwFreeFieldBindList(QZwFieldBindList* list);

}  // extern "C"
