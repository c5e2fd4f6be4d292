// The add-object palette: the registered icon classes and, for the chosen
// class, its symbol types, which the operator drags onto an open submap
// window to add an object with an icon symbol there. It owns the add in
// progress: the provisional icon, the description dialog, the creation of the
// object and symbol, and the application query and its time-out.
#pragma once

#include <X11/Intrinsic.h>

#include "dialogs/Dialog.h"
#include "qzwrecords.h"
#include "qzwtypes.h"

class Action;
class AddDescribe;
class App;
class FieldBindList;
class Main_win;
class SimpleAppList;
class SymbolClass;
class SymbolType;
struct TimerRecord;

// One type icon shown in the types widget.
struct AddIconType {
    SymbolType* type = nullptr;
    int handle = 0;
};

class AddIcon : public Dialog {
public:
    // The first palette becomes AddIcon::addIcon; a later one shows that
    // palette and builds nothing.
    AddIcon(Widget parent, int helpKind);
    ~AddIcon() override;
    // OK and Cancel clear the types and hide the palette; a map closing only
    // hides it. The palette is never destroyed.
    void okAction() override;
    void cancelAction() override;
    void mapClosing() override;

    // Creates the palette or shows the existing one.
    static void open(Widget parent, int helpKind);
    // The description dialog's OK: creates the object and its icon symbol at
    // the drop point, tells the interested applications, and makes the
    // symbol executable when asked (target choice 0 counts as None).
    void createObject(const char* selectionName, const char* comments, const char* label, int hideLabel,
                      int execute, QZwFieldBindList* values, SimpleAppList* symbolApps, App* app, Action* action,
                      QZwObjectIdList* targets, int targetChoice);
    // Ends the add in progress (after the description dialog's OK or Cancel).
    void endAdd();
    // Sends the add query to the application; -1 when the add window shows
    // no submap.
    int queryApplication(App* app, FieldBindList* capabilities, FieldBindList* entered);
    // The application server's entry for an add-query answer.
    static void verifyReply(App* app, QZwFieldBindList* values, int valid, int addSymbolApp, const char* message);
    // An answer from another application than the one asked is ignored.
    void queryReply(App* app, QZwFieldBindList* values, int valid, int addSymbolApp, const char* message);
    void endQuery(bool timedOut);
    void clearTypes();
    void showTypes(SymbolClass* symbolClass);
    // The shown type of an icon handle; -1 (or no match) chooses none.
    void chooseType(int handle);

    static void destroyWidgetCB(Widget w, XtPointer palette, XtPointer call);
    static void selectClassCB(Widget w, XtPointer palette, XtPointer call);
    static void dragTypeCB(Widget w, XtPointer palette, XtPointer call);
    static void resizeCB(Widget w, XtPointer palette, XEvent* event, Boolean* dispatch);
    static void queryTimeoutCB(XtPointer palette, XtIntervalId* id);

    static AddIcon* addIcon;  // the one palette, never cleared
    static AddIcon* verify;   // the palette whose query is pending, or null

    SymbolType* typeBeingAdded = nullptr;
    SymbolType* chosenType = nullptr;  // the type being dragged
    int dropX = 0;
    int dropY = 0;
    int chosenIndex = -1;
    int provisionalIcon = 0;  // 0: no add in progress
    int classCount = 0;
    int typeCount = 0;
    int maxTypeCount = 0;
    Cursor dragCursor = 0;
    AddIconType* typeTable = nullptr;  // owned, typeCount entries
    Main_win* addWindow = nullptr;
    Widget classesMap = nullptr;
    Widget typesMap = nullptr;
    Widget instructions = nullptr;
    App* queriedApp = nullptr;
    TimerRecord* queryTimer = nullptr;
    Dimension classesWidth = 0;
    Dimension classesHeight = 0;
    Dimension typesWidth = 0;
    Dimension typesHeight = 0;
    AddDescribe* describeDialog = nullptr;

private:
    void buildPalette();
    // Keeps the destroy callback on exactly the window of the add.
    void watchWindow(Main_win* window);
    void dropType(Widget target, int x, int y);

    Widget classesScroll_ = nullptr;
    Widget typesScroll_ = nullptr;
};
