// The owner behind the object description box: opens the add and describe
// dialog on one existing object of the open map or of a snapshot (or, for the
// application "RE Rar", its attribute box alone), keeps at most one per
// object, writes back what the box accepts and tells the applications, and
// runs the verification of entered values by one application.
#pragma once

#include <X11/Intrinsic.h>

#include "qzwrecords.h"
#include "qzwtypes.h"

class AddDescribe;
class App;
class DescribeTable;
class FieldBindList;
class Main_win;
class Map;
class MapObject;
struct TimerRecord;

class Describe {
public:
    // One description box per selected object, in selection order.
    static void describeSelected(Main_win* window, Map* map);
    static void describeObject(Main_win* window, MapObject* object);
    // The attribute box of "RE Rar", when that application is registered,
    // admitted and not synchronising.
    static void objectAttributes(Main_win* window, MapObject* object);
    // A request for an object that already has a box shows that box and
    // deletes the new description before returning.
    Describe(Main_win* window, MapObject* object, bool readOnlySubmap, bool attributesOnly);
    ~Describe();
    Describe(const Describe&) = delete;
    Describe& operator=(const Describe&) = delete;

    // The box's OK: the written values' result (0 or -1), 1 when the object
    // is gone.
    int apply(QZwFieldBindList* values, const char* comments, const char* selectionName);
    // The box is going away: ends a pending verification silently and
    // deletes this description.
    void close();
    // 0 when the query was sent, -1 when refused.
    int verify(App* app, FieldBindList* values);
    // The application server's entry for a describe-query answer; only
    // descriptions on the open map are asked.
    static void verifyResponse(App* app, QZwObjectId* objectId, QZwFieldBindList* values, int result,
                               const char* message);
    // An answer from another application than the one asked is ignored.
    void verifyReply(App* app, QZwFieldBindList* values, int result, const char* message);
    void verifyDone(bool timedOut);
    static void verifyTimeout_CB(XtPointer description, XtIntervalId* id);
    static Describe* findOpen(MapObject* object);
    void registerOpen();
    void unregisterOpen();
    // Asked by the box while it is built; the constructor closes at its end.
    void requestClose() { closeRequested = true; }
    Main_win* window() const { return window_; }

    static DescribeTable* map_table;
    static DescribeTable* snap_table;

    bool readOnlySubmap = false;
    bool closeRequested = false;
    QZwObjectId objectId = 0;
    Map* map = nullptr;
    Main_win* window_ = nullptr;
    AddDescribe* dialog = nullptr;
    bool verifyPending = false;
    bool duplicate = false;  // found an open box; never entered in a table
    TimerRecord* verifyTimer = nullptr;
    App* verifyApp = nullptr;

private:
    // The entry points' common path: shows the open box of the object when
    // there is one, else constructs a description.
    static void request(Main_win* window, MapObject* object, bool attributesOnly);
    // Brings an open box forward for a second request, with the error when
    // the other kind of box was asked for.
    static void showOpen(Describe* open, bool attributesOnly);
    // The window can be destroyed while the box is up: its map widget's
    // destroy callback forgets it and cancels the box.
    void watchWindow();
    void unwatchWindow();
    static void windowDestroyedCB(Widget w, XtPointer description, XtPointer call);

    Widget watchedWidget_ = nullptr;  // the map widget carrying windowDestroyedCB
    // While the constructor runs, a close is held until its end; a box that
    // closed itself meanwhile is not touched again.
    bool building_ = false;
    bool boxClosed_ = false;
    bool windowLost_ = false;  // the window went while the box was being built
};
