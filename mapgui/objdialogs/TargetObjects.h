// The target objects dialog: edits the list of objects an executable symbol's
// application action runs on, shown by their selection names, and hands the
// outcome back to its owner through one call of its done callback.
#pragma once

#include <X11/Intrinsic.h>

#include <vector>

#include "dialogs/Dialog.h"
#include "qzwrecords.h"

class Map;
class MapObject;
class MapObjectList;

// Called once when the dialog ends; ok is false when cancelled or when the
// map or the owner is read-only. The owner reads objects() inside it.
typedef void (*TargetObjectsDoneProc)(void* client, bool ok);

class TargetObjects : public Dialog {
public:
    // Built and shown at once. Starting ids without an object on the map are
    // dropped; the name is offered in the text field only when none was added.
    TargetObjects(Widget parent, int helpKind, Map* map, const char* name, const QZwObjectIdList* targets,
                  TargetObjectsDoneProc doneCallback, void* client, bool readOnly);
    ~TargetObjects() override;
    void okAction() override;
    void cancelAction() override;

    // "Target Objects for " and the name, a new text.
    static char* title(const char* name);
    void buildForm();
    void setInitialText(const char* name);
    // Appends an object not yet held, with its selection name as a new line.
    void addObject(MapObject* object);
    void addByName();
    void addSelections();
    void removeSelected();

    static void add_CB(Widget w, XtPointer dialog, XtPointer call);
    static void getSelections_CB(Widget w, XtPointer dialog, XtPointer call);
    static void remove_CB(Widget w, XtPointer dialog, XtPointer call);

    MapObjectList* objects() const { return objects_; }
    Widget getSelectionsButton() const { return getSelectionsButton_; }
    Widget removeButton() const { return removeButton_; }

    bool readOnly = false;
    char* titleText_ = nullptr;  // owned
    Widget nameList = nullptr;
    Widget addText = nullptr;
    Widget addButton = nullptr;
    Widget getSelectionsButton_ = nullptr;
    Widget removeButton_ = nullptr;
    MapObjectList* objects_ = nullptr;  // owned; the list's lines in the same order
    Map* map = nullptr;
    void* client = nullptr;
    TargetObjectsDoneProc doneCallback = nullptr;

private:
    // The form's destruction seen from outside (the owner's window went
    // first); lives until the widget goes, so a late call finds no dialog.
    struct Watch;
    static void formDestroyed_CB(Widget w, XtPointer watch, XtPointer call);
    void stopWatching();
    // The one call of the owner's callback, with objects() made anew first.
    void finish(bool ok);
    void refreshObjects();
    bool canEdit() const;

    // The targets as object ids in list order: an object removed while the
    // dialog is up is looked up again and then left out.
    std::vector<QZwObjectId> ids_;
    Watch* watch_ = nullptr;
    bool finished_ = false;
};
