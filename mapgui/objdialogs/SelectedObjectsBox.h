// The "Selected Objects" box: the selection names of the objects selected on
// a map, kept current as the selection changes anywhere in the program, with
// buttons to deselect some or all of them and a field to select more by
// selection name. Every change goes through the map's selection list. One box
// for the open map and one for snapshots.
#pragma once

#include <X11/Intrinsic.h>

#include "dialogs/Dialog.h"
#include "qzwrecords.h"

class Main_win;
class Map;
class MapObjectList;
class SelObjInfoList;

// The object listed at one position of the box.
class SelObjInfo {
public:
    explicit SelObjInfo(QZwObjectId id) : objectId(id) {}

    QZwObjectId objectId = 0;
};

class SelectedObjectsBox : public Dialog {
public:
    // Without a map says "There is no map open." over the window.
    static void open(Widget parent, Map* map, Main_win* window);
    // A box of the map's kind already there is rebuilt and shown, and the new
    // one deletes itself before returning, as it does when there is nothing
    // to show (no map, unattended mode).
    SelectedObjectsBox(Widget parent, Map* map);
    ~SelectedObjectsBox() override;
    // Hides the box and deselects its lines; the objects stay selected.
    void okAction() override;
    void cancelAction() override;
    // Destroy the box and clear the map's reference to it.
    void mapClosing() override;
    void snapshotClosing() override;

    // The map model's report of a committed selection change.
    void selectionChanged(MapObjectList* added, MapObjectList* removed);
    void buildListEntries();
    // Mode 0 appends the newly selected objects, 1 removes the deselected.
    void addList(MapObjectList* objects, int mode);
    void addSelection();
    // The error text for a name no object on the map has, a new text.
    static char* invalidNameText(const char* name);

    static void listSelection_CB(Widget w, XtPointer box, XtPointer call);
    static void deselect_CB(Widget w, XtPointer box, XtPointer call);
    static void deselectAll_CB(Widget w, XtPointer box, XtPointer call);
    // The Add button and Return in the add field.
    static void addButton_CB(Widget w, XtPointer box, XtPointer call);
    static void addTextVerify_CB(Widget w, XtPointer box, XtPointer call);
    static void addTextChanged_CB(Widget w, XtPointer box, XtPointer call);

    static SelectedObjectsBox* mapSelObj;
    static SelectedObjectsBox* snapshotSelObj;

    SelObjInfoList* selObjInfoList = nullptr;  // entry i is list position i + 1
    Map* map = nullptr;
    Widget listLabel = nullptr;
    Widget nameList = nullptr;
    Widget buttonPanel = nullptr;
    Widget addLabel = nullptr;
    Widget addText = nullptr;
    Widget addButton = nullptr;
    WidgetList buttons = nullptr;  // [0] Deselect, [1] Deselect All

private:
    void createContents();
    Widget button(int index) const;
    // Off the map, so that its selection changes no longer reach the box.
    void forgetMap();
    // Empties the add field past its verification.
    void clearAddField();

    bool clearing_ = false;
};
