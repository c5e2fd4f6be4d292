// The request handlers of the application API server: one call per request
// type that a connected map application sends (its type numbers in the
// comments), reached through the message function of that type, which reads
// the parameters, calls the handler with the connection's AppInfo and replies
// with the map library's error code followed by the handler's result. A
// no-reply twin type runs the same handler. Every handler sets the error code
// to 0 first and to the failure's code when it fails; the failure's text goes
// to the trace only. Also here: the help requests the program itself sends,
// and the lookup of an object by a name binding that the program exports.
#pragma once

#include <stddef.h>

#include "qzwmaprecords.h"
#include "qzwrecords.h"
#include "qzwtypes.h"

class App;
class AppInfo;
class MapSymbol;
struct QZwActionRegInfo;
struct QZwAppRegInfo;
struct QZwErrorList;
struct QZwMapInfo;
struct QZwMenuItemRegInfo;
struct QZwObjectStatusList;
struct QZwSubmapCreateList;
struct QZwSubmapInfo;
struct QZwSubmapList;
struct QZwSymbolCreateList;
struct QZwSymbolIdList;
struct QZwSymbolInfo;
struct QZwSymbolList;
struct QZwSymbolPosition;
struct QZwSymbolStatusList;
struct QZwSymbolTypeList;
struct QZwSymbolVerifyList;
struct QZwToolPalRegInfo;

// Results: int 0, or -1 with the error code; texts are new copies and records
// new ones the reply frees, except where a comment names a record the handler
// keeps. Submap and symbol ids travel as unsigned long.

// ---- Applications and actions ------------------------------------------------

int qzwCreateApp(AppInfo* info, const char* name, QZwAppRegInfo* regInfo);              // 1070
int qzwSetApp(AppInfo* info, QZwAppRegInfo* regInfo);                                     // 1080
// The handler's one record, refilled by every call; null on failure.
QZwAppRegInfo* qzwGetApp(AppInfo* info);                                                  // 1090
int qzwDeleteApp(AppInfo* info, const char* name);                                        // 1100
// A missing action record is refused as missing information.
int qzwCreateAction(AppInfo* info, const char* name, QZwActionRegInfo* actionInfo);      // 1320
int qzwSetAction(AppInfo* info, const char* name, QZwActionRegInfo* actionInfo);         // 1330
// The handler's one record, refilled by every call; null on failure.
QZwActionRegInfo* qzwGetAction(AppInfo* info, const char* name);                          // 1340
int qzwDeleteAction(AppInfo* info, const char* name);                                     // 1350
// Null at the end.
char* qzwGetFirstAction(AppInfo* info);                                                   // 1360
char* qzwGetNextAction(AppInfo* info);                                                    // 1370
int qzwAddActionCallback(AppInfo* info, const char* name);                                // 10
int qzwRemoveActionCallback(AppInfo* info, const char* name);                             // 360
// A null application name is the connection's own; submap id 0 is none.
int qzwCheckAction(AppInfo* info, const char* appName, const char* actionName, QZwObjectIdList* selection,
                   QZwMapInfo* map, unsigned long submapId);                              // 615
int qzwDoAction(AppInfo* info, const char* appName, const char* actionName, QZwObjectIdList* selection,
                QZwMapInfo* map, unsigned long submapId);                                 // 620

// ---- Registration contexts and updates ----------------------------------------

// A null name is the connection's own application.
int qzwSetRegContext(AppInfo* info, const char* appName);                                 // 1000
char* qzwGetRegContext(AppInfo* info);                                                    // 1010
int qzwRenameRegContext(AppInfo* info, const char* name, const char* newName);           // 1020
// A null parent name lists every application.
char* qzwGetFirstRegContext(AppInfo* info, const char* parentName);                       // 1030
char* qzwGetNextRegContext(AppInfo* info);                                                // 1040
// Nonzero blocking waits for the lock.
int qzwLockRegUpdates(AppInfo* info, int blocking);                                       // 1050
int qzwUnlockRegUpdates(AppInfo* info);                                                   // 1060
int qzwSaveRegUpdates(AppInfo* info, int writeFiles);                                     // 1110
// Always 0; null restores "->".
int qzwSetMenuPathSeparator(AppInfo* info, const char* separator);                        // 1130
char* qzwGetMenuPathSeparator(AppInfo* info);                                             // 1140
int qzwDeleteMenu(AppInfo* info, const char* menuName);                                   // 1160

// ---- Menus and menu items ---------------------------------------------------------

int qzwCreateMenu(AppInfo* info, const char* menuName);                                   // 1150
// The new item's id; null on failure.
char* qzwCreateMenuItem(AppInfo* info, QZwMenuItemRegInfo* itemInfo);                     // 1200
int qzwSetMenuItem(AppInfo* info, const char* itemId, QZwMenuItemRegInfo* itemInfo);     // 1210
// The handler's one record, refilled by every call; null on failure.
QZwMenuItemRegInfo* qzwGetMenuItem(AppInfo* info, const char* itemId);                    // 1220
int qzwDeleteMenuItem(AppInfo* info, const char* itemId);                                 // 1230
// A null menu name is the menu bar.
int qzwAddMenuItem(AppInfo* info, const char* menuName, const char* itemId);              // 1170
int qzwRemoveMenuItem(AppInfo* info, const char* menuName, const char* itemId);           // 1180
// Paths in the connection's separator.
char* qzwFindMenuItem(AppInfo* info, const char* menuPath);                               // 1240
char* qzwGetMenuItemPath(AppInfo* info, const char* itemId);                              // 1250
char* qzwGetMenuItemMenu(AppInfo* info, const char* itemId);                              // 1190
// Filters: a null menu name, function type 0 and a null argument match all.
char* qzwGetFirstMenuItem(AppInfo* info, const char* menuName, int functionType,
                          const char* functionArg);                                       // 1300
char* qzwGetNextMenuItem(AppInfo* info);                                                  // 1310
int qzwAddMenuItemFunction(AppInfo* info, const char* itemId, int functionType,
                           const char* functionArg);                                      // 1260
int qzwRemoveMenuItemFunction(AppInfo* info, const char* itemId, int functionType,
                              const char* functionArg);                                   // 1270
// 0 with the entry's type and a copy of its argument; -1, type 0 and no text
// at the end.
int qzwGetFirstMenuItemFunction(AppInfo* info, const char* itemId, int* functionType,
                                char** functionArg);                                      // 1280
int qzwGetNextMenuItemFunction(AppInfo* info, int* functionType, char** functionArg);   // 1290

// ---- Object menu items ---------------------------------------------------------------

char* qzwCreateObjMenuItem(AppInfo* info, QZwMenuItemRegInfo* itemInfo);                  // 1530
// A null menu name is the top of the object menu.
int qzwAddObjMenuItem(AppInfo* info, const char* menuName, const char* itemId);           // 1420
int qzwRemoveObjMenuItem(AppInfo* info, const char* menuName, const char* itemId);        // 1440
char* qzwFindObjMenuItem(AppInfo* info, const char* menuPath);                            // 1480
char* qzwGetFirstObjMenuItem(AppInfo* info, const char* menuName, int functionType,
                             const char* functionArg);                                    // 1490
char* qzwGetNextObjMenuItem(AppInfo* info);                                               // 1500
int qzwAddObjMenuItemFunction(AppInfo* info, const char* itemId, int functionType,
                              const char* functionArg);                                   // 1430
int qzwRemoveObjMenuItemFunction(AppInfo* info, const char* itemId, int functionType,
                                 const char* functionArg);                                // 1450
int qzwGetFirstObjMenuItemFunction(AppInfo* info, const char* itemId, int* functionType,
                                   char** functionArg);                                   // 1510
int qzwGetNextObjMenuItemFunction(AppInfo* info, int* functionType, char** functionArg); // 1520

// ---- Tool palette items and undo ------------------------------------------------------

int qzwAddToolPalItem(AppInfo* info, QZwToolPalRegInfo* toolInfo);                        // 1460
int qzwRemoveToolPalItem(AppInfo* info, const char* toolId);                              // 1470
int qzwUndoRegUpdates(AppInfo* info);                                                     // 1120

// ---- Selection, highlight, management and alerts ------------------------------------

// A null action name asks for the plain selection; the list may be null.
QZwObjectIdList* qzwGetSelections(AppInfo* info, QZwMapInfo* map, const char* actionName);  // 300
int qzwHighlightObjects(AppInfo* info, QZwMapInfo* map, QZwObjectIdList* objects, int clearFirst);  // 320
int qzwManageObjects(AppInfo* info, QZwMapInfo* map, QZwObjectIdList* objects);           // 630
int qzwUnmanageObjects(AppInfo* info, QZwMapInfo* map, QZwObjectIdList* objects);         // 631
int qzwAlertMsg(AppInfo* info, unsigned long alertNumber, const char* text);              // 15
int qzwRegisterAlertHandler(AppInfo* info);                                               // 595
int qzwUnregisterAlertHandler(AppInfo* info);                                             // 600

// ---- Map information, synchronisation, close and background -------------------------

QZwMapInfo* qzwGetMapInfo(AppInfo* info);                                                 // 230
int qzwBeginMapSync(AppInfo* info, QZwMapInfo* map);                                      // 25
int qzwEndMapSync(AppInfo* info, QZwMapInfo* map);                                        // 125
// Its message function answers nothing for a sender that is no known process.
int qzwAckMapClose(AppInfo* info, QZwMapInfo* map, long closeTime);                       // 590
int qzwClearBackgroundGraphic(AppInfo* info, QZwMapInfo* map, unsigned long submapId);    // 35
// An empty file name clears.
int qzwSetBackgroundGraphic(AppInfo* info, QZwMapInfo* map, unsigned long submapId,
                            const char* fileName);                                        // 445
// Null without symbol classes.
QZwSymbolTypeList* qzwListSymbolTypes(AppInfo* info);                                     // 345
// An empty list for a type without capabilities; null for an unknown type.
QZwFieldBindList* qzwListSymbolTypeCaps(AppInfo* info, const char* fullTypeName);         // 335

// ---- Symbol creation and deletion ---------------------------------------------------

// One entry per description, in order; null only when the list itself cannot
// be made. The error code is the first entry's error.
QZwErrorList* qzwCreateSymbols(AppInfo* info, QZwMapInfo* map, QZwSymbolCreateList* symbols);  // 70, 71
int qzwDeleteSymbols(AppInfo* info, QZwMapInfo* map, QZwSymbolIdList* symbols);           // 105, 106
// The object whose name field holds the binding's single string, created when
// the object database has none; a null binding makes a new unnamed object. 0
// with the error code set on failure.
QZwObjectId fieldBindingToObjectId(QZwFieldBinding* binding);

// ---- Symbol queries and changes -------------------------------------------------------

QZwSymbolInfo* qzwGetConnSymbol(AppInfo* info, QZwMapInfo* map, unsigned long endpoint1,
                                unsigned long endpoint2);                                 // 205
QZwSymbolInfo* qzwGetSymbolInfo(AppInfo* info, QZwMapInfo* map, unsigned long symbolId);  // 310
QZwSymbolList* qzwGetSymbolsByObject(AppInfo* info, QZwMapInfo* map, QZwObjectId objectId);  // 315
// Plane mask 0 to 7; a null application name lists every application's.
QZwSymbolList* qzwListSymbols(AppInfo* info, QZwMapInfo* map, unsigned long submapId, unsigned long planeMask,
                              const char* appName);                                       // 340
QZwSymbolList* qzwListSymbolsByAttributes(AppInfo* info, QZwMapInfo* map, unsigned long submapId,
                                          unsigned long planeMask, const char* appName,
                                          unsigned int attributes);                       // 341
QZwErrorList* qzwSetStatusOnSymbols(AppInfo* info, QZwMapInfo* map, QZwSymbolStatusList* statuses);  // 500, 501
int qzwSetSymbolLabel(AppInfo* info, QZwMapInfo* map, unsigned long symbolId, const char* label);  // 515, 516
// Never answered.
int qzwSetDisplayLabelState(AppInfo* info, QZwMapInfo* map, unsigned long symbolId, int state);  // 518
int qzwSetSymbolApp(AppInfo* info, QZwMapInfo* map, unsigned long symbolId);              // 520, 521
int qzwClearSymbolApp(AppInfo* info, QZwMapInfo* map, unsigned long symbolId);            // 522, 523
int qzwSetSymbolPosition(AppInfo* info, QZwMapInfo* map, unsigned long symbolId,
                         QZwSymbolPosition* position);                                    // 525, 526

// ---- Symbol attributes ------------------------------------------------------------------

int qzwSetSymbolStatusSource(AppInfo* info, QZwMapInfo* map, unsigned long symbolId, int source);  // 530, 531
int qzwSetSymbolType(AppInfo* info, QZwMapInfo* map, unsigned long symbolId, const char* fullTypeName,
                     unsigned int flags);                                                 // 535, 536
// Behavior 1 explode, 2 execute the application's action on the targets.
int qzwSetSymbolBehavior(AppInfo* info, QZwMapInfo* map, unsigned long symbolId, int behavior,
                         const char* appName, const char* actionName, QZwObjectIdList* targets);  // 485, 486
// The object's translated mark from its Boolean field.
int qzwSetSymbolTranslated(AppInfo* info, QZwMapInfo* map, unsigned long symbolId, QZwFieldId fieldId);  // 632
// Nonzero hide hides, 0 shows.
int qzwSetSymbolsVisibility(AppInfo* info, QZwMapInfo* map, QZwSymbolIdList* symbols, int hide);  // 107
// Tells the applications interested in symbol normalisation changes.
void notifySymbolTranslated(MapSymbol* symbol, unsigned char translated);

// ---- Submaps ---------------------------------------------------------------------------

// The new submap's id; 0 on failure. Parent object 0 is none.
unsigned long qzwCreateSubmap(AppInfo* info, QZwMapInfo* map, QZwObjectId parentObject, int policy, int submapType,
                              const char* name, int layoutStyle, unsigned int flags);    // 65
// One entry per item (the new submap's id in its symbol id word); null only
// when the list itself cannot be made.
QZwErrorList* qzwCreateSubmaps(AppInfo* info, QZwMapInfo* map, QZwSubmapCreateList* submaps);  // 66, 67
int qzwDeleteSubmap(AppInfo* info, QZwMapInfo* map, unsigned long submapId);              // 100
int qzwDisplaySubmap(AppInfo* info, QZwMapInfo* map, unsigned long submapId);             // 115
QZwSubmapInfo* qzwGetSubmapInfo(AppInfo* info, QZwMapInfo* map, unsigned long submapId);  // 305
// Null application name, type 0 and null parents each match all.
QZwSubmapList* qzwListSubmaps(AppInfo* info, QZwMapInfo* map, const char* appName, int submapType,
                              QZwFieldBindList* parents);                                 // 330
int qzwSetSubmapName(AppInfo* info, QZwMapInfo* map, unsigned long submapId, const char* name);  // 505, 506
// 0, 141 or -1.
int qzwAckUserSubmapCreate(AppInfo* info, QZwMapInfo* map, unsigned long submapId,
                           unsigned long symbolId);                                       // 625
int qzwCloseSubmap(AppInfo* info, QZwMapInfo* map, unsigned long submapId);               // 80
int qzwCloseSubmapWindow(AppInfo* info, QZwMapInfo* map, unsigned long submapId);         // 81
// 1 shown, 0 not, -1 on failure.
int qzwIsSubmapDisplayed(AppInfo* info, QZwMapInfo* map, unsigned long submapId);         // 82

// ---- Objects, configuration and acknowledgement --------------------------------------

QZwObjectInfo* qzwGetObjectInfo(AppInfo* info, QZwMapInfo* map, QZwObjectId objectId);    // 290
// A null filter lists every object.
QZwObjectList* qzwListObjectsOnMap(AppInfo* info, QZwMapInfo* map, QZwFieldBindList* filter);  // 325
QZwErrorList* qzwSetStatusOnObjects(AppInfo* info, QZwMapInfo* map, QZwObjectStatusList* statuses);  // 495, 496
// A null map info skips the same-map test; nonzero acknowledge acknowledges.
int qzwSetObjectAckState(AppInfo* info, QZwMapInfo* map, QZwObjectIdList* objects, int acknowledge);  // 480
int qzwSetSymbolAckState(AppInfo* info, QZwMapInfo* map, unsigned long symbolId, int acknowledge);  // 510
// A null application name is the requesting application.
QZwFieldBindList* qzwGetAppConfigValues(AppInfo* info, QZwMapInfo* map, const char* appName);  // 165
int qzwSetAppConfigValues(AppInfo* info, QZwMapInfo* map, QZwFieldBindList* values);      // 410
char* qzwGetAppName(AppInfo* info);                                                       // 180

// ---- Verification answers and help ----------------------------------------------------

// Each hands the answer to the dialog or command that waits for it (an answer
// nobody waits for is dropped) and answers 0.
int qzwVerifyAdd(AppInfo* info, QZwMapInfo* map, QZwFieldBindList* values, int verified, int claim,
                 const char* message);                                                    // 560
int qzwVerifyAppConfigChange(AppInfo* info, QZwMapInfo* map, QZwFieldBindList* values, int verified,
                             const char* message);                                        // 565
int qzwVerifyConnect(AppInfo* info, QZwMapInfo* map, QZwObjectInfo* end1, QZwObjectInfo* end2,
                     QZwFieldBindList* values, int verified, int claim, const char* message);  // 570
int qzwVerifyDeleteSymbols(AppInfo* info, QZwMapInfo* map, QZwSymbolVerifyList* verdicts);  // 575
int qzwVerifyDescribe(AppInfo* info, QZwMapInfo* map, QZwObjectInfo* object, QZwFieldBindList* values,
                      int verified, const char* message);                                 // 585
int qzwShowHelp(AppInfo* info, unsigned long helpType, const char* topic);                // 540
int qzwRegisterHelpHandler(AppInfo* info);                                                // 605
int qzwUnregisterHelpHandler(AppInfo* info);                                              // 610

// Sends a help request to every application registered as a help handler, on
// behalf of the application (null: the map program's own). 0, or -1 with
// error 15 (the program's own application is not registered) or 1 (no help
// handler).
int qzwSendHelpRequest(App* app, unsigned long helpType, const char* topic);
// The application's (null: the program's own) help path into the buffer of
// bufferSize bytes; the help type is not used. 0, or -1 with the buffer left
// empty when the application is not registered or the path does not fit.
int qzwGetHelpPath(App* app, int helpType, char* buffer, size_t bufferSize);
