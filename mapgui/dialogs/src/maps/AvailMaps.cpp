// The "Available Maps" dialog: its layout, the heading and permission
// columns, and the list of local maps followed by the maps other stations
// registered.
#include "dialogs/AvailMaps.h"

#include <stdlib.h>
#include <string.h>

#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/PanedW.h>
#include <Xm/Text.h>

#include <string>
#include <vector>

#include "../DialogArgs.h"
#include "AvailMapsState.h"
#include "MapsDialogText.h"
#include "layout/MapDb.h"
#include "layout/MapDbPrint.h"
#include "layout/MapDbRecords.h"
#include "model/Atlas.h"
#include "model/Containers.h"
#include "model/DefaultMap.h"
#include "model/Exit.h"
#include "model/Globals.h"
#include "model/MapRegistry.h"
#include "qzcat.h"
#include "qzlookup.h"
#include "qzwdb.h"
#include "widgets/Create.h"
#include "widgets/Menus.h"

// Shows one list of maps, local ones first and then those registered by other hosts, beside a
// button panel and the user's default map. mapsBox points to the single dialog: showAvailableMaps
// creates it or refreshes and shows the existing one, and closing merely hides it. Creating the
// contents measures the columns that fillList needs, so it must come before the first refresh.
// mapNames runs parallel to the rows of the list widget, which lets selectedEntry turn a row
// position into a name; both must change together.
AvailMapsBox* AvailMapsBox::mapsBox = nullptr;

// Keeps its own copy of the name, so an entry outlives the record or string it was made from. Null
// becomes an empty string, and name is therefore never null.
MapInfoEntry::MapInfoEntry(const char* text) {
    size_t length = text != nullptr ? strlen(text) : 0;
    name = new char[length + 1];
    if (length > 0) memcpy(name, text, length);
    name[length] = '\0';
}

MapInfoEntry::~MapInfoEntry() { delete[] name; }

namespace availmaps {

// Compares names exactly, including case, and loads the map list from the atlas on each call.
// Without an atlas or a name the answer is false.
bool isLocalMap(const char* name) {
    if (atlas == nullptr || name == nullptr) return false;
    for (mapinfo* r = atlas->loadMapList(); r != nullptr; r = r->next)
        if (r->name != nullptr && strcmp(r->name, name) == 0) return true;
    return false;
}

// Frees the entries as well as the list. They are gathered in a vector first, so that no iterator
// is walking the list while its elements are deleted. Null is accepted.
void deleteEntries(MapInfoList* list) {
    if (list == nullptr) return;
    std::vector<MapInfoEntry*> all;
    MapInfoListIter it(list);
    for (MapInfoEntry* e = it++; e != nullptr; e = it++) all.push_back(e);
    for (MapInfoEntry* e : all) delete e;
    delete list;
}

}  // namespace availmaps

using namespace availmaps;

// Only the opener constructs, and only while there is no dialog: a second
// instance would be a second list of the same maps.
AvailMapsBox::AvailMapsBox(Widget parent)
    : Dialog(parent, 4, _qzwMsg(5, 112, "Available Maps"), "availmapsDialog", true) {
    // Both early returns leave mapsBox untouched, so an object without contents never becomes the
    // shared dialog.
    if (dlgargs::unattended()) return;
    if (atlas == nullptr) {
        debugMessage("AvailMapsBox constructor: atlas was NULL!");
        return;
    }
    // Only the opener constructs, and only while there is no dialog.
    mapsBox = this;
    // build comes first because createContents does nothing without a pane, and refresh comes
    // after createContents because it needs the list widget and the measured columns.
    build(parent);
    parentWidget = parent;
    createContents();
    refresh();
    show();
    if (paneWidget == nullptr || sideButtons == nullptr) return;
    // The minimum width belongs to the window, so the parents are climbed until a shell is found.
    // It is made of the button panel, the list and 23 more: with 120 and 500 it would be 643.
    Widget shell = paneWidget;
    while (shell != nullptr && !XtIsShell(shell)) shell = XtParent(shell);
    if (shell != nullptr) {
        Dimension buttonsWidth = 0;
        XtVaGetValues(sideButtons, XmNwidth, &buttonsWidth, nullptr);
        XtVaSetValues(shell, XmNminWidth, static_cast<int>(buttonsWidth + listWidth + 23), nullptr);
    }
}

AvailMapsBox::~AvailMapsBox() {
    // Clears the shared pointer only if it refers to this object; an instance that returned early
    // from its constructor was never stored there.
    if (mapsBox == this) mapsBox = nullptr;
    for (XmString& s : permissionStrings) {
        if (s != nullptr) XmStringFree(s);
        s = nullptr;
    }
    deleteEntries(mapNames);
    mapNames = nullptr;
}

// Hiding keeps the widgets and mapsBox alive, so the next showAvailableMaps reuses this dialog.
// Cancel and the closing of a map end the same way.
void AvailMapsBox::okAction() { hide(); }
void AvailMapsBox::cancelAction() { okAction(); }
void AvailMapsBox::mapClosing() { hide(); }

void AvailMapsBox::createContents() {
    if (paneWidget == nullptr) return;
    XtVaSetValues(paneWidget, XmNmarginHeight, 0, nullptr);
    // Pushed values go to the next widget created, so each group of pushes below must stay
    // directly before its creation call.
    dlgargs::push(XmNskipAdjust, False);
    Widget info = createWorkForm("info");
    workForms[0] = info;

    dlgargs::push(XmNtopAttachment, XmATTACH_FORM);
    dlgargs::push(XmNleftAttachment, XmATTACH_FORM);
    headingLabel = CreateLabel(info, "map_label", "", 0);

    dlgargs::push(XmNvisibleItemCount, 5);
    dlgargs::push(XmNselectionPolicy, XmBROWSE_SELECT);
    dlgargs::push(XmNlistSizePolicy, XmCONSTANT);
    mapList = CreateScrolledList(info, "map_list", 0, nullptr);
    XtAddCallback(mapList, XmNbrowseSelectionCallback, Select_MapCB, this);

    // Needs both the label and the list, whose fonts it measures. It also fills permissionStrings
    // and nameColumnWidth, which the rows are built from, so it cannot be left until after
    // fillList.
    XmString heading = buildHeading();
    XtVaSetValues(headingLabel, XmNlabelString, heading, nullptr);
    listWidth = XmStringWidth(fontOf(mapList), heading);
    XmStringFree(heading);
    XtVaSetValues(mapList, XmNwidth, static_cast<int>(listWidth), nullptr);

    ButtonItem buttons[] = {
        {_qzwMsg(5, 109, "Open Map"), "openMap", Open_MapCB, this, 1},
        {_qzwMsg(5, 110, "Set User Default"), "setMapAsDefault", SetDefault_MapCB, this, 0},
        {_qzwMsg(5, 111, "Delete"), "deleteMap", Delete_MapCB, this, 0},
    };
    dlgargs::push(XmNtopAttachment, XmATTACH_FORM);
    dlgargs::push(XmNrightAttachment, XmATTACH_FORM);
    sideButtons = CreateVerticalButtonPanel(info, "sidebuttons", buttons, 3, 0, nullptr);
    // No row is selected yet, so the buttons have nothing to act on. fillList turns them off again
    // whenever the rows are replaced.
    XtSetSensitive(sideButtons, False);

    defaultMapField = CreateLabeledText(info, "default_map", _qzwMsg(5, 113, "User Default Map:"), 0);
    // The labeled text sits in a form of its own, and that form is the child of info. The
    // attachments therefore belong on the parent.
    Widget defaultForm = XtParent(defaultMapField);
    XtVaSetValues(defaultForm, XmNtopAttachment, XmATTACH_NONE, XmNbottomAttachment, XmATTACH_FORM,
                  XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    SetTextReadOnly(defaultMapField);

    XtVaSetValues(sideButtons, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, defaultForm, nullptr);
    // Again the parent is meant: the scrolled window around the list is what info lays out. It
    // fills the space between heading, default map field and side buttons.
    XtVaSetValues(XtParent(mapList), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, headingLabel,
                  XmNleftAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
                  defaultForm, XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, sideButtons, nullptr);

    Widget items[] = {headingLabel, XtParent(mapList)};
    XtManageChildren(items, 2);
    XtManageChild(mapList);
    workItems[0] = headingLabel;

    createOkHelpButtons(nullptr);
    if (okButtonWidget != nullptr) XtVaSetValues(XtParent(okButtonWidget), XmNskipAdjust, True, nullptr);
    XtManageChild(info);
}

// Measures the columns and returns the heading, which the caller frees. The permission column is
// as wide as the widest of its title and the four permission texts: a title of 80 and texts up to
// 95 give 95. Title and texts are measured in different fonts, the label's and the list's, so the
// comparison is made in pixels.
XmString AvailMapsBox::buildHeading() {
    XmFontList labelFont = fontOf(headingLabel);
    XmFontList listFont = fontOf(mapList);
    XmString permissions = text(_qzwMsg(5, 115, "Permissions"));
    Dimension column = XmStringWidth(labelFont, permissions);
    XmString longTexts[4];
    for (int code = 0; code < 4; ++code) {
        longTexts[code] = text(mapPermissionText(code, 1));
        Dimension w = XmStringWidth(listFont, longTexts[code]);
        if (w > column) column = w;
    }
    // The width of a sample text fixes the name column. Heading and rows both pad to this value,
    // which is what lines up the comments.
    nameColumnWidth = XmStringWidth(listFont, nameColumnSample());
    // The heading is drawn in the label's font but has to follow rows drawn in the list's font, so
    // both fonts go into the count of blanks. listItem passes the list font twice.
    int gap = spacesForWidth(listFont, labelFont, gapSample());

    XmString heading = XmStringCopy(permissions);
    append(&heading, padToWidth(permissions, labelFont, column));
    append(&heading, blanks(gap));
    XmString nameText = text(_qzwMsg(5, 69, "Name"));
    // A copy is appended because nameText is still needed for measuring the padding and is freed
    // separately below.
    append(&heading, XmStringCopy(nameText));
    append(&heading, padToWidth(nameText, labelFont, nameColumnWidth));
    append(&heading, blanks(gap));
    append(&heading, text(_qzwMsg(5, 116, "Comments   ")));
    XmStringFree(nameText);
    XmStringFree(permissions);

    for (int code = 0; code < 4; ++code) {
        // Strings from an earlier call are released first, so the heading can be built again
        // without leaking them.
        if (permissionStrings[code] != nullptr) XmStringFree(permissionStrings[code]);
        XmString padded = XmStringCopy(longTexts[code]);
        append(&padded, padToWidth(longTexts[code], listFont, column));
        permissionStrings[code] = padded;
        XmStringFree(longTexts[code]);
    }
    return heading;
}

namespace {

// One item: permission, gap, name, and, when there are comments, the name
// padded to its column, a gap and the comments cut for the list.
XmString listItem(AvailMapsBox* box, int code, const char* name, const char* comments, bool hasComments) {
    XmFontList font = fontOf(box->mapList);
    int gap = spacesForWidth(font, font, gapSample());
    // The code indexes permissionStrings, which has four entries, so anything outside 0 to 3 is
    // treated as 0.
    if (code < 0 || code > 3) code = 0;
    XmString item = box->permissionStrings[code] != nullptr ? XmStringCopy(box->permissionStrings[code])
                                                            : text(mapPermissionText(code, 1));
    append(&item, blanks(gap));
    XmString nameText = text(name);
    append(&item, XmStringCopy(nameText));
    // Without comments the row ends with the name, so no padding is needed after it.
    if (hasComments) {
        append(&item, padToWidth(nameText, font, box->nameColumnWidth));
        append(&item, blanks(gap));
        append(&item, truncateForList(comments));
    }
    XmStringFree(nameText);
    return item;
}

}  // namespace

void AvailMapsBox::fillList() {
    // The old entries go before the new list is made, so a MapInfoEntry obtained earlier from
    // selectedEntry is invalid after a refresh. An early return below leaves an empty list, not a
    // null one.
    deleteEntries(mapNames);
    mapNames = new MapInfoList;
    if (mapList == nullptr || atlas == nullptr) return;
    mapRecords = atlas->loadMapList();

    std::vector<XmString> items;
    std::vector<std::string> local;
    for (mapinfo* r = mapRecords; r != nullptr; r = r->next) {
        if (r->name == nullptr) continue;
        local.push_back(r->name);
        // Each insertion here is paired with one row pushed to items. A record without a name is
        // skipped for both, which keeps the positions equal.
        mapNames->insert(new MapInfoEntry(r->name));
        items.push_back(listItem(this, r->accessLevel, r->name, r->comments, r->comments != nullptr));
    }

    // Every registry element names its own host: two stations registering
    // the same name are two rows.
    if (QZwFieldValue* registry = getMapdbList()) {
        QZwListFieldValue* list = registry->un.list_val;
        for (int i = 0; list != nullptr && i < list->count; ++i) {
            const char* element = list->list[i].un.string_val;
            char* name = mapdbEntryMapName(element);
            char* host = mapdbEntryHost(element);
            bool isLocal = false;
            // A registered map whose name is also a local one is left out, whatever its host. The
            // names were copied into local above for this test.
            for (const std::string& l : local) isLocal = isLocal || (name != nullptr && l == name);
            if (name != nullptr && host != nullptr && !isLocal) {
                mapNames->insert(new MapInfoEntry(name));
                items.push_back(
                    listItem(this, 0, name, mapsdlg::message(_qzwMsg(5, 114, "Non-local map (%s)"), host), true));
            }
            // Both strings are allocated for each element and are freed on every pass, including
            // those that add no row; free accepts null.
            free(name);
            free(host);
        }
        QZwDbFreeFieldValue(registry);
    }

    // The list widget makes its own copies of the items, so ours are freed at the end of the
    // function, and not before this call.
    XtVaSetValues(mapList, XmNitems, items.empty() ? nullptr : items.data(), XmNitemCount,
                  static_cast<int>(items.size()), nullptr);
    XmListDeselectAllItems(mapList);
    // Motif runs no selection callback when items are deselected by program, so the buttons must
    // be turned off explicitly.
    setButtonsSensitive(false);
    for (XmString s : items) XmStringFree(s);
}

// Tries the sources in order: the stored default, a message if UDMError is set, the host's default
// for a client in mode 1, and otherwise the general default name.
void AvailMapsBox::showUserDefault() {
    if (defaultMapField == nullptr) return;
    char* stored = getDefaultMap();
    std::string shown;
    if (stored != nullptr) {
        shown = stored;
    } else if (UDMError) {
        shown = _qzwMsg(5, 117, "Unable to determine. Using default.");
    } else if (ZRisClient() && _QZDefMode() == 1) {
        char* host = defaultMapNameForHost();
        if (host != nullptr) {
            shown = host;
            // The host's default is also stored as the user's own, so merely refreshing the dialog
            // can write a setting. If there is no host default, the field stays empty and nothing
            // is stored.
            setDefaultMap(host);
        }
        free(host);
    } else {
        shown = defaultMapName();
    }
    free(stored);
    XmTextSetString(defaultMapField, const_cast<char*>(shown.c_str()));
    SetTextReadOnly(defaultMapField);
}

void AvailMapsBox::refresh() {
    fillList();
    showUserDefault();
}

// Returns the entry of the first selected row, or null without a selection. The entry still
// belongs to mapNames, so the caller must not delete it.
MapInfoEntry* AvailMapsBox::selectedEntry() {
    if (mapList == nullptr || mapNames == nullptr) return nullptr;
    int* positions = nullptr;
    int count = 0;
    MapInfoEntry* entry = nullptr;
    if (XmListGetSelectedPos(mapList, &positions, &count) && count > 0) {
        MapInfoListIter it(mapNames);
        // Motif counts list positions from 1 and the walk below counts from 0: position 3 is the
        // entry at index 2.
        int wanted = positions[0] - 1;
        int at = 0;
        for (MapInfoEntry* e = it++; e != nullptr; e = it++, ++at)
            if (at == wanted) entry = e;
    }
    // Motif allocates the position array for the caller. Without a selection the pointer is still
    // null, which XtFree accepts.
    XtFree(reinterpret_cast<char*>(positions));
    return entry;
}

void AvailMapsBox::setButtonsSensitive(bool on) {
    if (sideButtons == nullptr) return;
    Boolean now = False;
    XtVaGetValues(sideButtons, XmNsensitive, &now, nullptr);
    // Sensitivity is changed only when it differs, so repeated calls cause no needless redrawing.
    // Boolean is turned into bool before the comparison.
    if ((now ? true : false) != on) XtSetSensitive(sideButtons, on ? True : False);
}

// A hidden dialog counts as open here, since mapsBox stays set after closing; its list is then
// already up to date when it is shown again.
void AvailMapsBox::refreshIfOpen() {
    if (mapsBox != nullptr) mapsBox->refresh();
}

void showAvailableMaps(Widget parent) {
    if (dlgargs::unattended()) return;
    if (AvailMapsBox::mapsBox != nullptr) {
        // Refreshed before it is shown, because maps may have been added or removed while the
        // dialog was hidden.
        AvailMapsBox::mapsBox->refresh();
        AvailMapsBox::mapsBox->show();
        return;
    }
    if (atlas == nullptr) {
        debugMessage("AvailMapsBox constructor: atlas was NULL!");
        return;
    }
    // The pointer is not kept here because the constructor stores the object in mapsBox itself.
    new AvailMapsBox(parent);
}
