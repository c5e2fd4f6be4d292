// What the submap dialog's files share: the layout menu's table, the
// creators' pending arguments, and the texts and resources it reads.
#pragma once

#include <Xm/Xm.h>

#include <string>

#include "widgets/Create.h"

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

// The creators' list holds 20 entries; a full list refuses rather than overrun.
inline void push(const char* name, XtArgVal value) {
    constexpr int capacity = sizeof widgetArgs / sizeof widgetArgs[0];
    if (widgetArgCnt < 0) widgetArgCnt = 0;
    if (widgetArgCnt >= capacity) return;
    XtSetArg(widgetArgs[widgetArgCnt], const_cast<char*>(name), value);
    ++widgetArgCnt;
}

// Attaches the next widget below `above` (the form's top for null), at the
// form's left.
void below(Widget above);

// The text of a text widget as a string ("" for none).
std::string textOf(Widget text);
// Sets a text widget; null shows as empty.
void setText(Widget text, const char* value);

// The largest zoom factor offered: QZwMaxZoom, 10 when unset or lower.
int maxZoom();
// The resources the dialog reads, with the program's defaults when there is
// no resource record.
int checkZoomAllocation();
const char* imageDirectory();

// Set to any value, the empty string included: nobody answers a box.
bool unattended();

// The texts of the error boxes that are not in the catalogue.
extern const char* const kDescribedGone;
extern const char* const kParentGone;

}  // namespace submapdesc
