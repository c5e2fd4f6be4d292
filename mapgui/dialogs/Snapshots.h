// The snapshot dialogs of the open map: "Available Snapshots" lists its
// snapshots newest first and opens or deletes one, "Create Snapshot" takes a
// new one under a name and with comments. Both work on the read-write map,
// also when opened from a snapshot's window; one dialog of each.
#pragma once

#include <X11/Intrinsic.h>

#include "dialogs/Dialog.h"

class ActiveMap;
class Map;
class SnapshotInfoList;
struct mapinfo;

// One listed snapshot: its directory (what the map opens and deletes it by)
// and its name (what messages show); owned copies.
class SnapshotInfo {
public:
    SnapshotInfo(const char* directory, const char* name);
    ~SnapshotInfo();
    SnapshotInfo(const SnapshotInfo&) = delete;
    SnapshotInfo& operator=(const SnapshotInfo&) = delete;

    char* directory = nullptr;
    char* name = nullptr;
};

class AvailSnapsBox : public Dialog {
public:
    // Made by its opener only, while snapsBox is null (it refreshes and
    // shows that one).
    AvailSnapsBox(Widget parent, Map* map, int kind);
    // Deletes the entries.
    ~AvailSnapsBox() override;
    // Hides the dialog; it stays for the next request.
    void okAction() override;
    void cancelAction() override;
    // Hides, clears snapsBox and closes.
    void mapClosing() override;

    void createContents();
    // buildListEntries.
    void refresh();
    // Reads the map's snapshots again; nothing selected, buttons insensitive.
    void buildListEntries();
    // The entry of the first selected position, or null.
    SnapshotInfo* selectedEntry();
    // On: Open Snapshot, and Delete unless the map is read-only.
    void setButtonsSensitive(bool on);
    // True when the map deleted it.
    bool deleteSnapshot(SnapshotInfo* entry);
    // The delete question, in a buffer valid until the next call.
    const char* deleteQuestionText(const char* snapshotName);

    ActiveMap* activeMap() const { return map; }
    Widget snapListWidget() const { return snapList; }
    SnapshotInfoList* snapshotEntries() const { return entries; }

    // Rebuilds the box's list while snapsBox exists.
    static void refreshIfOpen(AvailSnapsBox* box);

    static AvailSnapsBox* snapsBox;

    ActiveMap* map = nullptr;               // not owned
    mapinfo* snapshotRecords = nullptr;     // the map's, read last
    Widget parent = nullptr;
    Widget snapList = nullptr;
    Widget sideButtons = nullptr;
    Widget openButton = nullptr;
    Widget deleteButton = nullptr;
    SnapshotInfoList* entries = nullptr;    // owned with its entries; position p is element p - 1
};

class CreateSnapBox : public Dialog {
public:
    // Made by its opener only, while createSnap is null (it shows that one
    // unchanged).
    CreateSnapBox(Widget parent, Map* map);
    ~CreateSnapBox() override;
    // Takes the snapshot; the dialog stays open with its text on an error.
    void okAction() override;
    // Hides, clears createSnap and closes (a closing map ends here too).
    void cancelAction() override;

    // "Create Snapshot".
    static const char* titleText();
    // The error of a dialog without a map.
    static const char* noMapText();

    Widget nameTextWidget() const { return snapNameText; }
    void setNameModified() { nameModified = true; }

    static CreateSnapBox* createSnap;

    Widget parent = nullptr;
    Widget snapNameText = nullptr;
    Widget commentsText = nullptr;
    ActiveMap* map = nullptr;    // not owned
    char* defaultName = nullptr;  // owned copy of the name proposed at building
    bool nameModified = false;
};

// Open the dialogs over the parent for the map of the invoking window.
void showAvailableSnapshots(Widget parent, Map* map);
void showCreateSnapshot(Widget parent, Map* map);

// Xt callbacks; client data the dialog.
void Open_SnapCB(Widget w, XtPointer dialog, XtPointer call);
void Delete_SnapCB(Widget w, XtPointer dialog, XtPointer call);
void SnapSelect_CB(Widget w, XtPointer dialog, XtPointer call);
// Modify-verify of the name: marks it modified; refuses an empty insertion or
// one that starts with white space at position 0.
void SnapNameVerify_CB(Widget w, XtPointer dialog, XtPointer call);
// Return in the name moves the focus to the comments.
void SnapNameActivate_CB(Widget w, XtPointer dialog, XtPointer call);
