// The add-connection dialog: a palette of the registered connection types
// drawn as sample lines; after a type, the operator clicks a source and a
// destination symbol (or the backbone) in a submap window, describes the new
// connection in the add dialog, and on its OK the connection object and
// symbol are made. It owns the verification of the entered values by one
// application. One dialog lives until the program ends.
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
class MapSymbol;
class SimpleAppList;
class SymbolType;
struct TimerRecord;

// Where the choice of a new connection stands (AddConn::selecting).
enum {
    connNoType = 0,         // no connection type chosen
    connWantSource = 1,     // waiting for the source
    connWantDestination = 2,
    connDescribing = 3,     // both ends chosen, the add dialog is open
};

class AddConn : public Dialog {
public:
    // A second dialog shows the first one and is discarded.
    AddConn(Widget parent, int helpKind);
    ~AddConn() override;
    // OK, the window manager's close and the map closing hide the dialog and
    // drop the type highlight; the chosen ends stay.
    void okAction() override;
    void cancelAction() override;

    static void create(Widget parent, int helpKind);
    static AddConn* instance() { return addConn; }
    void typeChosen(int handle, XtPointer userData);
    // The submap windows' select clicks while selecting is not 0: a symbol,
    // or null for the backbone.
    static void symbolClicked(Main_win* window, MapSymbol* symbol, int handle);
    void symbolSelected(Main_win* window, MapSymbol* symbol, int handle);
    // The add dialog's OK: creates the object and the connection symbol,
    // tells the interested applications, and makes it executable when asked
    // (target mode 0 counts as None).
    void addConnection(const char* selectionName, const char* comments, const char* label, int hideLabel,
                       int execute, QZwFieldBindList* values, SimpleAppList* symbolApps, App* app, Action* action,
                       QZwObjectIdList* targets, int targetMode);
    // Back to no type chosen; a pending verification ends without a message.
    void reset();
    // 0 when the query was sent, -1 when refused.
    int verify(App* app, FieldBindList* values, FieldBindList* entered);
    // The application server's entry for a connect-query answer.
    static void verifyResponse(App* app, QZwFieldBindList* values, int verified, int claim, const char* message);
    // An answer from another application than the one asked is ignored.
    void verifyReply(App* app, QZwFieldBindList* values, int verified, int claim, const char* message);
    void verifyDone(bool timedOut);
    void windowDestroyed();

    static void typeChosen_CB(Widget w, XtPointer dialog, XtPointer call);
    static void verifyTimeout_CB(XtPointer dialog, XtIntervalId* id);
    static void destroyWidgetCB(Widget w, XtPointer dialog, XtPointer call);
    static void typesResized_CB(Widget w, XtPointer palette, XEvent* event, Boolean* dispatch);

    static AddConn* addConn;  // the one dialog
    static int selecting;     // connNoType ... connDescribing

    AddDescribe* connDescribe = nullptr;
    SymbolType* connType = nullptr;
    int typeItem = 0;      // highlighted palette line, 0 none
    int tempConnItem = 0;  // provisional connection, 0 none
    int sourceItem = 0;
    int destinationItem = 0;
    MapSymbol* source = nullptr;
    MapSymbol* destination = nullptr;  // null: the backbone
    Main_win* window = nullptr;        // the source's window
    Widget typesMap = nullptr;
    Widget instructions = nullptr;
    TimerRecord* verifyTimer = nullptr;
    App* verifyApp = nullptr;
    bool verifyPending = false;
    Dimension typesWidth = 0;
    Dimension typesHeight = 0;
};
