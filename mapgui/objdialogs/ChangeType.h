// The change symbol type dialog for one icon symbol: the registered icon
// classes as a field of icons and the chosen class's types below; OK gives
// the symbol the chosen type, merging the type's default capabilities into
// the object's unset capability fields when asked.
#pragma once

#include <X11/Intrinsic.h>

#include "dialogs/Dialog.h"

class Map;
class MapSymbol;
class SymbolClass;
class SymbolType;

// Highlight states of a class or type icon.
enum { changeTypePlain = 0, changeTypeChosen = 1, changeTypeCurrent = 2, changeTypeChosenCurrent = 3 };

class ChangeType : public Dialog {
public:
    static void changeIconType(Widget parent, int helpKind, MapSymbol* symbol);
    // The type of a connection symbol cannot be changed: says so.
    static void refuseConnection();
    ChangeType(Widget parent, int helpKind, MapSymbol* symbol);
    ~ChangeType() override;
    void okAction() override;

    // Which field a selection came from.
    bool isClassesMap(Widget w) const { return w == classesMap; }
    void classChosen(int handle, XtPointer userData);
    void subclassChosen(int handle, XtPointer userData);
    void showSubclasses(SymbolClass* symbolClass);
    void clearSubclasses();
    // The map widget at the larger of its preferred size and the scrolled
    // window's less 6, in each direction.
    static void fitMap(Widget scrolled, Widget map, Dimension width, Dimension height);

    static void iconChosen_CB(Widget w, XtPointer dialog, XtPointer call);
    static void classesResized_CB(Widget w, XtPointer dialog, XEvent* event, Boolean* dispatch);
    static void subclassesResized_CB(Widget w, XtPointer dialog, XEvent* event, Boolean* dispatch);
    static void capability_CB(Widget w, XtPointer dialog, XtPointer call);

    SymbolClass* shownClass = nullptr;
    SymbolClass* currentClass = nullptr;
    SymbolType* currentType = nullptr;
    SymbolType* newType = nullptr;  // null until chosen
    MapSymbol* symbol = nullptr;
    Map* map = nullptr;
    unsigned int symbolId = 0;
    int classItem = 0;
    int typeItem = 0;  // 0 none
    int classCount = 0;
    int subclassCount = 0;
    int maxSubclassCount = 0;
    Widget classesMap = nullptr;
    Widget subclassesMap = nullptr;
    Widget noChangeToggle = nullptr;
    Widget mergeToggle = nullptr;
    Widget instructions = nullptr;
    Dimension classesWidth = 0;
    Dimension classesHeight = 0;
    Dimension subclassesWidth = 0;
    Dimension subclassesHeight = 0;

private:
    // A snapshot's dialog goes with its snapshot, whose map it holds.
    void snapshotClosing() override;
    void setInstructions(const char* text);
    // The symbol as the map holds it now; null once removed.
    MapSymbol* liveSymbol() const;

    Widget classesScroll_ = nullptr;
    Widget subclassesScroll_ = nullptr;
};
