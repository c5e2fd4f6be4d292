// The view sub-menus of the map window's menus: automatic layout, labels and
// shadows (the user plane) of the window's submap or of all submaps, the sort
// order of row submaps and the hidden status classes; each a pull-down of
// toggles brought up to date whenever it opens. Also the single-entry
// commands that do the same work.
#pragma once

#include <X11/Intrinsic.h>

class Main_win;
class Map;
class Submap;

// The user data of a two-toggle pull-down (its toggles' too); the menu
// manager frees it when the pull-down goes.
struct OnOffToggles {
    OnOffToggles() {}
    Widget on = nullptr;          // On or Show
    Widget off = nullptr;         // Off or Hide
    Widget windowWidget = nullptr;  // the framework window holding the view
    int openings = 0;             // only its change from 0 is used
};

enum { toggleSetSize = 9 };

// The user data of the sort and filter pull-downs: nine toggles in menu order.
struct ToggleSet {
    ToggleSet() {}
    Widget toggles[toggleSetSize] = {};
    Widget windowWidget = nullptr;
    int openings = 0;
};

// Sort orders of a row submap.
enum SortOrder {
    sortByLabel = 0,
    sortByName = 1,
    sortByAddress = 2,
    sortByStatus = 3,
    sortByType = 4,
    sortNone = 5,
    sortByMask = 6,
    sortByVendor = 7,
    sortByLocation = 8,
    sortByMacAddress = 9,  // no toggle in the sort pull-down
};

// Creators (the function rows' createSubMenu): (parent menu, out cascade
// button, label, window or null) -> the pull-down.
Widget CreateSubmapLayoutMenu(Widget parent, Widget* cascade, const char* label, Main_win* window);
Widget CreateMapLayoutMenu(Widget parent, Widget* cascade, const char* label, Main_win* window);
Widget CreateSubmapLabelMenu(Widget parent, Widget* cascade, const char* label, Main_win* window);
Widget CreateMapLabelMenu(Widget parent, Widget* cascade, const char* label, Main_win* window);
Widget CreateSubmapUserPlaneMenu(Widget parent, Widget* cascade, const char* label, Main_win* window);
Widget CreateMapUserPlaneMenu(Widget parent, Widget* cascade, const char* label, Main_win* window);
Widget CreateSortSubmapMenu(Widget parent, Widget* cascade, const char* label, Main_win* window);
Widget CreateFilterSubmapMenu(Widget parent, Widget* cascade, const char* label, Main_win* window);

// Value-changed callbacks (toggle, record, call data).
void ToggleSubmapLayout(Widget toggle, XtPointer record, XtPointer callData);
void ToggleMapLayout(Widget toggle, XtPointer record, XtPointer callData);
void SetSubmapLabel(Widget toggle, XtPointer record, XtPointer callData);
void SetMapLabel(Widget toggle, XtPointer record, XtPointer callData);
void ToggleSubmapUserPlane(Widget toggle, XtPointer record, XtPointer callData);
void ToggleMapUserPlane(Widget toggle, XtPointer record, XtPointer callData);
void ToggleSortSubmap(Widget toggle, XtPointer record, XtPointer callData);
void ToggleFilterSubmap(Widget toggle, XtPointer record, XtPointer callData);

// Cascading callbacks (cascade button, pull-down, call data): sensitivity and
// toggle states from the map model, without running the value-changed
// callbacks.
void InitSubmapLayout(Widget cascade, XtPointer pulldown, XtPointer callData);
void InitMapLayout(Widget cascade, XtPointer pulldown, XtPointer callData);
void InitSubmapLabel(Widget cascade, XtPointer pulldown, XtPointer callData);
void InitMapLabel(Widget cascade, XtPointer pulldown, XtPointer callData);
void InitSubmapUserPlane(Widget cascade, XtPointer pulldown, XtPointer callData);
void InitMapUserPlane(Widget cascade, XtPointer pulldown, XtPointer callData);
void InitSortSubmap(Widget cascade, XtPointer pulldown, XtPointer callData);
void InitFilterSubmap(Widget cascade, XtPointer pulldown, XtPointer callData);

// Single-entry commands: switch one status class of the window's submap to
// the opposite of its shown state.
void ShowMarginal(Map* map, Submap* submap, Main_win* window);
void ShowCritical(Map* map, Submap* submap, Main_win* window);
void ShowNormal(Map* map, Submap* submap, Main_win* window);
void ShowUnknown(Map* map, Submap* submap, Main_win* window);
void ShowUnmanaged(Map* map, Submap* submap, Main_win* window);
void ShowAcknowledged(Map* map, Submap* submap, Main_win* window);
void ShowUser1(Map* map, Submap* submap, Main_win* window);
void ShowUser2(Map* map, Submap* submap, Main_win* window);
void ShowUnreachable(Map* map, Submap* submap, Main_win* window);
// Re-sort the window's submap once ConfirmResort agrees.
void SortByLabel(Map* map, Submap* submap, Main_win* window);
void SortByName(Map* map, Submap* submap, Main_win* window);
void SortByAddress(Map* map, Submap* submap, Main_win* window);
void SortByStatus(Map* map, Submap* submap, Main_win* window);
void SortByType(Map* map, Submap* submap, Main_win* window);
void SortNone(Map* map, Submap* submap, Main_win* window);
void SortByMask(Map* map, Submap* submap, Main_win* window);
void SortByVendor(Map* map, Submap* submap, Main_win* window);
void SortByLocation(Map* map, Submap* submap, Main_win* window);
void SortByMacAddress(Map* map, Submap* submap, Main_win* window);

// True at once when the submap lays itself out automatically, else only when
// the operator answers OK to the re-layout warning.
bool ConfirmResort(Submap* submap, Main_win* window);
// Event 40 (automatic layout switched) to every interested application.
void NotifySubmapChanged(Submap* submap);
// Moves the pull-down's menu shell to (0, 0); done at its first opening.
void ResetSubMenuPosition(Widget pulldown);
