// What a submap's drawing shows of the operator's selection: the map widget
// lays a square of its select colour ("grey", on the drawing's "LightGrey")
// behind each selected symbol. A click on a symbol is taken only once no
// second click followed it within the multi-click time, so the square is
// the sign that the click has done its work.
#pragma once

#include <cstdlib>

#include "station/operator_input.h"

namespace qzwstation {

// Whether the symbol whose centre is `at` (root coordinates) shows selected
// on the drawing.
inline bool shownSelected(OperatorInput& hands, const RemoteWidget& drawing, Point at) {
    for (const Point& square : hands.patches(drawing, "grey", 100))
        if (std::abs(square.x - at.x) <= 12 && std::abs(square.y - at.y) <= 12) return true;
    return false;
}

}  // namespace qzwstation
