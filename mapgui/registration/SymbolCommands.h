// The menu commands that remove symbols or move them through the map's
// clipboard: delete, cut, copy, paste, hide and unhide, for the selection or
// for the popup symbol's object. Deleting and cutting ask the applications
// that own the symbols first; one such delete or cut runs at a time, ending
// when the last answer is in.
#pragma once

class App;
class Main_win;
class Map;
class MapSymbol;
class MapSymbolList;
class Submap;
struct QZwSymbolVerifyList;

// Which symbols of the objects acted on.
enum CommandScope { scopeThisSubmap = 0, scopeAllSubmaps = 1 };

// `fromPopup` nonzero: the popup symbol's object instead of the selection.
void DeleteObjects(Map* map, Submap* submap, Main_win* window, int scope, int fromPopup);
void CutObjects(Map* map, Submap* submap, Main_win* window, int scope, int fromPopup);
void CopyObjects(Map* map, Submap* submap, Main_win* window, int scope, int fromPopup);
void PasteObjects(Map* map, Submap* submap, Main_win* window);
void HideObjects(Map* map, Submap* submap, Main_win* window, int scope, int fromPopup);
// The one symbol under the object menu.
void DeleteSymbol(Main_win* window, MapSymbol* symbol);
void HideSymbol(Main_win* window, MapSymbol* symbol);
// The window's submap, or the whole map without one.
void UnhideSymbols(Map* map, Submap* submap);
// One application's answer (also the program's own acceptance); ignored when
// no delete or cut is in progress. A refusal is final. A null list: the
// application can no longer answer (its last connection ended) and refuses
// what it was asked.
void SymbolVerifyReply(App* app, QZwSymbolVerifyList* list);
// Ends the delete or cut once no answer is due.
void FinishDelete();
// A window going away stops being the one to report on.
void ForgetDeleteWindow(Main_win* window);

// The accepted symbols handed to the map for deletion.
extern MapSymbolList* checked_del_list;
