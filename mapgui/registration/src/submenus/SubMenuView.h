// What the sub-menus' callbacks share: the record a pull-down or toggle
// carries, the view shown at this moment in the framework window the record
// names, toggle states set without running callbacks, and the status classes
// of the filter in menu order.
#pragma once

#include <X11/Intrinsic.h>

#include "registration/SubMenus.h"

class Main_win;
class Map;
class Submap;

namespace submenus {

// The record in a widget's user data (null for a null widget).
OnOffToggles* onOffRecord(Widget widget);
ToggleSet* toggleSetRecord(Widget widget);

// The view shown now in the framework window whose widget is given; null when
// there is none (no display shell, the window has gone, nothing is shown).
Main_win* viewIn(Widget windowWidget);

// Whether the map is still the atlas's current map (or its open snapshot)
// under the name it had: a question's box serves the program's events, and a
// request may close or replace the map meanwhile. The pointer is only
// compared until the map is known to be open.
bool mapStillOpen(Map* map, const char* name);
// The map's name as mapStillOpen compares it ("" for none).
const char* mapNameOf(Map* map);

// The mnemonic of a catalogue mnemonic text: only its first character
// counts; a two-byte character of the locale is one 16-bit value, first byte
// high. NoSymbol for a null or empty text.
KeySym mnemonicOf(const char* text);

// The first opening of a pull-down moves its shell once.
void noteOpening(int* openings, Widget pulldown);

// States and sensitivity, never running the value-changed callbacks.
void setToggle(Widget toggle, bool set);
void setSensitive(Widget toggle, bool sensitive);
// Sets the On toggle to `on` and the Off toggle to the opposite.
void setPair(OnOffToggles* record, bool on);
void setPairSensitive(OnOffToggles* record, bool sensitive);

// The toggle's place among the nine, or -1.
int indexIn(const ToggleSet* record, Widget toggle);

// The filter's status classes in menu order.
extern const int filterStatuses[toggleSetSize];
// The sort orders in the sort pull-down's menu order.
extern const int sortMenuOrders[toggleSetSize];

// Whether the symbols of a status class are shown on the submap; true for a
// status that names no class.
bool classShown(Submap* submap, int status);
// Shows the class again when hidden, hides it when shown (written at once).
void switchClass(Submap* submap, int status);

}  // namespace submenus
