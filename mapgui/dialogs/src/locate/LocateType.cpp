// The locate dialog by symbol type: the icons of the registered classes, then
// those of the chosen class's types.
#include <stdio.h>

#include <X11/Xlib.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <string>

#include "../DialogArgs.h"
#include "../DialogScope.h"
#include "LocateSupport.h"
#include "dialogs/Locate.h"
#include "dialogs/ObjectSearch.h"
#include "model/Containers.h"
#include "model/Globals.h"
#include "model/SymbolClass.h"
#include "model/SymbolType.h"
#include "widgets/Create.h"
#include "widgets/Menus.h"
#include "widgets/Qzmap.h"

using locatesupport::text;

namespace {

// Lets the user pick a symbol type from two icon grids and then searches the map for it. The
// constructor fills the class grid once; picked() sends a class pick to chooseClass, which fills
// the type grid, and a type pick to chooseType, which records the type and enables Apply. locate()
// searches for the recorded type and sets searched, so the same choice is not searched again until
// a new pick clears the flag. Each selection pointer is kept together with its icon handle, which
// is needed to unmark the old icon.
enum { gridWidth = 810 };

void picked(Widget w, XtPointer dialog, XtPointer call) {
    auto* cb = static_cast<QzmapSelectCallbackStruct*>(call);
    if (cb == nullptr) return;
    // Both arrays are released before anything can return, so that no path leaks them. The
    // handlers below can do without them: they read only reason, count, handle and userData.
    XtFree(reinterpret_cast<char*>(cb->slots));
    XtFree(reinterpret_cast<char*>(cb->userDatas));
    cb->slots = nullptr;
    cb->userDatas = nullptr;
    auto* d = static_cast<LocateUsingType*>(dialog);
    // A pick can answer with a box.
    DialogScope scope(d);
    if (scope.closed()) return;
    if (w == d->classMap) {
        if (cb->reason != XmCR_MULTIPLE_SELECT) d->chooseClass(cb);
    } else if (w == d->typeMap) {
        d->chooseType(cb);
    }
}

// The first group of pushes goes to the scrolled window and the second to the map inside it, so
// neither may move across the creation between them. The map is 810 wide in a window of 600, and
// scroll bars appear as needed.
Widget scrolledMap(Widget pane, const char* name, int height, const char* title) {
    locatesupport::pushPaneConstraints(true, true);
    dlgargs::push(XmNwidth, 600);
    dlgargs::push(XmNheight, 120);
    dlgargs::push(XmNscrollingPolicy, XmAUTOMATIC);
    dlgargs::push(XmNscrollBarDisplayPolicy, XmAS_NEEDED);
    Widget sw = CreateScrolledWindow(pane, nullptr);
    XtManageChild(sw);
    dlgargs::push("mapType", 1);
    dlgargs::push("mapRadius", 20);
    if (title != nullptr) dlgargs::push("mapTitle", reinterpret_cast<XtArgVal>(title));
    dlgargs::push(XmNwidth, gridWidth);
    dlgargs::push(XmNheight, height);
    return CreateMapWidget(sw, name, 0, gridWidth, height);
}

// Accepts a null widget, which does nothing, and a null string, which empties the field. The cast
// only satisfies Motif's older signature; the text is not modified.
void setText(Widget w, const char* s) {
    if (w != nullptr) XmTextSetString(w, const_cast<char*>(s != nullptr ? s : ""));
}

}  // namespace

// Fills rows of ten, 70 apart, starting at (35, 50). Index 23 is column 3 of row 2, so x = 35 + 3
// * 70 = 245 and y = 50 + 2 * 70 = 190.
void LocateUsingType::gridPosition(int index, int* x, int* y) {
    *x = 35 + (index % 10) * 70;
    *y = 50 + (index / 10) * 70;
}

// Allows 80 for each full row of ten, plus 90, while gridPosition steps by only 70, so the height
// stays ahead of the last row. For 24 icons it is 2 * 80 + 90 = 250, and the last row lies at y =
// 190; for none it is 90.
int LocateUsingType::gridHeight(int count) { return (count / 10) * 80 + 90; }

LocateUsingType::LocateUsingType(Widget parent, int kind, Map* m)
    : Locate(parent, kind, text(384, "Locate by Type"), "byType", m) {
    if (pane() == nullptr) return;
    dlgargs::push(XmNcolumns, 40);
    instructionsText = CreateLabeledText(pane(), "instructions", text(169, "Instructions:"), 0);
    // The text's parent is the widget that sits in the pane, so the pane constraints must be set
    // on it and not on the text itself.
    Widget holder = instructionsText != nullptr ? XtParent(instructionsText) : nullptr;
    if (holder != nullptr) {
        XtVaSetValues(holder, XmNskipAdjust, True, XmNallowResize, True, nullptr);
        XtManageChild(instructionsText);
        XtManageChild(holder);
    }

    // Counts the classes of variety 1 too, although they get no icon below. The class grid can
    // thus be taller than needed, but not too short.
    classCount = symbolClasses != nullptr ? symbolClasses->size() : 0;
    maxTypes = 0;
    if (symbolClasses != nullptr) {
        SymbolClassListIter it(symbolClasses);
        for (SymbolClass* c = it++; c != nullptr; c = it++) {
            if (c->variety() == 1) continue;
            // The type grid is created once and reused for each class, so it is sized for the
            // class with the most types.
            int n = c->typeList() != nullptr ? c->typeList()->size() : 0;
            if (n > maxTypes) maxTypes = n;
        }
    }
    classMap = scrolledMap(pane(), "classes", gridHeight(classCount), text(170, "Symbol Classes:"));
    typeMap = scrolledMap(pane(), "subClasses", gridHeight(maxTypes), nullptr);
    if (classMap != nullptr && symbolClasses != nullptr) {
        int placed = 0;
        SymbolClassListIter it(symbolClasses);
        for (SymbolClass* c = it++; c != nullptr; c = it++) {
            if (c->variety() == 1) continue;
            int x = 0, y = 0;
            // The position advances only for classes that are shown, so skipped ones leave no gap
            // in the grid.
            gridPosition(placed++, &x, &y);
            // The class pointer goes along as the icon's user data; chooseClass casts it back, so
            // both sides must agree on SymbolClass.
            QzmapAddIcon(classMap, c->shape(), 0, x, y, False, 0, 0, c->name(), c);
        }
        XtAddCallback(classMap, "singleSelectionCallback", picked, this);
        // A rubber band over classes chooses nothing; its arrays are still ours.
        XtAddCallback(classMap, "multipleSelectionCallback", picked, this);
    }
    if (typeMap != nullptr) {
        XtAddCallback(typeMap, "singleSelectionCallback", picked, this);
        XtAddCallback(typeMap, "multipleSelectionCallback", picked, this);
    }
    setText(instructionsText, text(171, "Select a symbol class."));
    buildResultsArea();
    show();
}

LocateUsingType::~LocateUsingType() = default;

void LocateUsingType::chooseClass(const QzmapSelectCallbackStruct* call) {
    // A pick without an icon or without user data is ignored, and the earlier choice stays.
    if (call == nullptr || call->handle < 0 || call->userData == nullptr) return;
    // Drops all that hangs on the former class. selectedType has to go with the icons, otherwise
    // locate() could search for a type that is no longer shown.
    if (selectedClass != nullptr) {
        if (classIcon >= 0) QzmapSetSelected(classMap, classIcon, 0);
        selectedType = nullptr;
        typeIcon = -1;
        typeCount = 0;
        QzmapRemoveAll(typeMap);
        // Width and height 0 clear the whole window, and True asks for expose events so that the
        // map is redrawn. Before realization there is no window to clear.
        if (XtIsRealized(typeMap)) XClearArea(XtDisplay(typeMap), XtWindow(typeMap), 0, 0, 0, 0, True);
    }
    classIcon = call->handle;
    selectedClass = static_cast<SymbolClass*>(call->userData);
    QzmapSetSelected(classMap, classIcon, 1);
    searched = false;
    setMessage("");
    // A class alone cannot be searched for; Apply waits for a pick in the type grid.
    setApplySensitive(false);

    const char* className = selectedClass->name() != nullptr ? selectedClass->name() : "";
    char title[1024];
    snprintf(title, sizeof title, text(176, "Symbol Subclasses for Class %s:"), className);
    XtVaSetValues(typeMap, "mapTitle", title, nullptr);
    SymbolList* types = selectedClass->typeList();
    typeCount = types != nullptr ? types->size() : 0;
    if (typeCount > 0) {
        setText(instructionsText, text(385, "Select a symbol subclass."));
    } else {
        // The class has no types to offer. It stays marked as the chosen one, and the instructions
        // ask for another once the box is gone.
        DialogScope scope(this);
        char message[1024];
        snprintf(message, sizeof message, text(386, "No symbol subclasses for class %s. Select another class."),
                 className);
        showError(message);
        if (scope.closed()) return;
        setText(instructionsText, text(387, "Select another symbol class."));
    }
    if (types == nullptr) return;
    int placed = 0;
    SymbolListIter it(types);
    for (SymbolType* t = it++; t != nullptr; t = it++) {
        int x = 0, y = 0;
        gridPosition(placed++, &x, &y);
        // A type's icon combines the outline of its class with its own picture. The type pointer
        // is the user data that chooseType casts back.
        QzmapAddIcon(typeMap, selectedClass->shape(), t->picture(), x, y, False, 0, 0, t->name(), t);
    }
}

void LocateUsingType::chooseType(const QzmapSelectCallbackStruct* call) {
    if (call == nullptr) return;
    setMessage("");
    if (call->reason == XmCR_MULTIPLE_SELECT) {
        // False means the dialog has gone. True covers both a band around nothing and a refused
        // band, and both drop the current choice: a band over 0 icons does so without a box, one
        // over 3 after the box.
        if (!locatesupport::refuseBand(this, call->count, 388, "Only one symbol type may be selected.")) return;
        if (typeIcon >= 0) QzmapSetSelected(typeMap, typeIcon, 0);
        typeIcon = -1;
        selectedType = nullptr;
        searched = false;
        setApplySensitive(false);
    } else if (call->handle >= 0 && call->userData != nullptr) {
        // The old icon must be unmarked before typeIcon is overwritten, as its handle is stored
        // nowhere else. Picking the same type again also clears searched, so it can be searched
        // anew.
        if (typeIcon >= 0) QzmapSetSelected(typeMap, typeIcon, 0);
        searched = false;
        selectedType = static_cast<SymbolType*>(call->userData);
        typeIcon = call->handle;
        QzmapSetSelected(typeMap, typeIcon, 1);
        setApplySensitive(true);
        setText(instructionsText, text(389, "Press Apply to locate."));
    }
}

void LocateUsingType::locate() {
    if (searched || selectedType == nullptr) {
        // The choice was searched already (Apply is off): nothing new to find.
        locatesupport::alreadySearched(this);
        return;
    }
    setText(instructionsText, "");
    setBusy(true);
    MapSymbolList* found = locateByType(map, selectedType->fullName());
    // Marks the choice as done and turns Apply off; the next pick of a type reverses both.
    searched = true;
    setApplySensitive(false);
    showSymbolResults(found);
    delete found;
    // The instructions return to the first step, but the selected class and type stay set and
    // their icons stay marked.
    setText(instructionsText, text(171, "Select a symbol class."));
    setBusy(false);
}

Locate* newLocateUsingType(Widget parent, int kind, Map* map) {
    return locatesupport::make<LocateUsingType>(parent, kind, map);
}
