// The submap dialog's shared tables, texts and small helpers.
#include "SubmapDescParts.h"

#include <stdlib.h>

#include "model/Xbase.h"

namespace submapdesc {

const LayoutEntry kLayouts[kLayoutEntries] = {
    {0, "none", 73, "None"}, {1, "pp", 219, "Point To Point"}, {2, "rc", 220, "Row/Column"},
    {3, "bus", 145, "Bus"},  {4, "star", 146, "Star"},         {5, "ring", 147, "Ring"},
    {7, "tree", 148, "Tree"}, {6, "conn", 221, "Multiple Connection"},
};

const char* const kDescribedGone =
    "The submap described here is no longer available.\n                   Cancel the description dialog box to "
    "continue.";
const char* const kParentGone =
    "The submap described here is no longer available.\nCancel the description dialog box to continue.";

int maxZoom() {
    const char* value = getenv("QZwMaxZoom");
    // A number's leading digits, as atoi reads them, but defined for any
    // length. The scale counts tenths, over a range that Motif keeps below
    // half an int.
    constexpr long largest = 100000000;
    long m = value != nullptr ? strtol(value, nullptr, 10) : 0;
    if (m > largest) m = largest;
    return m < 10 ? 10 : static_cast<int>(m);
}

int checkZoomAllocation() {
    XbaseResources* r = getResources();
    return r != nullptr ? r->checkZoomAllocation : 10;
}

const char* imageDirectory() {
    XbaseResources* r = getResources();
    return r != nullptr && r->imageDirectory != nullptr ? r->imageDirectory : "/usr/QZ/backgrounds";
}

}  // namespace submapdesc
