// Private to the submap window: the map drawing widget's resource names it
// sets and reads, and the form in which Xt takes a Float resource.
#pragma once

#include <X11/Intrinsic.h>

#include <cstdint>
#include <cstring>

namespace mapres {

inline char storageData[] = "storageData";
inline char holdingAreaTitle[] = "holdingAreaTitle";
inline char mapWidth[] = "mapWidth";
inline char mapHeight[] = "mapHeight";
inline char holdingFactor[] = "holdingFactor";
inline char fromMainWin[] = "fromMainWin";
inline char mapRadius[] = "mapRadius";
inline char minLabelRadius[] = "minLabelRadius";
inline char userShadows[] = "userShadows";
inline char zoomFactor[] = "zoomFactor";
inline char zoomX[] = "zoomX";
inline char zoomY[] = "zoomY";
inline char backgroundGraphics[] = "backgroundGraphics";
inline char resizeCallback[] = "resizeCallback";
inline char singleSelectionCallback[] = "singleSelectionCallback";
inline char multipleSelectionCallback[] = "multipleSelectionCallback";
inline char dragCallback[] = "dragCallback";
inline char popupCallback[] = "popupCallback";

// Xt copies a resource no wider than an int from the argument's low bits, so
// a float travels as its bit pattern.
inline XtArgVal floatArg(float f) {
    std::int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return static_cast<XtArgVal>(bits);
}

}  // namespace mapres
