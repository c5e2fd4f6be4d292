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
    // Made by create() only; one made beside it shows the open dialog and
    // stays an empty object.
    AddConn(Widget parent, int helpKind);
    ~AddConn() override;
    // OK, the window manager's close and the map closing hide the dialog and
    // drop the type highlight; ends half chosen are given up (the windows'
    // clicks select again), a connection being described goes on until its
    // add dialog ends.
    void okAction() override;
    void cancelAction() override;

    // A second request starts over: an open add dialog is cancelled and the
    // dialog returns to no type chosen.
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
    // The ends as symbol ids on the window's map, looked up whenever they are
    // used: a symbol removed meanwhile reads as gone. 0 for the destination
    // is the backbone.
    unsigned int source = 0;
    unsigned int destination = 0;
    Main_win* window = nullptr;  // the source's window
    Widget typesMap = nullptr;
    Widget instructions = nullptr;
    TimerRecord* verifyTimer = nullptr;
    App* verifyApp = nullptr;
    bool verifyPending = false;
    Dimension typesWidth = 0;
    Dimension typesHeight = 0;

private:
    void buildContents();
    void setInstructions(const char* text);
    void dropTypeHighlight();
    // Moves the destroy registration to the window's map widget (none for
    // null).
    void watchWindow(Main_win* w);
    // The symbol of an id on the window's map, or null.
    MapSymbol* findSymbol(unsigned int id);
    // Both chosen ends still there (a null destination is the backbone);
    // otherwise the add ends with its message and false.
    bool endsStillThere(MapSymbol** sourceSymbol, MapSymbol** destinationSymbol);
    void pickSource(Main_win* w, MapSymbol* symbol, int handle);
    void pickDestination(Main_win* w, MapSymbol* symbol, int handle);
    void startDescribing(Main_win* w, MapSymbol* sourceSymbol, MapSymbol* destinationSymbol);
    // Cancels the add dialog once the call that reached here from it has
    // returned (it may not be deleted under its own feet).
    void cancelDescribingLater();
    static void cancelDescribing_CB(XtPointer dialog, XtIntervalId* id);

    XtIntervalId cancelTimer_ = 0;
};
