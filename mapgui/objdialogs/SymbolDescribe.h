// The symbol description dialog: one symbol's type, label and its display,
// status and status source, plane and behaviour (explode into the child
// submap, or execute an application action on target objects). It changes
// the label, its display, the status source and the behaviour, and opens the
// child submap's description or the target objects dialog. At most one per
// symbol, separately for the open map and for snapshots.
#pragma once

#include <X11/Intrinsic.h>

#include <string>

#include "dialogs/Dialog.h"
#include "objdialogs/AddDescribe.h"
#include "qzwrecords.h"

class Action;
class App;
class Map;
class MapSymbol;
class SymbolDescTable;
class TargetObjects;

class SymbolDescribe : public Dialog {
public:
    static void describeSymbol(Widget parent, int helpKind, MapSymbol* symbol);
    // A symbol that already has a dialog shows that one; the new object then
    // deletes itself before returning.
    SymbolDescribe(Widget parent, int helpKind, MapSymbol* symbol);
    ~SymbolDescribe() override;
    void okAction() override;
    void cancelAction() override;
    // Cancels.
    void snapshotClosing() override;

    // "Symbol Description", with the snapshot suffix on a snapshot; a new text.
    static char* title(Map* map);
    void buildForm();
    void fillFromSymbol();
    void fillActionList();
    void toggleBehaviorForm();
    // 1 object, 2 compound, 3 symbol.
    void setStatusSource(int source);
    // Position n is pair n - 1; position 0 the first pair. Null past the end.
    AppActionPair* actionAt(int position);
    void setApplication(App* app);
    void setAction(Action* action);
    void showSelection(const char* text);
    void openTargetObjects();
    void targetObjectsDone(bool ok);
    void describeChildSubmap();
    // Looked up in the map each time; null once removed.
    MapSymbol* symbol() const;
    static SymbolDescribe* findOpen(MapSymbol* symbol);
    void registerOpen();
    void unregisterOpen();

    static void behavior_CB(Widget w, XtPointer dialog, XtPointer call);
    // Client data the entry's status source; the dialog is the user data.
    static void statusSource_CB(Widget w, XtPointer source, XtPointer call);
    static void actionChosen_CB(Widget w, XtPointer dialog, XtPointer call);
    static void targetObjects_CB(Widget w, XtPointer dialog, XtPointer call);
    static void targetObjectsDone_CB(void* dialog, bool ok);
    static void childSubmap_CB(Widget w, XtPointer dialog, XtPointer call);

    static SymbolDescTable* map_table;
    static SymbolDescTable* snap_table;

    Widget typeText = nullptr;
    Widget statusText = nullptr;
    Widget statusSourceMenu = nullptr;
    Widget labelText = nullptr;
    Widget showLabelYes = nullptr;
    Widget showLabelNo = nullptr;
    Widget explodeToggle = nullptr;
    Widget explodeForm = nullptr;
    Widget executeToggle = nullptr;
    Widget actionForm = nullptr;
    Widget targetButton = nullptr;
    Widget actionListLabel = nullptr;
    Widget actionList = nullptr;
    Widget selectionText = nullptr;
    Widget symbolSourceButton = nullptr;
    Widget objectSourceButton = nullptr;
    Widget compoundSourceButton = nullptr;
    Widget userPlaneToggle = nullptr;
    Widget appPlaneToggle = nullptr;
    Widget childSubmapButton = nullptr;
    WidgetList statusSourceButtons = nullptr;  // from the option-menu creator
    int statusSource = 0;
    char* symbolAction = nullptr;
    char* symbolApp = nullptr;
    AppActionPair* actionPairs = nullptr;  // owned; grows by 30
    int actionPairCount = 0;
    int actionPairCapacity = 0;
    App* application = nullptr;
    Action* action = nullptr;
    QZwObjectIdList* targetObjects = nullptr;  // owned
    bool duplicate = false;  // found an open dialog; never entered in a table
    bool explodeShown = true;
    TargetObjects* targetDialog = nullptr;
    Map* map = nullptr;
    unsigned int symbolId = 0;

private:
    // The map or the symbol's submap refuses changes.
    bool isReadOnly();
    // Takes the list over as the dialog's own targets, freeing the old ones.
    void replaceTargets(QZwObjectIdList* list);
    // A copy of the symbol's targets, or null.
    QZwObjectIdList* symbolTargets();
    void cancelTargetDialog();
    // "Unable to set the symbol behavior to executable." with the library's
    // text of its error.
    void refuseExecutable();
    void addPair(App* app, Action* act);
    SymbolDescTable* tableFor(bool snapshot) const;

    // The chosen line by name: the application may be unregistered while
    // the dialog is up, so OK finds it (and its action) again.
    std::string chosenApp_;
    std::string chosenAction_;
};
