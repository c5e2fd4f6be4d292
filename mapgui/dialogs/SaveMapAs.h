// The "Save Map As" dialog: copies the open map (for a snapshot, the map it
// was taken from) under a new name with new comments and registers the copy
// for this station in the map registry. One dialog at a time; it goes away
// after a successful copy, on Cancel and when the map closes.
#pragma once

#include <X11/Intrinsic.h>

#include "dialogs/Dialog.h"

class Map;

class SaveMapAs : private Dialog {
public:
    // Made by showSaveMapAs only, while saveMap is null (it shows that one
    // unchanged).
    SaveMapAs(Widget parent, Map* map);
    ~SaveMapAs() override;
    // Checks the name and copies the map; the dialog stays open on an error.
    void okAction() override;
    // Hides, clears saveMap and closes (a closing map ends here too).
    void cancelAction() override;

    static SaveMapAs* saveMap;

    Widget parentWidget = nullptr;
    Widget copyNameText = nullptr;
    Widget commentsText = nullptr;
    Map* sourceMap = nullptr;  // not owned

private:
    // The opener shows the dialog that is up instead of building another.
    friend void showSaveMapAs(Widget parent, Map* map);
};

// Creates the dialog over the parent for the map of the invoking window.
void showSaveMapAs(Widget parent, Map* map);
// Modify-verify of the new name: refuses an empty insertion or one that
// starts with white space at position 0.
void verifySavedMapName(Widget w, XtPointer dialog, XtPointer call);
