// What the symbol commands act on and how they speak to the operator; shared
// by the delete, clipboard and hide commands.
#pragma once

#include <vector>

class Main_win;
class Map;
class MapObject;
class MapSymbolList;
class Submap;

namespace symcmds {

// The objects of a command: the popup symbol's object (fromPopup) or the
// map's selection, in order. Empty when there is neither.
std::vector<MapObject*> objectsActedOn(Map* map, Main_win* window, int fromPopup);

// Their symbols on the window's submap (scopeThisSubmap) or on every submap,
// each once, in the objects' order. A new list for the caller.
MapSymbolList* symbolsActedOn(Map* map, Submap* submap, Main_win* window, int scope, int fromPopup);

// Catalogue set 5 of the program's messages.
const char* message(int number, const char* fallback);

// The window's error box, or the plain one without a window.
void showError(Main_win* window, const char* text);
// True only for OK in the window's warning box (none: no OK).
bool confirmed(Main_win* window, const char* text);
void setBusy(Main_win* window, bool on);

// True while a cut waits for the applications' answers.
bool cutWaiting();

}  // namespace symcmds
