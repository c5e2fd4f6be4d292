// The map description dialog in its three modes: a new map (name, layout of
// the root submap, compound status rules, comments, configuration of the
// applications that take one per map), the description of the open map, and
// the read-only description of the open snapshot. One dialog per mode. Its
// applications section sends the edited configuration to the application for
// verification and routes the answer back to the dialog that asked.
#pragma once

#include <X11/Intrinsic.h>

#include "dialogs/Dialog.h"
#include "qzwtypes.h"

class App;
class Attributes;
class Enrollment;
class FieldBindList;
class Map;
class Submap;
struct QZwMapInfo;

// The layout buttons of a new map, in menu order.
enum { mapDescLayoutButtons = 7 };

class MapDesc : public Dialog {
public:
    // A new map (kind 2). Made by showNewMap only, while newMap is null (it
    // reloads and shows that one).
    MapDesc(Widget parent, int kind);
    // The description of a map (kind 6; a snapshot's map, read-only, when
    // asked from a snapshot window) or of the open snapshot (kind 9). Made by
    // showMapDescription only, while the mode has no dialog (it shows that
    // one, reloaded for kind 6).
    MapDesc(Widget parent, int kind, Map* map);
    // Frees the applications section and clears configVerify.
    ~MapDesc() override;
    // Creates the map or stores the description; the dialog stays open with
    // its contents on an error.
    void okAction() override;
    // Cancels an open configuration dialog first; a new-map dialog closes, a
    // description hides.
    void cancelAction() override;
    // Hides; unless a map is being created, clears its static and closes.
    void mapClosing() override;
    // The snapshot's dialog hides, clears snapDesc and closes.
    void snapshotClosing() override;

    void createContents(int kind, int layout);
    void loadValues(int kind, Map* map);
    // On: the threshold fields shown; off: hidden and reset to 50 and 90.
    void setThresholdsActive(bool on);
    // The option menu shows the layout of the code (None for an unknown one).
    void selectLayout(int code);

    // The applications section.
    void loadApplications(Map* map);
    void selectApplication(int position);
    void configureApplication();
    // 0: a verification is under way.
    int verifyConfiguration(App* app, FieldBindList* values);
    void configurationDone(FieldBindList* values);
    // An application's answer for the configuration dialog that waits.
    void configVerifyReply(QZwFieldBindList* values, bool verified, const char* text);
    // Stores every listed application's values for the map; existingMap also
    // tells the interested applications that they changed.
    void storeConfigurations(Map* map, bool existingMap);

    Widget nameTextWidget() const { return nameText; }
    void setNameModified() { nameModified = true; }

    // The describe-map dialog's Home Submap field shows the submap's name.
    static void showHomeSubmap(Submap* submap);

    static MapDesc* newMap;
    static MapDesc* mapDesc;
    static MapDesc* snapDesc;
    // The dialog whose configuration dialog waits for a verification answer.
    static MapDesc* configVerify;

    Map* map = nullptr;  // not owned; null for a new map
    Widget parent = nullptr;
    Widget nameText = nullptr;
    Widget dateText = nullptr;
    Widget homeSubmapText = nullptr;
    Widget submapListButton = nullptr;
    Widget configureButton = nullptr;
    Widget defaultToggle = nullptr;
    Widget criticalToggle = nullptr;
    Widget thresholdToggle = nullptr;
    Widget thresholdForm = nullptr;
    Widget marginalText = nullptr;
    Widget criticalText = nullptr;
    Widget layoutMenu = nullptr;
    // None, Point To Point, Bus, Star, Ring, Tree, Row/Column.
    Widget layoutButtons[mapDescLayoutButtons]{};
    int rootLayout = 2;
    Widget appList = nullptr;
    Widget commentsText = nullptr;
    bool configBoxOpen = false;
    bool nameModified = false;
    bool isSnapshot = false;
    bool isNewMap = false;
    bool creating = false;
    bool readOnly = false;
    int selectedApp = -1;
    int appCount = 0;
    Attributes* configBox = nullptr;      // the configuration dialog opened last
    const char** appNames = nullptr;      // owned array; the names are the applications'
    Enrollment** enrollments = nullptr;   // owned array; not the enrollments
    FieldBindList** appValues = nullptr;  // owned with the lists
    bool fromSnapshot = false;

private:
    friend void configVerifyReply(App* requester, QZwMapInfo* map, QZwFieldBindList* values, int verified,
                                  const char* text);
    // Clears the statics that point here and closes; an action that finds
    // the dialog closed after a box returned stops.
    void closeSelf();
    void freeApplications();
    // The answer of request 565 counts only from this application (or one
    // sharing its connections): the one the verification went to.
    App* verifyApp_ = nullptr;
};

// Entries of the dialog kinds 2, 6 and 9.
void showNewMap(Widget parent, int kind);
void showMapDescription(Widget parent, int kind, Map* map);
// Opens nothing for a map that is not a snapshot.
void DescSnap(Widget parent, int kind, Map* map);

// The server's entry for an application's configuration verification answer:
// hands it to MapDesc::configVerify, or drops it when no dialog waits.
void configVerifyReply(App* requester, QZwMapInfo* map, QZwFieldBindList* values, int verified,
                       const char* text);

// Title and widget name of kinds 6 and 9.
const char* titleDescription(int kind);
const char* resourceName(int kind);
// 0 to 100.
bool validThreshold(int value);
// The texts of a threshold, a failed change and a created map, each in a
// buffer valid until the next call.
const char* thresholdText(int value);
const char* modifyFailedText(const char* mapName);
const char* mapCreatedText(const char* mapName);

// Xt callbacks; client data the dialog (LayoutChoice_CB takes it from the
// button's userData and the layout code as client data).
void MapNameVerify_CB(Widget w, XtPointer dialog, XtPointer call);
void ThresholdVerify_CB(Widget w, XtPointer dialog, XtPointer call);
void ThresholdChanged_CB(Widget w, XtPointer dialog, XtPointer call);
void ThresholdFocusOut_CB(Widget w, XtPointer dialog, XtPointer call);
void StatusDefault_CB(Widget w, XtPointer dialog, XtPointer call);
void StatusThreshold_CB(Widget w, XtPointer dialog, XtPointer call);
void LayoutChoice_CB(Widget w, XtPointer layoutCode, XtPointer call);
void SubmapList_CB(Widget w, XtPointer dialog, XtPointer call);
void AppSelect_CB(Widget w, XtPointer dialog, XtPointer call);
void Configure_CB(Widget w, XtPointer dialog, XtPointer call);

// The configuration dialog's callbacks; owner the map description dialog.
int ConfigVerify_CB(void* owner, App* app, FieldBindList* values);
void ConfigDone_CB(void* owner, FieldBindList* values);
void ConfigCancel_CB(void* owner, App* app);
