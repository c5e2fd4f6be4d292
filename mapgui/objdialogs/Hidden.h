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
class MapSymbolList;
class Submap;

class Hidden {
public:
    // Without a submap says "No submap currently open." over the parent.
    static void open(Widget parent, Map* map, Submap* submap);
    // A submap that already has a controller refreshes and shows its dialog;
    // the new controller then deletes itself before returning, as it does
    // when there is nothing to show (no submap, unattended mode).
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

private:
    // The table the controller is entered in, by its map's kind.
    static HiddenTable*& tableFor(bool snapshot);

    bool snapshot_ = false;
};

// One listed hidden symbol, found again by id: the event loop runs between
// listing it and acting on it, and the symbol or its submap may go meanwhile.
class HidSymInfo {
public:
    explicit HidSymInfo(MapSymbol* symbol);
    // Null once the symbol is gone.
    MapSymbol* symbol() const;

    unsigned int symbolId = 0;
    unsigned int submapId = 0;  // the submap it was listed on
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

    // The dialog's submap, found again by id: null once it was deleted.
    Submap* submap() const;

    HidSymInfoList* hidSymInfoList = nullptr;  // null while hidden
    Map* map = nullptr;
    unsigned int submapId = 0;
    Hidden* hidden = nullptr;
    Widget symbolList = nullptr;
    Widget thisSubmapToggle = nullptr;
    Widget allSubmapsToggle = nullptr;
    Widget defaultButton = nullptr;
    WidgetList buttons = nullptr;  // by the indexes above
    int buttonCount = 4;
    char* titleString_ = nullptr;  // owned
    bool thisSubmapOnly = true;

private:
    // A writable map and a submap that still exists and is writable.
    bool canUnhide() const;
    // The title for the submap, or for a submap gone.
    void updateTitleString();
    // The listed symbols at the list's selected positions, still there.
    void selectedSymbols(MapSymbolList* out);
    // Takes the chosen symbols and opens the batch; false when there is
    // nothing to unhide or it may not be.
    bool beginUnhide(MapSymbolList* chosen);
    Widget button(int index) const;
};
