// The map window's remaining menu commands: refresh a read-only map, redo a
// submap's layout, close a snapshot, select or clear the highlighted objects,
// manage, unmanage, acknowledge and unacknowledge objects, delete a submap,
// and the help menu's entries.
#pragma once

#include <X11/Intrinsic.h>

class Atlas;
class Main_win;
class Map;
class Submap;

// Reopens the atlas's read-only map after the operator agreed; the reopened
// map, or null.
Map* RefreshMap(Atlas* atlas, Main_win* window);
void RedoLayout(Map* map, Submap* submap, Main_win* window);
void CloseSnapshot(Map* map);
void SelectHighlighted(Map* map);
void ClearHighlights(Map* map);
// The popup symbol's object with `fromPopup`, else the map's selection.
void ManageObjects(Map* map, Main_win* window, int fromPopup);
void UnmManageObjects(Map* map, Main_win* window, int fromPopup);
void AcknowledgeObjects(Map* map, Main_win* window, int fromPopup);
void UnacknowledgeObjects(Map* map, Main_win* window, int fromPopup);
// `owner`: the window (Main_win*), or with `fromDialog` the calling dialog
// (Dialog*), over which the messages show. The deletion goes to the
// submap's creating application when it takes the query.
void DeleteSubmap(Map* map, Submap* submap, void* owner, int fromDialog);
// The text joined with the explanation of a window without a submap, in the
// module's buffer (overwritten by the next use).
const char* NoSubmapMessage(const char* text);

// Help kinds of ShowHelp.
enum { helpKindFile = 2, helpKindIndex = 4 };
// A help request for the program's own application; a message box when
// nobody can serve it.
void ShowHelp(int kind, const char* topic);
// The help rows' handlers; they ignore their arguments.
void FunctionIndex(Widget widget, int argument, XtPointer callData);
void TaskIndex(Widget widget, int argument, XtPointer callData);
void Glossary(Widget widget, int argument, XtPointer callData);
void ProductHelp(Widget widget, int argument, XtPointer callData);
void HelpOnHelp(Widget widget, int argument, XtPointer callData);
void HelpOnKeys(Widget widget, int argument, XtPointer callData);
