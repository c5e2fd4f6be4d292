// What the two list dialogs share beyond the widget helpers of every object
// dialog: sensitivity changes that leave an unchanged widget alone, and the
// titled lists of names with their items and selections.
#pragma once

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#include <string>
#include <vector>

#include "../common/DialogWidgets.h"

namespace objlists {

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

// Replaces every item of the list with the texts, all deselected.
void replaceItems(Widget list, const std::vector<std::string>& texts);

// The selected positions of the list, counted from 1.
std::vector<int> selectedPositions(Widget list);

}  // namespace objlists
