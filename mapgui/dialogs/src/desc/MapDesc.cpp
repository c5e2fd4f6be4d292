// The map description dialog's three modes, their openers and the building
// and loading of the contents. One dialog per mode: the opener raises the
// one that is up, and a constructor never deletes its own object.
#include "dialogs/MapDesc.h"

#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/PanedW.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <stdio.h>
#include <time.h>

#include "../DialogArgs.h"
#include "MapDescState.h"
#include "model/ActiveMap.h"
#include "model/Exit.h"
#include "model/Map.h"
#include "model/Snapshot.h"
#include "model/Submap.h"
#include "objdialogs/Attributes.h"
#include "objdialogs/FieldBinding.h"
#include "qzcat.h"
#include "widgets/Create.h"
#include "widgets/Menus.h"

// Runs one dialog class in three modes, told apart by kind: 2 for a new map, 6 for a map's
// description, 9 for a snapshot's. An opener raises the registered dialog of its mode or
// constructs one, which registers itself, builds the widgets with createContents, fills them with
// loadValues and then shows itself. loadValues needs the widgets, so it comes after
// createContents. These static pointers are what the openers test, and both closeSelf and the
// destructor clear them.
MapDesc* MapDesc::newMap = nullptr;
MapDesc* MapDesc::mapDesc = nullptr;
MapDesc* MapDesc::snapDesc = nullptr;
MapDesc* MapDesc::configVerify = nullptr;

namespace mapdesc {

// One flag for the whole program, not one per dialog. setThresholdsActive keeps it in step with
// the threshold form.
bool thresholdsActive = false;
bool thresholdEdited = false;

// The layout codes in menu order, and where each button sits in
// layoutButtons (None, Point To Point, Bus, Star, Ring, Tree, Row/Column).
struct LayoutEntry {
    // Message number in set 5 of the catalogue; label is the fallback text.
    int number;
    const char* label;
    const char* name;
    // The layout's code as held in rootLayout and sent to the menu callback. It is neither the
    // menu position nor the slot.
    int code;
    int slot;
};
// Three numberings meet here. "Row/Column" is second in the menu, has code 2 and sits in slot 6;
// "Tree" is last in the menu, with code 7 and slot 5. There is no code 6.
const LayoutEntry kLayouts[mapDescLayoutButtons] = {
    {73, "None", "none", 0, 0},          {220, "Row/Column", "rc", 2, 6}, {219, "Point To Point", "pp", 1, 1},
    {145, "Bus", "bus", 3, 2},           {146, "Star", "star", 4, 3},     {147, "Ring", "ring", 5, 4},
    {148, "Tree", "tree", 7, 5},
};

// Turns a code into an index for layoutButtons: 2 gives 6, 7 gives 5. A code not in the table
// gives 0, the slot of "None", so the index stays within the array.
int slotOfLayout(int code) {
    for (const LayoutEntry& e : kLayouts)
        if (e.code == code) return e.slot;
    return 0;
}

// Accepts a null widget or value; null text clears the field. Setting the string also fires the
// widget's modify-verify and value-changed callbacks, just as typing does, which callers must
// allow for.
void setText(Widget text, const char* value) {
    if (text != nullptr) XmTextSetString(text, const_cast<char*>(value != nullptr ? value : ""));
}

}  // namespace mapdesc

using namespace mapdesc;

// ---- openers ----------------------------------------------------------------

void showNewMap(Widget parent, int kind) {
    if (dlgargs::unattended()) return;
    if (MapDesc::newMap != nullptr) {
        // Reloading puts the layout and the thresholds back to their defaults before the dialog
        // comes up again.
        MapDesc::newMap->loadValues(kind, nullptr);
        MapDesc::newMap->show();
        return;
    }
    new MapDesc(parent, kind);
}

// An open snapshot dialog is only raised and keeps its contents, while an open map dialog is
// loaded with the new map first.
void showMapDescription(Widget parent, int kind, Map* map) {
    if (dlgargs::unattended() || map == nullptr) return;
    if (kind == 9) {
        if (MapDesc::snapDesc != nullptr) {
            MapDesc::snapDesc->show();
            return;
        }
    } else if (MapDesc::mapDesc != nullptr) {
        MapDesc* d = MapDesc::mapDesc;
        bool fromSnapshot = map->isSnapshot() != 0;
        // A map description opened from a snapshot describes the active map behind it, and
        // fromSnapshot records that detour.
        if (fromSnapshot) map = static_cast<Snapshot*>(map)->activeMap();
        // Must be set before loadValues, which makes the dialog read-only when it is true.
        d->fromSnapshot = fromSnapshot;
        d->loadValues(kind, map);
        d->show();
        return;
    }
    new MapDesc(parent, kind, map);
}

// Lets only snapshots through; a null map or an ordinary one leaves just a debug message.
void DescSnap(Widget parent, int kind, Map* map) {
    if (map == nullptr || !map->isSnapshot()) {
        debugMessage("DescSnap: Not a submap of a snapshot. \n");
        return;
    }
    showMapDescription(parent, kind, map);
}

// ---- titles and texts -------------------------------------------------------

const char* titleDescription(int kind) {
    // Called while the base class is being constructed, so it must always return a string. A wrong
    // kind gets the error text as its title.
    if (kind == 6) return _qzwMsg(5, 261, "Map Description");
    if (kind == 9) return _qzwMsg(5, 262, "Snapshot Description");
    debugMessage("DescMap: titleDescription called with wrong dtype.\n");
    return _qzwMsg(5, 263, "DescMap: titleDescription called with wrong dtype");
}

const char* resourceName(int kind) {
    if (kind == 6) return "mapDescription";
    if (kind == 9) return "snapDescription";
    debugMessage("DescMap: resourceName called with wrong dtype.\n");
    return _qzwMsg(5, 264, "DescMap: resourceName called with wrong dtype");
}

// ---- construction -----------------------------------------------------------

MapDesc::MapDesc(Widget parent, int kind) : Dialog(parent, kind, _qzwMsg(5, 260, "New Map"), "mapDesc", true) {
    // Set before the early return, so it has a value even in an object that is never built.
    fromSnapshot = false;
    // Only the opener constructs, and only while there is no new map dialog.
    if (dlgargs::unattended()) return;
    // Registered before the widgets are built, so the static pointer is already valid for code
    // that runs during building.
    newMap = this;
    this->parent = parent;
    configBoxOpen = isSnapshot = readOnly = creating = false;
    isNewMap = true;
    selectedApp = -1;
    build(parent);
    // Layout code 2, Row/Column, is the starting layout, the same one that loadValues selects for
    // kind 2.
    createContents(kind, 2);
    loadValues(kind, nullptr);
    show();
}

// Serves kinds 6 and 9. With no map, or when unattended, the object is left unbuilt and
// unregistered.
MapDesc::MapDesc(Widget parent, int kind, Map* map)
    : Dialog(parent, kind, titleDescription(kind), resourceName(kind), true) {
    fromSnapshot = false;
    // Only the opener constructs, and only while the mode has no dialog.
    if (dlgargs::unattended() || map == nullptr) return;
    if (kind == 9) {
        snapDesc = this;
        registerSnapshotDialog();
        build(parent);
        isSnapshot = true;
    } else {
        // Same rule as in showMapDescription: the active map is described instead of the snapshot,
        // and the dialog becomes read-only through fromSnapshot.
        if (map->isSnapshot()) {
            map = static_cast<Snapshot*>(map)->activeMap();
            fromSnapshot = true;
        }
        mapDesc = this;
        build(parent);
        isSnapshot = false;
    }
    this->parent = parent;
    // readOnly is not set here because loadValues works it out for both kinds.
    configBoxOpen = creating = isNewMap = false;
    selectedApp = -1;
    createContents(kind, 2);
    loadValues(kind, map);
    show();
}

// The static pointers are compared before clearing: closeSelf may have released the entry already,
// and a newer dialog may hold it by now.
MapDesc::~MapDesc() {
    freeApplications();
    configVerify = nullptr;
    if (newMap == this) newMap = nullptr;
    if (mapDesc == this) mapDesc = nullptr;
    if (snapDesc == this) snapDesc = nullptr;
}

void MapDesc::closeSelf() {
    // An open configuration dialog reports its end to this dialog: it ends
    // first, while there is still a dialog to report to.
    if (configBoxOpen && configBox != nullptr) {
        // The member is cleared before cancelAction, so a report back from the configuration
        // dialog finds none open and cannot start this step again.
        Attributes* box = configBox;
        configBox = nullptr;
        configBoxOpen = false;
        box->cancelAction();
    }
    // Released before the window closes, so an opener called from here on builds a new dialog
    // instead of raising the one going away.
    if (newMap == this) newMap = nullptr;
    if (mapDesc == this) mapDesc = nullptr;
    if (snapDesc == this) snapDesc = nullptr;
    closeWindow();
}

// Acts on the open map description, if there is one; new map and snapshot dialogs are not touched.
void MapDesc::showHomeSubmap(Submap* submap) {
    if (mapDesc == nullptr || submap == nullptr) return;
    setText(mapDesc->homeSubmapText, submap->name());
}

// ---- contents ---------------------------------------------------------------

namespace {

// Queues attachments for the next widget created, so it must come directly before that creation.
// Null places the widget at the top of its form, otherwise it goes under the given one. The given
// widget has to be a child of the same form, hence the XtParent calls for labelled texts and
// scrolled lists.
Widget below(Widget above) {
    if (above == nullptr) {
        dlgargs::push(XmNtopAttachment, XmATTACH_FORM);
    } else {
        dlgargs::push(XmNtopAttachment, XmATTACH_WIDGET);
        dlgargs::push(XmNtopWidget, reinterpret_cast<XtArgVal>(above));
    }
    dlgargs::push(XmNleftAttachment, XmATTACH_FORM);
    return above;
}

}  // namespace

// Builds all five forms for every kind and hides those that do not apply at the end, so most
// widget members exist whatever the mode. The application widgets are the exception: they are not
// made for a snapshot.
void MapDesc::createContents(int kind, int layout) {
    rootLayout = layout;
    Widget p = pane();
    if (p == nullptr) return;
    XtVaSetValues(p, XmNmarginHeight, 0, nullptr);
    const char* names[5] = {"info", "layout", "status", "applications", "comments"};
    for (int i = 0; i < 5; ++i) {
        dlgargs::push(XmNallowResize, True);
        // Only the status form, index 2, is left for the paned window to adjust.
        dlgargs::push(XmNskipAdjust, i == 2 ? False : True);
        workForms[i] = createWorkForm(names[i]);
    }
    // Kind 2 gets its buttons near the end of this method instead.
    if (kind == 9) createOkHelpButtons(nullptr);
    else if (kind == 6) createOkCancelHelpButtons(nullptr, nullptr);

    // Name, creation date, home submap.
    Widget info = workForms[0];
    below(nullptr);
    dlgargs::push(XmNtopOffset, 3);
    dlgargs::push(XmNcolumns, 25);
    dlgargs::push(XmNmaxLength, 255);
    nameText = CreateLabeledText(info, "mapName", _qzwMsg(5, 230, "Name:"), 0);
    XtAddCallback(nameText, XmNmodifyVerifyCallback, MapNameVerify_CB, this);
    XtManageChild(nameText);
    XtManageChild(XtParent(nameText));
    XmAddTabGroup(nameText);

    below(XtParent(nameText));
    dlgargs::push(XmNcolumns, 25);
    dateText = CreateLabeledText(info, "snapDate", _qzwMsg(5, 265, "Creation Date:"), 0);
    // The creator manages the row: only a snapshot has a creation date.
    if (kind != 9) XtUnmanageChild(XtParent(dateText));

    // A form places a widget attached to an unmanaged one at its top: the
    // home submap goes under the row that is shown.
    below(kind == 9 ? XtParent(dateText) : XtParent(nameText));
    dlgargs::push(XmNcolumns, 35);
    homeSubmapText = CreateLabeledText(info, "home_sm", _qzwMsg(5, 157, "Home Submap:"), 0);
    XtManageChild(homeSubmapText);
    // Puts the button to the right of the home submap's row, 20 below the row's top edge.
    dlgargs::push(XmNleftAttachment, XmATTACH_WIDGET);
    dlgargs::push(XmNleftWidget, reinterpret_cast<XtArgVal>(XtParent(homeSubmapText)));
    dlgargs::push(XmNleftOffset, 10);
    dlgargs::push(XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET);
    dlgargs::push(XmNtopWidget, reinterpret_cast<XtArgVal>(XtParent(homeSubmapText)));
    dlgargs::push(XmNtopOffset, 20);
    submapListButton = CreatePushButton(info, _qzwMsg(5, 266, "Submap List ..."), "submap_list", SubmapList_CB,
                                        this, 0);
    // Only the open map's description has a home submap.
    if (kind == 6) XtManageChild(submapListButton);
    else XtUnmanageChild(XtParent(homeSubmapText));

    // The root submap's layout (new maps only).
    ButtonItem items[mapDescLayoutButtons];
    for (int i = 0; i < mapDescLayoutButtons; ++i) {
        items[i].label = _qzwMsg(5, kLayouts[i].number, kLayouts[i].label);
        items[i].name = kLayouts[i].name;
        items[i].callback = LayoutChoice_CB;
        // The client data carries the layout code, widened to long first so that the cast to a
        // pointer does not change size.
        items[i].clientData = reinterpret_cast<XtPointer>(static_cast<long>(kLayouts[i].code));
        items[i].isDefault = kLayouts[i].code == 2 ? 1 : 0;
    }
    below(nullptr);
    Widget* buttons = nullptr;
    layoutMenu = CreateOptionMenu(workForms[1], _qzwMsg(5, 267, "Layout For Root Submap: "), "layout_opt", items,
                                  mapDescLayoutButtons, 0, &buttons);
    if (buttons != nullptr) {
        for (int i = 0; i < mapDescLayoutButtons; ++i) {
            // buttons follows the menu's order while layoutButtons follows the slots, so the
            // second button, Row/Column, is stored at index 6.
            layoutButtons[kLayouts[i].slot] = buttons[i];
            // The callback's client data is taken by the code, so the dialog itself travels in the
            // button's user data.
            XtVaSetValues(buttons[i], XmNuserData, this, nullptr);
        }
        // Releases just the array; the buttons belong to the menu.
        XtFree(reinterpret_cast<char*>(buttons));
    }
    XtManageChild(layoutMenu);
    below(layoutMenu);
    XtManageChild(CreateLabel(workForms[1], "invisible", "", 0));
    XmAddTabGroup(layoutMenu);

    // Compound status.
    Widget status = workForms[2];
    below(nullptr);
    dlgargs::push(XmNalignment, XmALIGNMENT_BEGINNING);
    Widget statusLabel = CreateLabel(status, "status_label", _qzwMsg(5, 268, "Compound Status:"), 0);
    XtManageChild(statusLabel);
    below(statusLabel);
    dlgargs::push(XmNleftOffset, 50);
    Widget radio = CreateRadioBox(status, "status");
    // Default starts switched on, in line with the insensitive threshold form below.
    defaultToggle = CreateManagedToggle(radio, _qzwMsg(5, 269, "Default"), "defaultRB", 1, StatusDefault_CB, this, 0);
    criticalToggle = CreateManagedToggle(radio, _qzwMsg(5, 270, "Propagate Most Critical"), "criticalRB", 0,
                                         StatusDefault_CB, this, 0);
    thresholdToggle = CreateManagedToggle(radio, _qzwMsg(5, 271, "Propagate At Threshold Values (0 - 100%)"),
                                          "thresholdRB", 0, StatusThreshold_CB, this, 0);
    XtManageChild(radio);
    XmAddTabGroup(radio);

    below(radio);
    thresholdForm = CreateForm(status, "form");
    Widget rows[2] = {nullptr, nullptr};
    const char* textNames[2] = {"m_text", "c_text"};
    const char* labelNames[2] = {"marg_label", "crit_label"};
    const char* labels[2] = {_qzwMsg(5, 272, "% ( Marginal + Critical)  ->  Marginal"),
                             _qzwMsg(5, 273, "% ( Marginal + Critical)  ->  Critical")};
    // The first pass makes the marginal row, the second the critical row beneath it. Each text is
    // created before its label, because the label is attached to it.
    for (int i = 0; i < 2; ++i) {
        below(i == 0 ? nullptr : rows[0]);
        dlgargs::push(XmNleftOffset, 80);
        dlgargs::push(XmNcolumns, 3);
        // Three characters are enough for 100, the top of the range named in the toggle's label.
        dlgargs::push(XmNmaxLength, 3);
        Widget t = CreateText(thresholdForm, textNames[i]);
        XtAddCallback(t, XmNmodifyVerifyCallback, ThresholdVerify_CB, this);
        XtAddCallback(t, XmNlosingFocusCallback, ThresholdFocusOut_CB, this);
        XtAddCallback(t, XmNvalueChangedCallback, ThresholdChanged_CB, this);
        XtManageChild(t);
        XmAddTabGroup(t);
        dlgargs::push(XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET);
        dlgargs::push(XmNtopWidget, reinterpret_cast<XtArgVal>(t));
        dlgargs::push(XmNtopOffset, 5);
        dlgargs::push(XmNleftAttachment, XmATTACH_WIDGET);
        dlgargs::push(XmNleftWidget, reinterpret_cast<XtArgVal>(t));
        dlgargs::push(XmNleftOffset, 5);
        XtManageChild(CreateLabel(thresholdForm, labelNames[i], labels[i], 0));
        rows[i] = t;
    }
    marginalText = rows[0];
    criticalText = rows[1];
    XtSetSensitive(thresholdForm, False);
    thresholdsActive = false;

    // Configurable applications.
    if (kind != 9) {
        Widget apps = workForms[3];
        below(nullptr);
        Widget appLabel = CreateLabel(apps, "label", _qzwMsg(5, 274, "Configurable Applications:"), 0);
        XtManageChild(appLabel);
        below(appLabel);
        dlgargs::push(XmNbottomAttachment, XmATTACH_FORM);
        dlgargs::push(XmNbottomOffset, 10);
        dlgargs::push(XmNvisibleItemCount, 3);
        dlgargs::push(XmNlistSizePolicy, XmCONSTANT);
        dlgargs::push(XmNselectionPolicy, XmBROWSE_SELECT);
        appList = CreateScrolledList(apps, "conf_app_list", 0, nullptr);
        XtAddCallback(appList, XmNbrowseSelectionCallback, AppSelect_CB, this);
        // A double click on an application does the same as the Configure button.
        XtAddCallback(appList, XmNdefaultActionCallback, Configure_CB, this);
        XmFontList fonts = nullptr;
        XtVaGetValues(appList, XmNfontList, &fonts, nullptr);
        // Sets a fixed width from a run of wide letters in the list's own font. Together with the
        // constant size policy this keeps long application names from widening the dialog.
        if (fonts != nullptr) {
            XmString sample = MakeXmString("MWMWMWMWMWMWMWMWMWMW");
            XtVaSetValues(appList, XmNwidth, XmStringWidth(fonts, sample), nullptr);
            XmStringFree(sample);
        }
        XtManageChild(appList);
        XmAddTabGroup(appList);
        dlgargs::push(XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET);
        // The list sits inside a scrolled window, and it is that window, not the list, that is the
        // button's sibling in the form.
        dlgargs::push(XmNtopWidget, reinterpret_cast<XtArgVal>(XtParent(appList)));
        dlgargs::push(XmNleftAttachment, XmATTACH_WIDGET);
        dlgargs::push(XmNleftWidget, reinterpret_cast<XtArgVal>(XtParent(appList)));
        dlgargs::push(XmNleftOffset, 10);
        configureButton = CreatePushButton(apps, _qzwMsg(5, 275, "Configure For This Map ..."), "conf_map",
                                           Configure_CB, this, 0);
        XtManageChild(configureButton);
        XmAddTabGroup(configureButton);
        below(XtParent(appList));
        XtManageChild(CreateLabel(apps, "invisible", "", 0));
    }

    // Comments.
    Widget comments = workForms[4];
    below(nullptr);
    dlgargs::push(XmNmarginTop, 8);
    Widget commentLabel = CreateLabel(comments, "label", _qzwMsg(5, 142, "Comments:"), 0);
    XtManageChild(commentLabel);
    below(commentLabel);
    dlgargs::push(XmNrightAttachment, XmATTACH_FORM);
    dlgargs::push(XmNbottomAttachment, XmATTACH_FORM);
    dlgargs::push(XmNrows, 3);
    dlgargs::push(XmNcolumns, 30);
    dlgargs::push(XmNwordWrap, True);
    dlgargs::push(XmNmaxLength, 255);
    commentsText = CreateScrolledText(comments, "text");
    XtManageChild(commentsText);
    XmAddTabGroup(commentsText);
    // A snapshot's texts are read-only, so they are taken out of the tab order.
    if (kind == 9) {
        XmRemoveTabGroup(commentsText);
        XmRemoveTabGroup(nameText);
    }
    if (kind == 2) createOkCancelHelpButtons(nullptr, nullptr);

    XtManageChildren(workForms, 5);
    // The root layout can be chosen for a new map only, and a snapshot has no applications to
    // configure.
    if (kind != 2) XtUnmanageChild(workForms[1]);
    if (kind == 9) XtUnmanageChild(workForms[3]);
}

// Switching on leaves the texts alone, so the caller can fill them first. Switching off hides the
// form and puts 50 and 90 back, which discards what had been typed.
void MapDesc::setThresholdsActive(bool on) {
    if (thresholdForm == nullptr) return;
    if (on) {
        XtSetSensitive(thresholdForm, True);
        XtManageChild(thresholdForm);
        thresholdsActive = true;
        return;
    }
    XtUnmanageChild(thresholdForm);
    setText(marginalText, thresholdText(50));
    setText(criticalText, thresholdText(90));
    thresholdsActive = false;
}

// Setting the menu history changes the shown choice without calling the menu's callback, so
// rootLayout is set here by hand.
void MapDesc::selectLayout(int code) {
    Widget button = layoutButtons[slotOfLayout(code)];
    if (layoutMenu != nullptr && button != nullptr) XtVaSetValues(layoutMenu, XmNmenuHistory, button, nullptr);
    rootLayout = code;
}

// Fills the dialog from map, or with the defaults for a new map when map is null. Runs at
// construction and again each time an opener reuses a new map or map description dialog, so it
// must undo whatever the last load left, read-only state included.
void MapDesc::loadValues(int kind, Map* map) {
    this->map = map;
    nameModified = false;
    // Kind 2 matches neither branch and keeps the false set by its constructor.
    if (kind == 6) readOnly = (map != nullptr && map->isReadOnly()) || fromSnapshot;
    else if (kind == 9) readOnly = true;
    // Without widgets only the map and the flags above are recorded.
    if (formDialog == nullptr) return;

    if ((kind == 6 || kind == 9) && map != nullptr) {
        // Showing the name is no edit of it.
        setText(nameText, map->name());
        // Cleared a second time, because setting the text runs the name's verify callback as if
        // the user had typed.
        nameModified = false;
        if (readOnly) {
            SetTextReadOnly(nameText);
            // Read-only, but still reached with the keyboard.
            XtVaSetValues(nameText, XmNtraversalOn, True, nullptr);
        } else {
            SetTextEditable(nameText);
        }
    }
    if (kind == 9 && map != nullptr) {
        time_t created = static_cast<time_t>(map->snapshotTime());
        char when[256] = "";
        // If the time cannot be converted, the buffer stays empty and so does the date field.
        struct tm local {};
        if (localtime_r(&created, &local) != nullptr) strftime(when, sizeof when, "%c", &local);
        setText(dateText, when);
        SetTextReadOnly(dateText);
    }
    if (kind == 6 && map != nullptr) {
        Submap* home = map->homeSubmap();
        setText(homeSubmapText, home != nullptr ? home->name() : "");
        SetTextReadOnly(homeSubmapText);
        XtSetSensitive(submapListButton, True);
    }
    if (kind == 2) {
        selectLayout(2);
        setThresholdsActive(false);
    }
    if ((kind == 6 || kind == 9) && map != nullptr) {
        // No call here notifies, so the toggle callbacks stay silent and the radio box is not
        // asked to clear the others. All three are therefore switched off by hand before one is
        // switched on.
        XmToggleButtonSetState(defaultToggle, False, False);
        XmToggleButtonSetState(criticalToggle, False, False);
        XmToggleButtonSetState(thresholdToggle, False, False);
        switch (map->statusScheme()) {
            case 3:
                // Scheme 3 is the one that uses the map's own percentages. They are written before
                // the form is shown, and switching on does not overwrite them.
                setText(marginalText, thresholdText(map->marginalThreshold()));
                setText(criticalText, thresholdText(map->criticalThreshold()));
                setThresholdsActive(true);
                XmToggleButtonSetState(thresholdToggle, True, False);
                break;
            case 1:
                setThresholdsActive(false);
                XmToggleButtonSetState(defaultToggle, True, False);
                break;
            case 2:
                setThresholdsActive(false);
                XmToggleButtonSetState(criticalToggle, True, False);
                break;
            default: XmToggleButtonSetState(defaultToggle, True, False); break;
        }
    }
    // A snapshot dialog has no application list to fill.
    if (!isSnapshot) loadApplications(map);
    if ((kind == 6 || kind == 9) && map != nullptr) {
        setText(commentsText, map->comments());
        if (readOnly) SetTextReadOnly(commentsText);
        else SetTextEditable(commentsText);
    }
    // The toggles' common parent: making it insensitive disables all three at once.
    Widget radio = defaultToggle != nullptr ? XtParent(defaultToggle) : nullptr;
    if (readOnly) {
        if (radio != nullptr) XtSetSensitive(radio, False);
        XtSetSensitive(thresholdForm, False);
        if (kind != 9) {
            // Comes after the button was enabled above for kind 6, so for a read-only map this
            // later call decides.
            XtSetSensitive(submapListButton, False);
            if (configureButton != nullptr) XtSetSensitive(configureButton, False);
        }
    } else {
        if (radio != nullptr) XtSetSensitive(radio, True);
        // Harmless while thresholds are off, since the form is then unmanaged and cannot be
        // reached.
        XtSetSensitive(thresholdForm, True);
        XtSetSensitive(submapListButton, True);
        if (configureButton != nullptr) XtSetSensitive(configureButton, True);
        XmProcessTraversal(nameText, XmTRAVERSE_CURRENT);
    }
}
