// The submap dialog: creates a submap (with or without a parent object) or
// describes an existing one: its name, parent submap, layout (on creation
// only), presentation (scaling or a zoom factor), background graphics and
// comments. At most one dialog per described submap and per parent object of
// a creation, separately for the open map and for snapshots.
#pragma once

#include <X11/Intrinsic.h>

#include "dialogs/Dialog.h"
#include "qzwrecords.h"

class Map;
class MapObject;
class MapSymbol;
class Submap;
class SubmapDescTable;

class SubmapDesc : public Dialog {
public:
    // The entry points: they show the open dialog of the same key, ask a
    // creation's question and run its "OK"; the dialog deletes itself when
    // it closes, so callers keep no pointer. A constructor called for a key
    // that already has a dialog leaves its object unbuilt.
    static void describeSubmap(Widget parent, int helpKind, Submap* submap);
    static void createSubmap(Widget parent, int helpKind, Map* map);
    // The child submap of the symbol's object (a symbol's default action).
    static void createChildSubmap(MapSymbol* symbol);
    // Creation; a null symbol for no parent object.
    SubmapDesc(Widget parent, int helpKind, Map* map, MapSymbol* symbol);
    // Description.
    SubmapDesc(Widget parent, int helpKind, Submap* submap);
    ~SubmapDesc() override;
    void okAction() override;
    void cancelAction() override;
    // Cancels.
    void snapshotClosing() override;

    // New texts.
    static char* describeTitle(Submap* submap);
    static char* createTitle(MapSymbol* symbol);
    void buildForm(int helpKind, Submap* submap, int layout);
    void fillFromSubmap();
    // Shows the entry of a layout code ("None" for one this dialog lacks).
    void setLayout(int code);
    // -1 Zooming with the last factor, 0 Scaling, else that factor.
    void setPresentation(float value);
    void setParentSubmap(unsigned int submapId);
    // Looked up in the map each time; null once gone.
    MapObject* parentObject() const;
    Submap* parentSubmap() const;
    Submap* describedSubmap() const;
    // Dialogs are entered under ids, never under the submap's or object's
    // address: a freed one's address can come back as another's. Creations
    // and descriptions have keys of their own, so a submap id never meets
    // an object id; a creation without parent object has the null key.
    static void* tableKeyOf(bool describing, unsigned long id);
    static SubmapDesc* findOpen(Map* map, void* key);
    void registerOpen(void* key);
    void unregisterOpen();

    static void layoutChosen_CB(Widget w, XtPointer code, XtPointer call);
    static void parentSubmapChosen_CB(Widget w, XtPointer submapId, XtPointer call);
    static void presentation_CB(Widget w, XtPointer value, XtPointer call);
    static void zoomScale_CB(Widget w, XtPointer dialog, XtPointer call);
    static void selectBackground_CB(Widget w, XtPointer backgroundText, XtPointer call);
    static void backgroundChosen_CB(Widget w, XtPointer backgroundText, XtPointer call);
    static void backgroundCancelled_CB(Widget w, XtPointer backgroundText, XtPointer call);

    static SubmapDescTable* map_table;
    static SubmapDescTable* snap_table;

    Widget nameText = nullptr;
    Widget parentObjectText = nullptr;
    Widget parentSubmapMenu = nullptr;
    Widget backgroundText = nullptr;
    Widget commentsText = nullptr;
    Widget layoutMenu = nullptr;
    Widget layoutButtons[8]{};  // by layout code
    Widget scalingToggle = nullptr;
    Widget zoomingToggle = nullptr;
    Widget zoomScale = nullptr;
    int width = 0;
    int height = 0;
    int layoutStyle = 0;
    float zoomFactor = 0.0f;  // 0: scaling
    float lastZoomFactor = 1.0f;
    bool notRegistered = true;
    bool describing = false;
    Map* map = nullptr;
    unsigned int submapId = 0;        // 0 when creating
    unsigned int parentSubmapId = 0;  // 0 for none
    QZwObjectId parentObjectId = 0;   // 0 for none
    void* tableKey = nullptr;         // tableKeyOf the submap id, or of the parent object id

private:
    // Both the creation's question and its "OK" are the entry point's.
    static void openCreation(Widget parent, int helpKind, Map* map, MapSymbol* symbol);
    void fillForCreation();
    void okDescribe();
    void okCreate();
    Widget buildParentSubmapMenu(Widget form, Submap* submap);
    Widget buildLayoutMenu(Widget form, Widget above, int helpKind, int layout);
    void buildPresentation(Widget form);
    void buildComments(Widget form);
    void setScaleValue(float factor);
    void showScale(bool on);
    void setPresentationToggles(bool zooming);

    SubmapDescTable* table_ = nullptr;  // the table the dialog is entered in
    Widget selectButton_ = nullptr;
    Widget presentationRadio_ = nullptr;
    Widget backgroundLabel_ = nullptr;
    int maxZoom_ = 10;
};
