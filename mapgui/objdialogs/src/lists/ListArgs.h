// What the two list dialogs share: pushing onto the creators' pending
// argument list, sensitivity changes that leave an unchanged widget alone,
// and the pixel width of a sample text in a list's own font.
#pragma once

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#include <string>
#include <vector>

namespace objlists {

// The creators' list has a fixed capacity: a full list refuses rather than
// overrun.
void push(const char* name, XtArgVal value);
inline void pushWidget(const char* name, Widget value) { push(name, reinterpret_cast<XtArgVal>(value)); }

// Only a real change reaches the toolkit (it redraws on every call).
void setSensitive(Widget w, bool sensitive);

// The title label at the top left of the form and, below it, the scrolled
// multiple-selection list of names both dialogs show: as many visible items
// as asked, as wide as the sample text, reporting each selection change.
struct TitledList {
    Widget label = nullptr;
    Widget list = nullptr;
};
TitledList createTitledList(Widget form, const char* labelName, const char* title, const char* listName,
                            int visibleItems, const char* widthSample, XtCallbackProc selected, XtPointer data);

// The width of the text drawn in the list's font list.
Dimension textWidthIn(Widget list, const char* sample);

// Replaces every item of the list with the texts, all deselected.
void replaceItems(Widget list, const std::vector<std::string>& texts);

// The selected positions of the list, counted from 1.
std::vector<int> selectedPositions(Widget list);

}  // namespace objlists
