// The hidden objects dialog of a submap: lists the submap's hidden symbols by
// their objects' selection names and unhides the chosen ones, on this submap
// or on every submap, optionally with their connections. A small controller
// holds each dialog's place in a per-kind table under the submap id, so one
// dialog per submap, separately for the open map and for snapshots.
#pragma once

#include <X11/Intrinsic.h>

#include "dialogs/Dialog.h"

class HidSymDialog;
class HidSymInfoList;
class HiddenTable;
class Map;
class MapSymbol;
class Submap;

class Hidden {
public:
    static void open(Widget parent, Map* map, Submap* submap);
    // A submap that already has a controller refreshes and shows its dialog;
    // the new controller then deletes itself before returning.
    Hidden(Widget parent, Map* map, Submap* submap);
    ~Hidden();
    Hidden(const Hidden&) = delete;
    Hidden& operator=(const Hidden&) = delete;

    static Hidden* find(Map* map, unsigned int submapId);
    void registerOpen();
    void unregisterOpen();
    // Deletes a controller (nothing for null).
    static void destroy(Hidden* hidden);

    static HiddenTable* map_table;
    static HiddenTable* snap_table;

    unsigned int submapId = 0;
    Map* map = nullptr;
    HidSymDialog* dialog = nullptr;
    bool notRegistered = true;
};

// One listed hidden symbol, found again by id.
class HidSymInfo {
public:
    explicit HidSymInfo(MapSymbol* symbol);
    // Null once the symbol is gone.
    MapSymbol* symbol() const;

    unsigned int symbolId = 0;
    Submap* submap = nullptr;
    Map* map = nullptr;
};

// Button indexes of the dialog's panel.
enum { hiddenUpdateList = 0, hiddenUnhide = 1, hiddenUnhideWithConnections = 2, hiddenSelectAll = 3 };

class HidSymDialog : public Dialog {
public:
    HidSymDialog(Widget parent, Map* map, Submap* submap, Hidden* hidden);
    ~HidSymDialog() override;
    // Empties the list and hides the dialog; it stays for the next request.
    void okAction() override;
    void cancelAction() override;
    // Destroy the dialog with its controller.
    void mapClosing() override;
    void snapshotClosing() override;

    void refreshAndShow();
    void buildForm();
    // Replaces the entries with the submap's hidden symbols; their objects'
    // selection names in a new array of count new texts.
    char** collectHiddenSymbols(int* count);
    void updateList();
    void setUnhideSensitive();
    void unhideOnSubmap(bool withConnections);
    void unhideEverywhere(bool withConnections);

    static void updateList_CB(Widget w, XtPointer dialog, XtPointer call);
    static void listSelection_CB(Widget w, XtPointer dialog, XtPointer call);
    static void selectAll_CB(Widget w, XtPointer dialog, XtPointer call);
    static void scope_CB(Widget w, XtPointer dialog, XtPointer call);
    static void unhide_CB(Widget w, XtPointer dialog, XtPointer call);

    HidSymInfoList* hidSymInfoList = nullptr;  // null while hidden
    Map* map = nullptr;
    Submap* submap = nullptr;
    Hidden* hidden = nullptr;
    Widget symbolList = nullptr;
    Widget thisSubmapToggle = nullptr;
    Widget allSubmapsToggle = nullptr;
    Widget defaultButton = nullptr;
    WidgetList buttons = nullptr;  // by the indexes above
    int buttonCount = 4;
    char* titleString_ = nullptr;  // owned
    bool thisSubmapOnly = true;
};
