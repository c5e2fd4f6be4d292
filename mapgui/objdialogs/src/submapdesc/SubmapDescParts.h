// What the submap dialog's files share: the layout menu's table and the
// texts and resources it reads (the widget helpers are every dialog's).
#pragma once

#include <Xm/Xm.h>

#include <string>

#include "../common/DialogWidgets.h"

namespace submapdesc {

// The layout menu in its order; a creation offers all but the last entry
// (the multiple-connection kind is made only through the map API).
struct LayoutEntry {
    int code;
    const char* name;
    int number;
    const char* label;
};
constexpr int kLayoutEntries = 8;
constexpr int kCreationLayoutEntries = 7;
extern const LayoutEntry kLayouts[kLayoutEntries];

// The largest zoom factor offered: QZwMaxZoom, 10 when unset or lower.
int maxZoom();
// The resources the dialog reads, with the program's defaults when there is
// no resource record.
int checkZoomAllocation();
const char* imageDirectory();

// The texts of the error boxes that are not in the catalogue.
extern const char* const kDescribedGone;
extern const char* const kParentGone;

}  // namespace submapdesc
