// Bringing a highlighted object into the operator's view: which of its
// symbols' submaps to show, and centring a submap's window on a symbol.
#pragma once

#include <vector>

class MapObject;
class MapSymbol;

namespace mapreq {

// What the choice needs to know of one symbol of the object, in its order.
struct ViewCandidate {
    enum View { noSubmap, noViewNode, shown, notShown };
    View view = noSubmap;
    bool genericConnection = false;  // of the type "Connection:Generic"
};

// The symbol whose submap is shown: `display` when a non-generic choice
// was made (its submap is only shown), otherwise `recentre` (shown and
// centred again); -1 for none.
struct ViewChoice {
    int display = -1;
    int recentre = -1;
};

// Shown submaps win over hidden ones, and anything wins over a generic
// connection; without a non-generic choice, the last non-generic symbol on a
// submap without a view stands in, else the first symbol.
ViewChoice chooseView(const std::vector<ViewCandidate>& candidates);

// Centres the symbol's submap window on the symbol (a connection at 0, 0 on
// the middle of its ends) when the submap is zoomed and the point is not on
// an axis.
void recentreOn(MapSymbol* symbol);

// The whole step for an object with symbols.
void bringIntoView(MapObject* object);

}  // namespace mapreq
