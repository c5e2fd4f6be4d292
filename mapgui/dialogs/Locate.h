// The locate dialogs. Locate holds what all six share: the results list and
// message area under the variant's criterion area, the Close, Apply, Open,
// Select and Help buttons, showing a result (highlighting the located
// objects, centring zoomed submaps on them) and opening or selecting what is
// located. Each variant adds one criterion (selection name, type, comment,
// status, attribute or label) and its search. Every request makes a new
// dialog bound to the map it was opened on; it deletes itself when it closes.
#pragma once

#include <Xm/List.h>

#include "dialogs/Dialog.h"

class Field;
class FieldList;
class Map;
class MapObjectList;
class MapSymbol;
class MapSymbolList;
class SymbolClass;
class SymbolType;
class _List;
struct QzmapSelectCallbackStruct;

class Locate : public Dialog {
public:
    // Builds at once; the title carries the snapshot suffix for a snapshot,
    // whose dialogs register as snapshot dialogs. The variant then builds its
    // criterion area, calls buildResultsArea and shows the dialog.
    Locate(Widget parent, int kind, const char* title, const char* name, Map* map);
    ~Locate() override;
    // Close.
    void okAction() override;
    // A dialog on a snapshot hides and closes; one on the map stays.
    void snapshotClosing() override;
    // Multiple selection: Open and Select follow it; default action: displays
    // the submap of the entry.
    virtual void listAction(XmListCallbackStruct* call);
    // The variant's search; nothing here.
    virtual void locate();
    // The submaps of the selected entries.
    virtual void openSubmaps();
    // The objects of the selected entries into the map's selection, replacing
    // it unless add is true.
    virtual void selectObjects(bool add);

    void buildResultsArea();
    // Null or empty is a result with nothing found. The caller keeps the list.
    void showObjectResults(MapObjectList* objects);
    void showSymbolResults(MapSymbolList* symbols);
    // Centres the symbol's submap on it when the submap is zoomed.
    void centreOn(MapSymbol* symbol);
    void setMessage(const char* text);
    void setApplySensitive(bool on);

    Widget applyButton = nullptr;
    Widget openButton = nullptr;
    Widget selectButton = nullptr;
    Widget messageText = nullptr;
    _List* locatedIds = nullptr;  // owned; the symbol id of each list entry, in order
    Map* map = nullptr;           // not owned
    Widget locatedList = nullptr;
};

class LocateUsingName : public Locate {
public:
    LocateUsingName(Widget parent, int kind, Map* map);
    ~LocateUsingName() override;
    void locate() override;
    // Flips exactMatch and relabels the text field.
    void toggleExactMatch();

    Widget exactToggle = nullptr;
    Widget patternToggle = nullptr;
    Widget nameLabel = nullptr;
    Widget nameText = nullptr;
    bool exactMatch = false;
};

class LocateUsingComment : public Locate {
public:
    LocateUsingComment(Widget parent, int kind, Map* map);
    ~LocateUsingComment() override;
    void locate() override;

    Widget commentText = nullptr;
};

class LocateUsingLabel : public Locate {
public:
    LocateUsingLabel(Widget parent, int kind, Map* map);
    ~LocateUsingLabel() override;
    void locate() override;

    Widget labelText = nullptr;
};

// Input kinds of the attribute dialog.
enum { locateInputInteger = 0, locateInputString = 1, locateInputEnum = 2, locateInputBoolean = 3 };

class LocateUsingAttribute : public Locate {
public:
    LocateUsingAttribute(Widget parent, int kind, Map* map);
    // Deletes locateFields (not the fields).
    ~LocateUsingAttribute() override;
    void locate() override;

    // The atlas's fields that carry the locate flag, into the list.
    void fillAttributeList();
    // The field at the list position (from 1) and its input form.
    void selectAttribute(int position);
    // A new option menu of the selected enumeration field's values.
    void rebuildEnumMenu();
    // The enumeration value at the position (from 0); Apply only past 0.
    void selectEnumValue(int position);
    // Flips exactMatch and relabels the string field.
    void toggleExactMatch();

    Widget exactToggle = nullptr;
    Widget patternToggle = nullptr;
    Widget stringLabel = nullptr;
    Widget inputForm = nullptr;
    Widget attributeList = nullptr;
    Widget intForm = nullptr;
    Widget intText = nullptr;
    Widget stringForm = nullptr;
    Widget stringText = nullptr;
    Widget enumForm = nullptr;
    Widget enumLabel = nullptr;
    Widget enumMenu = nullptr;
    Widget boolForm = nullptr;
    Widget trueToggle = nullptr;
    Widget falseToggle = nullptr;
    bool exactMatch = false;
    int enumValue = 0;
    int inputKind = locateInputInteger;
    Field* selectedField = nullptr;   // the atlas's
    FieldList* locateFields = nullptr;  // owned list of the atlas's fields
};

class LocateUsingStatus : public Locate {
public:
    LocateUsingStatus(Widget parent, int kind, Map* map);
    ~LocateUsingStatus() override;
    void locate() override;
    // A pick in the status icons.
    void chooseStatus(const QzmapSelectCallbackStruct* call);

    Widget statusMap = nullptr;
    bool searched = false;
    int selectedIcon = -1;  // icon handle; -1 none
    int selectedStatus = 0;
};

class LocateUsingType : public Locate {
public:
    LocateUsingType(Widget parent, int kind, Map* map);
    ~LocateUsingType() override;
    void locate() override;
    // A pick in the class icons, and one in the type icons.
    void chooseClass(const QzmapSelectCallbackStruct* call);
    void chooseType(const QzmapSelectCallbackStruct* call);

    // The icon grid: rows of ten from (35, 50), 70 apart; a widget for n
    // icons is 810 wide and (n / 10) * 80 + 90 high.
    static void gridPosition(int index, int* x, int* y);
    static int gridHeight(int count);

    bool searched = false;
    SymbolClass* selectedClass = nullptr;
    SymbolType* selectedType = nullptr;
    int classIcon = -1;  // icon handles; -1 none
    int typeIcon = -1;
    int classCount = 0;
    int typeCount = 0;
    int maxTypes = 0;
    Widget classMap = nullptr;
    Widget typeMap = nullptr;
    Widget instructionsText = nullptr;
};

// Make and show a dialog of the kind over the parent for the map.
Locate* newLocateUsingName(Widget parent, int kind, Map* map);
Locate* newLocateUsingType(Widget parent, int kind, Map* map);
Locate* newLocateUsingComment(Widget parent, int kind, Map* map);
Locate* newLocateUsingStatus(Widget parent, int kind, Map* map);
Locate* newLocateUsingAttribute(Widget parent, int kind, Map* map);
Locate* newLocateUsingLabel(Widget parent, int kind, Map* map);

// Buttons and results list; client data the dialog.
void LocateClose_CB(Widget w, XtPointer dialog, XtPointer call);
void LocateApply_CB(Widget w, XtPointer dialog, XtPointer call);
void LocateOpen_CB(Widget w, XtPointer dialog, XtPointer call);
void LocateSelect_CB(Widget w, XtPointer dialog, XtPointer call);
void LocateHelp_CB(Widget w, XtPointer dialog, XtPointer call);
void LocateList_CB(Widget w, XtPointer dialog, XtPointer call);

// The string field's labels of the attribute dialog, read from the catalogue
// at start: pattern matching and exact comparison.
extern const char* patternLabel;
extern const char* exactLabel;
