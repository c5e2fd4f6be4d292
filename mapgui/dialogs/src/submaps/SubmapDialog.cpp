// The submap list dialog: its opener, construction and layout, the actions
// of its button row, and what closing the map or the snapshot does to it.
#include "dialogs/SubmapList.h"

#include <stdio.h>
#include <string.h>

#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/Text.h>

#include <string>

#include "../DialogArgs.h"
#include "SubmapRoute.h"
#include "model/Globals.h"
#include "model/Helpers.h"
#include "model/Map.h"
#include "model/Submap.h"
#include "qzcat.h"
#include "widgets/Create.h"
#include "widgets/Menus.h"

// Keeps at most one submap list for ordinary maps and one for snapshots, each found through its
// own static pointer. showSubmapList refreshes and shows the list in the matching slot, or
// constructs one, which enters itself there and builds its widgets. OK and Cancel only hide the
// dialog, so it stays in its slot for the next opening, while mapClosing and snapshotClosing empty
// the slot and close the window. Widgets and dialog share an alive flag through the Route, so
// either side can be destroyed first.
SubmapDialog* SubmapDialog::mapSubmapListBox = nullptr;
SubmapDialog* SubmapDialog::snapSubmapListBox = nullptr;

// Indexed by the submap's layoutStyle(), so the order is fixed. Entries 1, 2 and 6 keep these
// abbreviations; readLayoutNames replaces the others with catalogue texts.
const char* layoutName[8] = {"None", "PP", "R/C", "Bus", "Star", "Ring", "MC", "Tree"};

namespace {

// Set on every opening through showSubmapList, even when the list already exists, so descriptions
// follow the latest parent.
Widget lastParent = nullptr;

// The catalogue is read once the program has set its locale: the first
// list built is late enough.
void readLayoutNames() {
    static bool done = false;
    if (done) return;
    done = true;
    layoutName[0] = _qzwMsg(5, 73, "None");
    layoutName[3] = _qzwMsg(5, 145, "Bus");
    layoutName[4] = _qzwMsg(5, 146, "Star");
    layoutName[5] = _qzwMsg(5, 147, "Ring");
    layoutName[7] = _qzwMsg(5, 148, "Tree");
}

// A title copy that lives through the base's construction, which copies it.
std::string titleOf(Map* map) {
    char* t = SubmapDialog::titleFor(map);
    std::string out = t != nullptr ? t : "";
    deleteString(t);
    return out;
}

// Returns the slot by reference so that the constructor can fill it as well as the opener read it.
// A null map counts as an ordinary one.
SubmapDialog*& slotFor(Map* map) {
    return map != nullptr && map->isSnapshot() ? SubmapDialog::snapSubmapListBox : SubmapDialog::mapSubmapListBox;
}

}  // namespace

namespace submaplist {

const char* text(int number, const char* fallback) { return _qzwMsg(5, number, fallback); }

const char* nameOf(Submap* submap) {
    const char* name = submap != nullptr ? submap->name() : nullptr;
    return name != nullptr ? name : "";
}

Widget describeParent() { return lastParent != nullptr ? lastParent : dialogShell; }
void setDescribeParent(Widget parent) { lastParent = parent; }

}  // namespace submaplist

using submaplist::Route;
using submaplist::text;

void showSubmapList(Widget parent, Map* map) {
    if (dlgargs::unattended() || map == nullptr) return;
    submaplist::setDescribeParent(parent);
    if (SubmapDialog* open = slotFor(map)) {
        open->setBusy(true);
        open->updateList();
        open->setBusy(false);
        open->show();
        return;
    }
    new SubmapDialog(parent, map, 26);
}

SubmapDialog::SubmapDialog(Widget parent, Map* m, int kind)
    : Dialog(parent, kind, titleOf(m).c_str(), "submapDialog", true) {
    map = m;
    // Returning here leaves the slot empty and no contents built, so a dialog that could not be
    // set up is not found by a later opening.
    if (dlgargs::unattended() || map == nullptr || parent == nullptr) return;
    // Only the opener constructs, and only while the map's kind has no list
    // (a second one would go stale beside the first).
    slotFor(map) = this;
    if (map->isSnapshot()) registerSnapshotDialog();
    titleBuffer = titleFor(map);
    build(parent);
    pattern = new regex_t{};
    // Must be known before createContents, which uses it to decide whether Update List starts
    // enabled.
    readOnly = map->isReadOnly();
    // Matches the toggle that createContents sets at first. The value and the layout names have to
    // be ready by then, because createContents ends by filling the list.
    ordering = submapOrderHierarchy;
    readLayoutNames();
    setBusy(true);
    createContents();
    setBusy(false);
}

// Lowering the flag first makes callbacks that still arrive from dying widgets find no dialog. The
// Route is not deleted here: it belongs to the work form, whose destroy callback frees it.
SubmapDialog::~SubmapDialog() {
    *alive_ = false;
    if (mapSubmapListBox == this) mapSubmapListBox = nullptr;
    if (snapSubmapListBox == this) snapSubmapListBox = nullptr;
    XtFree(reinterpret_cast<char*>(commandButtons));
    commandButtons = nullptr;
    // The compiled contents have to be released before the regex_t that holds them is deleted.
    releasePattern();
    delete pattern;
    pattern = nullptr;
    deleteString(patternText);
    patternText = nullptr;
    delete[] matches;
    matches = nullptr;
    // Frees only the ordered list; the entries it refers to are deleted by deleteTree along with
    // their nodes.
    delete entries;
    entries = nullptr;
    deleteTree();
    deleteString(titleBuffer);
    titleBuffer = nullptr;
}

void SubmapDialog::okAction() {
    hide();
    // The dialog is kept for reuse, and without this the old selection would still be there when
    // it is shown again.
    if (submapList != nullptr) XmListDeselectAllItems(submapList);
}

void SubmapDialog::cancelAction() { okAction(); }

void SubmapDialog::mapClosing() {
    hide();
    // The slots are emptied before the window is closed, so an opening from then on builds a new
    // list instead of reaching this one.
    if (mapSubmapListBox == this) mapSubmapListBox = nullptr;
    if (snapSubmapListBox == this) snapSubmapListBox = nullptr;
    closeWindow();
}

void SubmapDialog::snapshotClosing() {
    // A list that is not the current snapshot's ignores the call, so lists of ordinary maps stay
    // open.
    if (snapSubmapListBox != this) return;
    hide();
    snapSubmapListBox = nullptr;
    closeWindow();
}

// Gives, for example, "Submaps in Snapshot" with the fallback texts; anything beyond 1023
// characters is cut off. The caller owns the copy and releases it with deleteString, as titleOf
// and the destructor do.
char* SubmapDialog::titleFor(Map* m) {
    char buffer[1024];
    snprintf(buffer, sizeof buffer, "%s%s", text(154, "Submaps in "),
             m != nullptr && m->isSnapshot() ? text(155, "Snapshot") : text(156, "Map"));
    return copyString(buffer);
}

// Arguments pushed with dlgargs::push are meant for the next widget created, so each group has to
// stay directly in front of its Create call. Widgets named in an attachment must exist already,
// which fixes the order of creation.
void SubmapDialog::createContents() {
    if (pane() == nullptr) return;
    // Made before any widget, as it is the client data of all the callbacks below, and handed over
    // to the work form through destroyCB.
    route_ = new Route(this, alive_);

    // Lets the paned window give height changes to this pane; the button row is set the other way
    // near the end.
    dlgargs::push(XmNskipAdjust, False);
    Widget info = createWorkForm("info");
    workForms[0] = info;
    XtAddCallback(info, XmNdestroyCallback, Route::destroyCB, route_);

    dlgargs::push(XmNtopAttachment, XmATTACH_FORM);
    dlgargs::push(XmNleftAttachment, XmATTACH_FORM);
    Widget homeLabel = CreateLabel(info, "h_label", text(157, "Home Submap:"), 0);

    dlgargs::push(XmNtopAttachment, XmATTACH_WIDGET);
    dlgargs::push(XmNtopWidget, reinterpret_cast<XtArgVal>(homeLabel));
    dlgargs::push(XmNleftAttachment, XmATTACH_FORM);
    dlgargs::push(XmNrightAttachment, XmATTACH_FORM);
    homeText = CreateText(info, "h_string");
    Submap* home = map->homeSubmap();
    XmTextSetString(homeText, const_cast<char*>(submaplist::nameOf(home)));
    SetTextReadOnly(homeText);

    dlgargs::push(XmNtopAttachment, XmATTACH_WIDGET);
    dlgargs::push(XmNtopWidget, reinterpret_cast<XtArgVal>(homeText));
    dlgargs::push(XmNtopOffset, 10);
    dlgargs::push(XmNleftAttachment, XmATTACH_FORM);
    Widget orderLabel = CreateLabel(info, "ord_label", text(158, "Order by:"), 0);

    dlgargs::push(XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET);
    dlgargs::push(XmNtopWidget, reinterpret_cast<XtArgVal>(orderLabel));
    dlgargs::push(XmNtopOffset, -3);
    dlgargs::push(XmNleftAttachment, XmATTACH_WIDGET);
    dlgargs::push(XmNleftWidget, reinterpret_cast<XtArgVal>(orderLabel));
    dlgargs::push(XmNleftOffset, 15);
    dlgargs::push(XmNspacing, 20);
    dlgargs::push(XmNmarginHeight, 0);
    dlgargs::push(XmNpacking, XmPACK_TIGHT);
    dlgargs::push(XmNorientation, XmHORIZONTAL);
    Widget sorting = CreateRadioBox(info, "sorting");
    hierarchyToggle = CreateManagedToggle(sorting, text(159, "Hierarchy"), "hierarchy", 1, Route::orderCB, route_, 0);
    nameToggle = CreateManagedToggle(sorting, text(69, "Name"), "name", 0, Route::orderCB, route_, 0);
    layoutToggle = CreateManagedToggle(sorting, text(160, "Layout"), "layout", 0, Route::orderCB, route_, 0);
    for (Widget t : {hierarchyToggle, nameToggle, layoutToggle}) XmAddTabGroup(t);

    dlgargs::push(XmNtopAttachment, XmATTACH_WIDGET);
    dlgargs::push(XmNtopWidget, reinterpret_cast<XtArgVal>(orderLabel));
    dlgargs::push(XmNtopOffset, 10);
    dlgargs::push(XmNleftAttachment, XmATTACH_FORM);
    Widget description = CreateLabel(info, "description", text(161, "Submaps:"), 0);

    // The find row at the bottom, so that the list and the panel can end
    // above it.
    dlgargs::push(XmNbottomAttachment, XmATTACH_FORM);
    dlgargs::push(XmNleftAttachment, XmATTACH_FORM);
    dlgargs::push(XmNcolumns, 25);
    findText = CreateText(info, "f_string");
    dlgargs::push(XmNbottomAttachment, XmATTACH_FORM);
    dlgargs::push(XmNrightAttachment, XmATTACH_FORM);
    // Find Prev comes before Find Next, which is attached to its left side and stretches from
    // there to the find field.
    findPrevButton = CreatePushButton(info, text(164, "Find Prev"), "f_prev", Route::findPrevCB, route_, 0);
    dlgargs::push(XmNbottomAttachment, XmATTACH_FORM);
    dlgargs::push(XmNrightAttachment, XmATTACH_WIDGET);
    dlgargs::push(XmNrightWidget, reinterpret_cast<XtArgVal>(findPrevButton));
    dlgargs::push(XmNleftAttachment, XmATTACH_WIDGET);
    dlgargs::push(XmNleftWidget, reinterpret_cast<XtArgVal>(findText));
    findNextButton = CreatePushButton(info, text(163, "Find Next"), "f_next", Route::findNextCB, route_, 0);
    dlgargs::push(XmNbottomAttachment, XmATTACH_WIDGET);
    dlgargs::push(XmNbottomWidget, reinterpret_cast<XtArgVal>(findText));
    dlgargs::push(XmNleftAttachment, XmATTACH_FORM);
    Widget findLabel = CreateLabel(info, "f_label", text(162, "Find Submap (press Return):"), 0);
    // Nothing has been typed yet; compilePattern enables Find Next once a pattern compiles, and
    // findAgain enables Find Prev after a step forward.
    XtSetSensitive(findNextButton, False);
    XtSetSensitive(findPrevButton, False);
    XtAddCallback(findText, XmNfocusCallback, Route::focusCB, route_);
    XtAddCallback(findText, XmNlosingFocusCallback, Route::losingFocusCB, route_);
    XtAddCallback(findText, XmNactivateCallback, Route::activateCB, route_);
    XtAddCallback(findText, XmNvalueChangedCallback, Route::valueChangedCB, route_);
    for (Widget w : {findText, findNextButton, findPrevButton}) XmAddTabGroup(w);

    // The positions in this array are used as numbers elsewhere: updateButtons takes away 0, 2 and
    // 4, and openButton is 1. Moving or adding a command means changing those places and
    // commandCount too.
    ButtonItem commands[] = {
        {text(149, "Update List"), "refresh", Route::refreshCB, route_, 0},
        {text(150, "Open Submap"), "show", Route::openCB, route_, 0},
        {text(151, "Set As Home"), "home", Route::homeCB, route_, 1},
        {text(152, "Describe"), "desc_mod", Route::describeCB, route_, 0},
        {text(111, "Delete"), "delete", Route::deleteCB, route_, 0},
    };
    commandCount = 5;
    dlgargs::push(XmNtopAttachment, XmATTACH_WIDGET);
    dlgargs::push(XmNtopWidget, reinterpret_cast<XtArgVal>(description));
    dlgargs::push(XmNbottomAttachment, XmATTACH_WIDGET);
    dlgargs::push(XmNbottomWidget, reinterpret_cast<XtArgVal>(findLabel));
    dlgargs::push(XmNrightAttachment, XmATTACH_FORM);
    Widget panel = CreateVerticalButtonPanel(info, "cmds", commands, commandCount, 0, &commandButtons);
    if (commandButtons != nullptr) {
        // Nothing is selected at first, so only Update List (0) can start enabled, and on a
        // read-only map not even that.
        for (int i = readOnly ? 0 : 1; i < commandCount; ++i) XtSetSensitive(commandButtons[i], False);
        // Kept so that findFieldFocus can make it the default button again when the find field
        // loses the focus.
        openButton = commandButtons[1];
        XtVaSetValues(info, XmNdefaultButton, openButton, nullptr);
    }
    XmAddTabGroup(panel);

    dlgargs::push(XmNvisibleItemCount, 8);
    // With a constant size the list does not grow with its longest name, so its width is set once,
    // from a sample of wide letters in the list's own font.
    dlgargs::push(XmNlistSizePolicy, XmCONSTANT);
    // Browse selection allows one row at a time, which is why entryAt can take just the first
    // selected position.
    dlgargs::push(XmNselectionPolicy, XmBROWSE_SELECT);
    submapList = CreateScrolledList(info, "list", 0, nullptr);
    XmFontList font = nullptr;
    XtVaGetValues(submapList, XmNfontList, &font, nullptr);
    XmString sample = XmStringCreateLocalized(const_cast<char*>("MWMWMWMWMWMWMWMWMWMWW"));
    XtVaSetValues(submapList, XmNwidth, static_cast<int>(XmStringWidth(font, sample)), nullptr);
    XmStringFree(sample);
    // The form's child is the scrolled window around the list, so the attachments go on the parent
    // and not on the list itself.
    XtVaSetValues(XtParent(submapList), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, description,
                  XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, findLabel, XmNleftAttachment,
                  XmATTACH_FORM, XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, panel, nullptr);
    XtAddCallback(submapList, XmNbrowseSelectionCallback, Route::browseCB, route_);
    XtAddCallback(submapList, XmNdefaultActionCallback, Route::defaultActionCB, route_);

    createOkHelpButtons(nullptr);
    if (okButton() != nullptr) XtVaSetValues(XtParent(okButton()), XmNskipAdjust, True, nullptr);

    Widget children[] = {homeLabel, homeText,  orderLabel, sorting,        description, findText,
                         findLabel, findNextButton, findPrevButton, panel, XtParent(submapList)};
    XtManageChildren(children, XtNumber(children));
    XtManageChild(submapList);
    XtManageChild(info);
    workItems[0] = homeText;
    // Comes after all the widgets exist, since it fills the list and writes to the home and find
    // fields, and before show so that the dialog appears filled.
    updateList();
    show();
}
