// The creators of the view sub-menus: a cascade in the parent menu, its
// pull-down of toggles with their catalogue labels and mnemonics, and the
// record every one of them carries. The menu manager frees the record with
// the pull-down (XtFree: the record is allocated the Xt way, cleared).
#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <new>

#include "SubMenuView.h"
#include "qzcat.h"
#include "registration/SubMenus.h"
#include "widgets/Create.h"
#include "widgets/MainWin.h"
#include "widgets/Menus.h"

namespace {

// How a toggle's indicator looks: the one-of-many shape, or none drawn at all.
enum ToggleForm { oneOfMany, noIndicator };

// One toggle's texts: label and mnemonic are message numbers, each with the default text passed
// along to the catalogue lookup, and name is the widget's name. A mnemonic text begins with the
// key itself, as in "n -- Shadow On Mnemonic".
struct ToggleText {
    int label;
    const char* labelDefault;
    int mnemonic;
    const char* mnemonicDefault;
    const char* name;
};

// What sets one sub-menu apart from another besides its texts: changed goes to each toggle,
// cascading to the cascade button.
struct PaneForm {
    const char* name;
    ToggleForm form;
    XtCallbackProc changed;
    XtCallbackProc cascading;
};

// In the two-row tables the order counts: createOnOff stores the first row's toggle as the
// record's on and the second as its off.
const ToggleText submapLayoutTexts[] = {
    {18, "On For This Submap", 20, "n -- Layout On For This Submap Mnemonic", "layoutOn"},
    {19, "Off For This Submap", 21, "f -- Layout Off For This Submap Mnemonic", "layoutOff"}};
const ToggleText mapLayoutTexts[] = {
    {22, "On For All Submaps", 24, "n -- Layout On For All Submaps Mnemonic", "layoutOn"},
    {23, "Off For All Submaps", 25, "f -- Layout Off For All Submaps Mnemonic", "layoutOff"}};
const ToggleText submapLabelTexts[] = {
    {29, "Show For This Submap", 31, "n -- Show Label For This Submap Mnemonic", "labelShow"},
    {30, "Hide For This Submap", 32, "f -- Hide Label For This Submap Mnemonic", "labelHide"}};
const ToggleText mapLabelTexts[] = {
    {33, "Show For All Submaps", 35, "n -- Show Labels For All Submaps Mnemonic", "labelShow"},
    {34, "Hide For All Submaps", 36, "f -- Hide Labels For All Submaps Mnemonic", "labelHide"}};
// Serves both user plane menus; only their callbacks and pane names differ.
const ToggleText userPlaneTexts[] = {{37, "Shadow On", 39, "n -- Shadow On Mnemonic", "shadowOn"},
                                     {38, "Shadow Off", 40, "f -- Shadow Off Mnemonic", "shadowOff"}};
// A row's index is also the toggle's index in the record's toggles array, so moving a row moves
// its widget to another slot. The order is not that of the message numbers: None, number 73, comes
// first.
const ToggleText sortTexts[toggleSetSize] = {
    {73, "None", 82, "o -- None Mnemonic", "sortNone"},
    {68, "Label", 77, "L -- Label Mnemonic", "sortLabel"},
    {69, "Name", 78, "N -- Name Mnemonic", "sortName"},
    {70, "Address", 79, "A -- Address Mnemonic", "sortAddress"},
    {71, "Status", 80, "S -- Status Mnemonic", "sortStatus"},
    {72, "Type", 81, "T -- Tyoe Mnemonic", "sortType"},
    {74, "Mask", 83, "M -- Mask Mnemonic", "sortMask"},
    {75, "Vendor", 84, "V -- Vendor Mnemonic", "sortVendor"},
    {76, "Location", 85, "L -- Location Mnemonic", "sortLocation"}};
// Follows the same index rule as sortTexts. Numbers do not run on evenly here: the last row uses
// 413 and 415, and Hide Unmanaged takes its mnemonic from 414.
const ToggleText filterTexts[toggleSetSize] = {
    {86, "Hide Marginal", 94, "M -- Label Mnemonic", "hideMarginal"},
    {87, "Hide Critical", 95, "C -- Name Mnemonic", "hideCritical"},
    {88, "Hide Normal", 96, "N -- Address Mnemonic", "hideNormal"},
    {89, "Hide Unknown", 97, "U -- Status Mnemonic", "hideUnknown"},
    {90, "Hide Unmanaged", 414, "G -- Type Mnemonic", "hideUnmanaged"},
    {91, "Hide Acknowledge", 99, "A -- None Mnemonic", "hideAcknowledged"},
    {92, "Hide User1", 100, "S -- Mask Mnemonic", "hideUser1"},
    {93, "Hide User2", 101, "R -- Vendor Mnemonic", "hideUser2"},
    {413, "Hide Unreachable", 415, "O -- Vendor Mnemonic", "hideUnreachable"}};

const char* menuText(int number, const char* defaultText) { return _qzwMsg(5, number, defaultText); }

// Appends a resource to the global widgetArgs array. When the array is full, or the count is
// negative, the resource is dropped without a message instead of being written outside the array.
void queueArg(const char* name, XtArgVal value) {
    if (widgetArgCnt < 0 || widgetArgCnt >= static_cast<int>(XtNumber(widgetArgs))) return;
    XtSetArg(widgetArgs[widgetArgCnt], const_cast<char*>(name), value);
    ++widgetArgCnt;
}

Widget makeToggle(Widget pane, const PaneForm& form, const ToggleText& text, XtPointer record) {
    // XmNindicatorType only shapes the indicator; it does not switch the sibling toggles off.
    if (form.form == oneOfMany)
        queueArg(XmNindicatorType, XmONE_OF_MANY);
    else
        queueArg(XmNindicatorOn, False);
    KeySym mnemonic = submenus::mnemonicOf(menuText(text.mnemonic, text.mnemonicDefault));
    // Without a usable key the resource is left out and the toggle is created with no mnemonic.
    if (mnemonic != NoSymbol) queueArg(XmNmnemonic, static_cast<XtArgVal>(mnemonic));
    Widget toggle =
        CreateManagedToggle(pane, menuText(text.label, text.labelDefault), text.name, 0, form.changed, record, 0);
    // The record is handed to the creation call for the callback and also kept as user data, so it
    // can be reached from the widget alone.
    if (toggle != nullptr) XtVaSetValues(toggle, XmNuserData, record, nullptr);
    return toggle;
}

// The pull-down and its cascade in the parent, the toggles into `slots`; the
// record becomes every widget's user data.
Widget buildPane(Widget parent, Widget* cascade, const char* label, const PaneForm& form, const ToggleText* texts,
                 int count, Widget* slots, XtPointer record) {
    Widget button = nullptr;
    // A label is the cascade's; no mnemonic, no accelerator.
    Widget pane = CreatePulldownMenu(parent, &button, label, form.name, nullptr, nullptr);
    // Stored before the pane is checked, so the caller learns of a button even when the pane
    // failed and null is returned.
    if (cascade != nullptr) *cascade = button;
    if (pane == nullptr) return nullptr;
    // A toggle that cannot be created leaves null in its slot; the others are still made and the
    // pane is still returned, so users of the slots must expect null.
    for (int i = 0; i < count; ++i) slots[i] = makeToggle(pane, form, texts[i], record);
    XtVaSetValues(pane, XmNuserData, record, nullptr);
    // The callback receives the pane, not the record, and can get the record from the user data
    // set just before.
    if (button != nullptr) XtAddCallback(button, XmNcascadingCallback, form.cascading, pane);
    return pane;
}

// Allocates a cleared record and constructs it in place. XtFree runs no destructor, so Record must
// not gain members that need one. XtCalloc reports a failed allocation through the Xt error
// handler, which is why its result is not tested.
template <class Record>
Record* newRecord(Main_win* window) {
    void* store = XtCalloc(1, sizeof(Record));
    auto* record = new (store) Record;
    record->windowWidget = window != nullptr ? window->windowWidget() : nullptr;
    return record;
}

Widget createOnOff(Widget parent, Widget* cascade, const char* label, Main_win* window, const PaneForm& form,
                   const ToggleText* texts) {
    // Cleared before any return, so a caller that gets null back does not read an uninitialised
    // cascade.
    if (cascade != nullptr) *cascade = nullptr;
    if (parent == nullptr) return nullptr;
    auto* record = newRecord<OnOffToggles>(window);
    Widget slots[2] = {nullptr, nullptr};
    Widget pane = buildPane(parent, cascade, label, form, texts, 2, slots, record);
    // Without a pane no pull-down carries the record, so it is freed here. Once a pane exists the
    // record must stay, because the toggles and callbacks point to it.
    if (pane == nullptr) {
        XtFree(reinterpret_cast<char*>(record));
        return nullptr;
    }
    // The on/off record has two named members instead of an array, so the toggles are collected in
    // slots first and stored afterwards.
    record->on = slots[0];
    record->off = slots[1];
    return pane;
}

Widget createSet(Widget parent, Widget* cascade, const char* label, Main_win* window, const PaneForm& form,
                 const ToggleText* texts) {
    if (cascade != nullptr) *cascade = nullptr;
    if (parent == nullptr) return nullptr;
    auto* record = newRecord<ToggleSet>(window);
    // The toggles go straight into the record's own array. The texts table must have at least
    // toggleSetSize rows, since buildPane reads that many.
    Widget pane = buildPane(parent, cascade, label, form, texts, toggleSetSize, record->toggles, record);
    if (pane == nullptr) {
        XtFree(reinterpret_cast<char*>(record));
        return nullptr;
    }
    return pane;
}

}  // namespace

Widget CreateSubmapLayoutMenu(Widget parent, Widget* cascade, const char* label, Main_win* window) {
    static const PaneForm form = {"submapLayout", oneOfMany, ToggleSubmapLayout, InitSubmapLayout};
    return createOnOff(parent, cascade, label, window, form, submapLayoutTexts);
}

Widget CreateMapLayoutMenu(Widget parent, Widget* cascade, const char* label, Main_win* window) {
    static const PaneForm form = {"mapLayout", oneOfMany, ToggleMapLayout, InitMapLayout};
    return createOnOff(parent, cascade, label, window, form, mapLayoutTexts);
}

Widget CreateSubmapLabelMenu(Widget parent, Widget* cascade, const char* label, Main_win* window) {
    // Label toggles draw no indicator, unlike the layout toggles above.
    static const PaneForm form = {"submapLabel", noIndicator, SetSubmapLabel, InitSubmapLabel};
    return createOnOff(parent, cascade, label, window, form, submapLabelTexts);
}

Widget CreateMapLabelMenu(Widget parent, Widget* cascade, const char* label, Main_win* window) {
    static const PaneForm form = {"mapLabel", noIndicator, SetMapLabel, InitMapLabel};
    return createOnOff(parent, cascade, label, window, form, mapLabelTexts);
}

Widget CreateSubmapUserPlaneMenu(Widget parent, Widget* cascade, const char* label, Main_win* window) {
    static const PaneForm form = {"submapUserPlane", oneOfMany, ToggleSubmapUserPlane, InitSubmapUserPlane};
    return createOnOff(parent, cascade, label, window, form, userPlaneTexts);
}

Widget CreateMapUserPlaneMenu(Widget parent, Widget* cascade, const char* label, Main_win* window) {
    // Uses the same texts as the submap version, so the operator tells the two menus apart by the
    // cascade label the caller supplies.
    static const PaneForm form = {"mapUserPlane", oneOfMany, ToggleMapUserPlane, InitMapUserPlane};
    return createOnOff(parent, cascade, label, window, form, userPlaneTexts);
}

Widget CreateSortSubmapMenu(Widget parent, Widget* cascade, const char* label, Main_win* window) {
    static const PaneForm form = {"sortSubmap", oneOfMany, ToggleSortSubmap, InitSortSubmap};
    return createSet(parent, cascade, label, window, form, sortTexts);
}

Widget CreateFilterSubmapMenu(Widget parent, Widget* cascade, const char* label, Main_win* window) {
    // The filter menu shares createSet and the one-of-many look with the sort menu; what a click
    // does is left to ToggleFilterSubmap.
    static const PaneForm form = {"filterSubmap", oneOfMany, ToggleFilterSubmap, InitFilterSubmap};
    return createSet(parent, cascade, label, window, form, filterTexts);
}

void ResetSubMenuPosition(Widget pulldown) {
    if (pulldown == nullptr || XtParent(pulldown) == nullptr) return;
    // The position is set on the pull-down's parent, the menu shell that places it on the screen,
    // not on the pane itself.
    XtVaSetValues(XtParent(pulldown), XmNx, 0, XmNy, 0, nullptr);
}
