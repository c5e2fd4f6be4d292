// The "Available Snapshots" dialog: the snapshots of the read-write map,
// newest first, to open or delete.
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <Xm/Form.h>
#include <Xm/List.h>

#include <string>
#include <vector>

#include "../DialogArgs.h"
#include "../DialogScope.h"
#include "MapsDialogText.h"
#include "dialogs/Snapshots.h"
#include "layout/MapDbRecords.h"
#include "model/ActiveMap.h"
#include "model/Atlas.h"
#include "model/Containers.h"
#include "model/Exit.h"
#include "model/Globals.h"
#include "model/Helpers.h"
#include "model/Map.h"
#include "model/Snapshot.h"
#include "model/Submap.h"
#include "qzcat.h"
#include "widgets/Create.h"
#include "widgets/Menus.h"

// Lists the snapshots of one read-write map and opens or deletes the selected one. A single dialog
// exists at a time, held in snapsBox: OK and Cancel only hide it, and a later request refreshes
// and shows it again, while a closing map ends it. Each refresh rebuilds the entries and the list
// rows together from the map's records, and a selection is turned back into an entry by its
// position. The commands therefore copy what they need from an entry before a box or a refresh can
// free it.
AvailSnapsBox* AvailSnapsBox::snapsBox = nullptr;

using mapsdlg::message;

// Takes copies of both strings, so an entry does not depend on the record it was made from. A null
// directory is stored as an empty string.
SnapshotInfo::SnapshotInfo(const char* dir, const char* snapshotName)
    : directory(copyString(dir != nullptr ? dir : "")), name(copyString(snapshotName)) {}

SnapshotInfo::~SnapshotInfo() {
    deleteString(directory);
    deleteString(name);
}

namespace {

// A snapshot leads to the read-write map it belongs to. Any other map is cast without a check, so
// a map that is not a snapshot must really be an ActiveMap.
ActiveMap* readWriteMapOf(Map* map) {
    if (map == nullptr) return nullptr;
    if (map->isSnapshot()) return static_cast<Snapshot*>(map)->activeMap();
    return static_cast<ActiveMap*>(map);
}

// Frees the entries and the list itself. The caller's pointer is left dangling and must be
// replaced or cleared at once; a null list is accepted.
void deleteEntries(SnapshotInfoList* list) {
    if (list == nullptr) return;
    std::vector<SnapshotInfo*> all;
    SnapshotInfoListIter it(list);
    // The walk is finished before the first entry is freed, so the iterator does not work on a
    // list of dead entries.
    for (SnapshotInfo* e = it++; e != nullptr; e = it++) all.push_back(e);
    for (SnapshotInfo* e : all) delete e;
    delete list;
}

}  // namespace

// Only the opener constructs, and only while there is no dialog.
AvailSnapsBox::AvailSnapsBox(Widget parentWidget, Map* forMap, int kind)
    : Dialog(parentWidget, kind, _qzwMsg(5, 245, "Available Snapshots"), "availsnapsDialog", true) {
    // In unattended mode nothing is built and snapsBox stays unset, so the object is not taken for
    // an open dialog.
    if (dlgargs::unattended()) return;
    snapsBox = this;
    build(parentWidget);
    parent = parentWidget;
    // Must be set before refresh, which reads the snapshots from it.
    map = readWriteMapOf(forMap);
    createContents();
    refresh();
    show();
}

AvailSnapsBox::~AvailSnapsBox() {
    // Only its own registration is cleared: after mapClosing another dialog may already be
    // registered.
    if (snapsBox == this) snapsBox = nullptr;
    deleteEntries(entries);
    entries = nullptr;
}

// The dialog is hidden, not destroyed, so its widgets and its map are kept for the next showing.
void AvailSnapsBox::okAction() { hide(); }
void AvailSnapsBox::cancelAction() { okAction(); }

// Ends the dialog for good, since its map is going away. The registration is dropped before the
// window closes, so that the next request builds a new dialog for the map it is given.
void AvailSnapsBox::mapClosing() {
    hide();
    if (snapsBox == this) snapsBox = nullptr;
    closeWindow();
}

void AvailSnapsBox::createContents() {
    deleteEntries(entries);
    // Made even if there turns out to be no pane, so that the dialog has a list from here on.
    entries = new SnapshotInfoList;
    if (paneWidget == nullptr) return;
    dlgargs::push(XmNskipAdjust, False);
    Widget info = createWorkForm("info");
    workForms[0] = info;
    createOkHelpButtons(nullptr);

    // Pushed arguments name no widget, so the order of pushes and Create calls must be kept.
    dlgargs::push(XmNtopAttachment, XmATTACH_FORM);
    dlgargs::push(XmNleftAttachment, XmATTACH_FORM);
    dlgargs::push(XmNrightAttachment, XmATTACH_FORM);
    Widget label = CreateLabel(info, "snap_label",
                               _qzwMsg(5, 246, "Creation Date                   Snapshot Name"), 0);

    dlgargs::push(XmNvisibleItemCount, 5);
    dlgargs::push(XmNselectionPolicy, XmBROWSE_SELECT);
    // With a constant size policy a long snapshot name does not widen the list; the width comes
    // from the sample text measured below.
    dlgargs::push(XmNlistSizePolicy, XmCONSTANT);
    snapList = CreateScrolledList(info, "snap_list", 0, nullptr);
    XtAddCallback(snapList, XmNbrowseSelectionCallback, SnapSelect_CB, this);
    XmFontList font = nullptr;
    XtVaGetValues(snapList, XmNfontList, &font, nullptr);
    XmString sample = XmStringCreateLocalized(
        const_cast<char*>("MWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWM"));
    if (font != nullptr) XtVaSetValues(snapList, XmNwidth, static_cast<int>(XmStringWidth(font, sample)), nullptr);
    XmStringFree(sample);

    // The order of this table fixes the indexes used below: made[0] is the open button and made[1]
    // the delete button.
    ButtonItem buttons[] = {
        {_qzwMsg(5, 244, "Open Snapshot"), "open_snapshot", Open_SnapCB, this, 1},
        {_qzwMsg(5, 111, "Delete"), "delete_snapshot", Delete_SnapCB, this, 0},
    };
    dlgargs::push(XmNtopAttachment, XmATTACH_WIDGET);
    dlgargs::push(XmNtopWidget, reinterpret_cast<XtArgVal>(label));
    dlgargs::push(XmNrightAttachment, XmATTACH_FORM);
    Widget* made = nullptr;
    sideButtons = CreateVerticalButtonPanel(info, "sidebuttons", buttons, 2, 0, &made);
    if (made != nullptr) {
        openButton = made[0];
        deleteButton = made[1];
        // Frees only the array of widget ids; the buttons themselves belong to the panel.
        XtFree(reinterpret_cast<char*>(made));
    }
    if (openButton != nullptr) XtSetSensitive(openButton, False);
    if (deleteButton != nullptr) XtSetSensitive(deleteButton, False);
    if (openButton != nullptr) XtVaSetValues(info, XmNdefaultButton, openButton, nullptr);

    // The attachments go on the list's parent, the scrolled window, because that is the form's
    // child. They are set only now because they refer to the side buttons.
    XtVaSetValues(XtParent(snapList), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, label, XmNbottomAttachment,
                  XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_WIDGET,
                  XmNrightWidget, sideButtons, nullptr);
    Widget items[] = {label, XtParent(snapList)};
    XtManageChildren(items, 2);
    XtManageChild(snapList);
    workItems[0] = label;
    XtManageChild(info);
}

void AvailSnapsBox::refresh() { buildListEntries(); }

// Entries and rows are made in the same loop and in the order of the records, so row n belongs to
// the nth entry. selectedEntry depends on this, and an entry pointer obtained earlier is dead
// after this call.
void AvailSnapsBox::buildListEntries() {
    deleteEntries(entries);
    entries = new SnapshotInfoList;
    if (map == nullptr) {
        debugMessage("AvailSnapsBox::buildListEntries() got NULL map.\n");
        return;
    }
    snapshotRecords = map->snapshotList();
    std::vector<XmString> items;
    for (mapinfo* r = snapshotRecords; r != nullptr; r = r->next) {
        entries->insert(new SnapshotInfo(r->snapshotDir, r->snapshotName));
        char date[256] = "";
        time_t when = r->creationTime;
        struct tm local {};
        // If the time cannot be converted the date stays empty and the row holds just the four
        // blanks and the name.
        if (localtime_r(&when, &local) != nullptr) strftime(date, sizeof date, "%c", &local);
        std::string item = std::string(date) + "    " + (r->snapshotName != nullptr ? r->snapshotName : "");
        items.push_back(XmStringCreateLocalized(const_cast<char*>(item.c_str())));
    }
    if (snapList != nullptr) {
        // The list widget copies the items it is given, so the strings can be freed right after.
        // Without snapshots it gets a null array and a count of 0.
        XtVaSetValues(snapList, XmNitems, items.empty() ? nullptr : items.data(), XmNitemCount,
                      static_cast<int>(items.size()), nullptr);
        XmListDeselectAllItems(snapList);
    }
    for (XmString s : items) XmStringFree(s);
    // The selection has just been cleared, so neither button has anything to act on.
    setButtonsSensitive(false);
}

// Gives null if nothing is selected. The entry still belongs to the dialog and lasts only until
// the next rebuild.
SnapshotInfo* AvailSnapsBox::selectedEntry() {
    if (snapList == nullptr || entries == nullptr) return nullptr;
    int* positions = nullptr;
    int count = 0;
    SnapshotInfo* entry = nullptr;
    if (XmListGetSelectedPos(snapList, &positions, &count) && count > 0) {
        SnapshotInfoListIter it(entries);
        int at = 0;
        // Motif counts list positions from 1 and this loop from 0: a selected position of 3
        // matches when at is 2, the third entry.
        for (SnapshotInfo* e = it++; e != nullptr; e = it++, ++at)
            if (at == positions[0] - 1) entry = e;
    }
    XtFree(reinterpret_cast<char*>(positions));
    return entry;
}

// Opening needs only a selection, while deleting also needs a map that is not read-only.
void AvailSnapsBox::setButtonsSensitive(bool on) {
    if (openButton != nullptr) XtSetSensitive(openButton, on ? True : False);
    bool canDelete = on && map != nullptr && !map->isReadOnly();
    if (deleteButton != nullptr) XtSetSensitive(deleteButton, canDelete ? True : False);
}

// The snapshot is identified by its directory, not its name. A missing map or entry counts as
// failure.
bool AvailSnapsBox::deleteSnapshot(SnapshotInfo* entry) {
    if (map == nullptr || entry == nullptr) return false;
    return map->deleteSnapshot(entry->directory) == 0;
}

const char* AvailSnapsBox::deleteQuestionText(const char* snapshotName) {
    return message(_qzwMsg(5, 249, "A deleted snapshot cannot be recovered.\n\nOkay to delete snapshot %s?"),
                   snapshotName != nullptr ? snapshotName : "");
}

void AvailSnapsBox::refreshIfOpen(AvailSnapsBox* box) {
    if (snapsBox != nullptr && box != nullptr) box->buildListEntries();
}

void SnapSelect_CB(Widget w, XtPointer dialog, XtPointer) {
    auto* box = static_cast<AvailSnapsBox*>(dialog);
    if (box == nullptr) return;
    int selected = 0;
    XtVaGetValues(w, XmNselectedItemCount, &selected, nullptr);
    box->setButtonsSensitive(selected > 0);
}

// Opens the selected snapshot and hides the dialog on success; after a failure the dialog stays up
// with the buttons on again.
void Open_SnapCB(Widget, XtPointer dialog, XtPointer) {
    auto* box = static_cast<AvailSnapsBox*>(dialog);
    if (box == nullptr) return;
    // A closing map ends the dialog while a box is up.
    DialogScope scope(box);
    box->setButtonsSensitive(false);
    SnapshotInfo* entry = box->selectedEntry();
    if (entry == nullptr || entry->name == nullptr) {
        debugMessage("AvailSnapsBox:Open_SnapCB got null snapshot.\n");
        return;
    }
    if (box->map == nullptr) return;
    // Copied, because the entry could be freed by a rebuild while the error box is up.
    const std::string name = entry->name, directory = entry->directory;
    box->setBusy(true);
    Snapshot* open = box->map->currentSnapshot();
    const char* openName = open != nullptr ? open->name() : nullptr;
    // The snapshot already open is not opened again; its home submap is brought up, if it has one,
    // and the dialog hides as after an open.
    if (openName != nullptr && name == openName) {
        if (Submap* home = open->homeSubmap()) home->display(nullptr);
        box->okAction();
    } else if (box->map->openSnapshot(directory.c_str()) != nullptr) {
        box->okAction();
    } else {
        box->showError(message(_qzwMsg(5, 247, "\nUnable to open snapshot %s.\n%s"), name.c_str(),
                               atlas != nullptr ? atlas->dbErrorText() : ""));
        if (scope.closed()) return;
        box->setButtonsSensitive(true);
    }
    if (scope.closed()) return;
    box->setBusy(false);
}

// Asks, then deletes. The busy state is set only after a yes, so a refusal has nothing to undo.
void Delete_SnapCB(Widget, XtPointer dialog, XtPointer) {
    auto* box = static_cast<AvailSnapsBox*>(dialog);
    if (box == nullptr) return;
    // A closing map ends the dialog while the question is up.
    DialogScope scope(box);
    SnapshotInfo* entry = box->selectedEntry();
    if (entry == nullptr || entry->name == nullptr) {
        debugMessage("AvailSnapsBox:Delete_SnapCB got null snapshot.\n");
        return;
    }
    const std::string name = entry->name;
    // A private copy of the entry: while the question is up, creating a snapshot rebuilds the list
    // and frees the original.
    SnapshotInfo chosen(entry->directory, entry->name);
    int answer = box->showWarning(box->deleteQuestionText(name.c_str()), false);
    if (scope.closed() || answer != 1) return;
    box->setBusy(true);
    if (box->deleteSnapshot(&chosen)) {
        // The rebuild drops the deleted row and switches the buttons off; after a failure the list
        // stays as it was.
        box->buildListEntries();
    } else {
        box->showError(message(_qzwMsg(5, 248, "\nUnable to delete snapshot %s.\n%s"), name.c_str(),
                               atlas != nullptr ? atlas->dbErrorText() : ""));
        if (scope.closed()) return;
    }
    box->setBusy(false);
}

void showAvailableSnapshots(Widget parent, Map* map) {
    if (dlgargs::unattended()) return;
    if (AvailSnapsBox::snapsBox != nullptr) {
        // The existing dialog keeps the map it was built for; the map argument counts only for a
        // new one.
        AvailSnapsBox::snapsBox->refresh();
        AvailSnapsBox::snapsBox->show();
        return;
    }
    // The pointer is not kept here because the constructor registers the dialog in snapsBox.
    new AvailSnapsBox(parent, map, 8);
}
