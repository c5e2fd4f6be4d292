// The add-object palette: built once, the icon classes in one map widget and
// the chosen class's types in the other; OK, Cancel and a closing map only
// hide it.
#include "objdialogs/AddIcon.h"

#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <Xm/ScrolledW.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cstdio>

#include "AddIconSupport.h"
#include "model/Containers.h"
#include "model/Globals.h"
#include "model/SymbolClass.h"
#include "model/SymbolType.h"
#include "registration/XTimer.h"
#include "widgets/Create.h"
#include "widgets/MainWin.h"
#include "widgets/Qzmap.h"

AddIcon* AddIcon::addIcon = nullptr;
AddIcon* AddIcon::verify = nullptr;

namespace {

// The class icon shown highlighted; 0 for none.
int highlightedClass = 0;

// The grid both widgets share: ten icons a row below the widget's title.
void gridPosition(Widget map, int index, int* x, int* y) {
    int dx = addicon::xOffset(), dy = addicon::yOffset();
    int title = QzmapGetTitleExtents(map).height;
    *x = dx / 2 + (index % 10) * dx;
    *y = dy / 2 + title + (index / 10) * dy;
}

bool isInside(Widget w, Widget ancestor) {
    for (; w != nullptr; w = XtParent(w))
        if (w == ancestor) return true;
    return false;
}

// A rubber band reports its icons in arrays the handler owns; the palette
// chooses nothing by a band.
void bandCB(Widget, XtPointer, XtPointer call) {
    auto* cb = static_cast<QzmapSelectCallbackStruct*>(call);
    if (cb == nullptr) return;
    XtFree(reinterpret_cast<char*>(cb->slots));
    XtFree(reinterpret_cast<char*>(cb->userDatas));
    cb->slots = nullptr;
    cb->userDatas = nullptr;
}

Widget scrolledMap(Widget pane, const char* scrollName, const char* mapName, int mapType, const char* title,
                   Dimension width, Dimension height, Widget* scroll) {
    Dimension windowWidth = static_cast<Dimension>(10 * addicon::xOffset() + 16);
    objwidgets::push(XmNscrollingPolicy, XmAUTOMATIC);
    objwidgets::push(XmNscrollBarDisplayPolicy, XmAS_NEEDED);
    objwidgets::push(XmNspacing, 0);
    // No sunken edge: on a short screen the two fields and the buttons
    // need every pixel of the palette's height.
    objwidgets::push(XmNshadowThickness, 0);
    objwidgets::push(XmNwidth, windowWidth);
    objwidgets::push(XmNheight, 176);
    *scroll = CreateScrolledWindow(pane, scrollName);
    if (*scroll == nullptr) return nullptr;
    // A palette made shorter to fit the screen shares the height out
    // between its two fields, each scrolling, rather than lose one; each
    // keeps its title and a whole row of symbols with their labels (the
    // drawing's height for one row) above its scroll bar.
    Widget bar = nullptr;
    Dimension barHeight = 0, shadow = 0, border = 0;
    XtVaGetValues(*scroll, XmNhorizontalScrollBar, &bar, XmNshadowThickness, &shadow, XmNborderWidth, &border,
                  nullptr);
    if (bar != nullptr) XtVaGetValues(bar, XmNheight, &barHeight, nullptr);
    const int oneRow = std::min<int>(height, objwidgets::iconFieldHeight(0));
    // The clip window inside keeps 2 pixels round the drawing.
    XtVaSetValues(*scroll, XmNpaneMinimum, static_cast<Dimension>(oneRow + barHeight + 2 * (shadow + border + 2)),
                  nullptr);
    XtManageChild(*scroll);
    objwidgets::push("mapType", mapType);
    objwidgets::push("mapRadius", 20);
    objwidgets::push("mapTitle", reinterpret_cast<XtArgVal>(title));
    objwidgets::push(XmNwidth, width);
    objwidgets::push(XmNheight, height);
    return CreateMapWidget(*scroll, mapName, 0, width, height);
}

}  // namespace

void AddIcon::open(Widget parent, int helpKind) {
    if (objwidgets::unattended()) return;
    if (addIcon != nullptr) {
        addIcon->show();
        return;
    }
    new AddIcon(parent, helpKind);
}

AddIcon::AddIcon(Widget parent, int kind)
    : Dialog(parent, kind, addicon::text(168, "Add Object : Palette"), "addIcon", true) {
    if (addIcon != nullptr) {
        addIcon->show();
        return;
    }
    if (objwidgets::unattended()) return;
    addIcon = this;
    // Its types are dragged onto the submap it is opened from.
    besideDrawing = true;
    build(parent);
    buildPalette();
    show();
}

AddIcon::~AddIcon() {
    delete[] typeTable;
    typeTable = nullptr;
    if (addWindow != nullptr && addWindow->mapWidget() != nullptr)
        XtRemoveCallback(addWindow->mapWidget(), XmNdestroyCallback, destroyWidgetCB, this);
    if (queryTimer != nullptr && XTimer::xtimer != nullptr) XTimer::xtimer->remove(queryTimer);
    queryTimer = nullptr;
    // Nothing may reach a palette that is gone.
    if (verify == this) verify = nullptr;
    if (addIcon == this) {
        addIcon = nullptr;
        highlightedClass = 0;
    }
}

void AddIcon::buildPalette() {
    Widget p = pane();
    if (p == nullptr) return;
    dragCursor = XCreateFontCursor(XtDisplay(p), XC_dotbox);
    // Its thin separators need little room between the fields: the screen's
    // height goes to the rows of symbols and the buttons.
    XtVaSetValues(p, XmNspacing, 2, nullptr);

    objwidgets::push(XmNcolumns, 40);
    instructions = CreateLabeledText(p, "instructions", addicon::text(169, "Instructions:"), 0);
    if (instructions != nullptr) {
        SetTextReadOnly(instructions);
        XtManageChild(instructions);
        if (Widget holder = XtParent(instructions)) {
            XtVaSetValues(holder, XmNskipAdjust, True, XmNallowResize, True, nullptr);
            XtManageChild(holder);
        }
    }

    // Connection classes count for the classes widget's height as well.
    classCount = symbolClasses != nullptr ? symbolClasses->size() : 0;
    maxTypeCount = 0;
    if (symbolClasses != nullptr) {
        SymbolClassListIter it(symbolClasses);
        for (SymbolClass* c = it++; c != nullptr; c = it++) {
            if (c->variety() == 1) continue;
            int n = c->typeList() != nullptr ? c->typeList()->size() : 0;
            maxTypeCount = std::max(maxTypeCount, n);
        }
    }
    Dimension width = static_cast<Dimension>(10 * addicon::xOffset() + 10);
    classesWidth = typesWidth = width;
    classesHeight = objwidgets::iconFieldHeight(classCount);
    typesHeight = objwidgets::iconFieldHeight(maxTypeCount);
    classesMap = scrolledMap(p, "classesScroll", "classes", 1, addicon::text(170, "Symbol Classes:"), classesWidth,
                             classesHeight, &classesScroll_);
    typesMap = scrolledMap(p, "subClassesScroll", "subClasses", 2, addicon::text(173, "Symbol Subclasses:"),
                           typesWidth, typesHeight, &typesScroll_);
    createOkHelpButtons(nullptr);
    if (classesMap == nullptr || typesMap == nullptr) return;

    XtAddCallback(classesMap, "singleSelectionCallback", selectClassCB, this);
    XtAddCallback(classesMap, "multipleSelectionCallback", bandCB, this);
    XtAddCallback(typesMap, "multipleSelectionCallback", bandCB, this);
    XtAddCallback(typesMap, "dragCallback", dragTypeCB, this);
    XtAddEventHandler(classesScroll_, StructureNotifyMask, False, resizeCB, this);
    XtAddEventHandler(typesScroll_, StructureNotifyMask, False, resizeCB, this);

    int shown = 0;
    if (symbolClasses != nullptr) {
        SymbolClassListIter it(symbolClasses);
        for (SymbolClass* c = it++; c != nullptr; c = it++) {
            if (c->variety() == 1) continue;
            int x = 0, y = 0;
            gridPosition(classesMap, shown++, &x, &y);
            QzmapAddIcon(classesMap, c->shape(), 0, x, y, False, 0, 0, c->name(), c);
        }
    }
    objwidgets::setText(instructions, shown > 0 ? addicon::text(171, "Select a symbol class.")
                                                    : addicon::text(172, "No symbol classes available."));
}

void AddIcon::resizeCB(Widget w, XtPointer palette, XEvent* event, Boolean*) {
    auto* self = static_cast<AddIcon*>(palette);
    if (self == nullptr || event == nullptr || event->type != ConfigureNotify) return;
    Widget map = nullptr;
    Dimension width = 0, height = 0;
    if (isInside(self->classesMap, w)) {
        map = self->classesMap;
        width = self->classesWidth;
        height = self->classesHeight;
    } else if (isInside(self->typesMap, w)) {
        map = self->typesMap;
        width = self->typesWidth;
        height = self->typesHeight;
    }
    if (map == nullptr) return;
    Dimension windowWidth = 0, windowHeight = 0;
    XtVaGetValues(w, XmNwidth, &windowWidth, XmNheight, &windowHeight, nullptr);
    int wantWidth = std::max<int>(width, windowWidth - 6);
    int wantHeight = std::max<int>(height, windowHeight - 6);
    XtVaSetValues(map, XmNwidth, static_cast<Dimension>(wantWidth), XmNheight, static_cast<Dimension>(wantHeight),
                  nullptr);
}

void AddIcon::selectClassCB(Widget, XtPointer palette, XtPointer call) {
    auto* self = static_cast<AddIcon*>(palette);
    auto* cb = static_cast<QzmapSelectCallbackStruct*>(call);
    if (self == nullptr || cb == nullptr || cb->handle < 0 || cb->userData == nullptr) return;
    self->clearTypes();
    QzmapSetSelected(self->classesMap, cb->handle, 1);
    highlightedClass = cb->handle;
    self->showTypes(static_cast<SymbolClass*>(cb->userData));
}

void AddIcon::clearTypes() {
    if (highlightedClass != 0 && classesMap != nullptr) QzmapSetSelected(classesMap, highlightedClass, 0);
    highlightedClass = 0;
    delete[] typeTable;
    typeTable = nullptr;
    typeCount = 0;
    chosenIndex = -1;
    chosenType = nullptr;
    if (typesMap != nullptr)
        XtVaSetValues(typesMap, "mapTitle", addicon::text(173, "Symbol Subclasses:"), nullptr);
    objwidgets::setText(instructions, addicon::text(174, "Select a class."));
    if (typesMap == nullptr) return;
    QzmapRemoveAll(typesMap);
    if (XtIsRealized(typesMap)) XClearArea(XtDisplay(typesMap), XtWindow(typesMap), 0, 0, 0, 0, True);
}

void AddIcon::showTypes(SymbolClass* symbolClass) {
    if (symbolClass == nullptr) return;
    objwidgets::setText(instructions, addicon::text(175, "Drag a subclass icon to the submap."));
    char title[1024];
    snprintf(title, sizeof title, addicon::text(176, "Symbol Subclasses for Class %s:"),
             symbolClass->name() != nullptr ? symbolClass->name() : "");
    if (typesMap != nullptr) XtVaSetValues(typesMap, "mapTitle", title, nullptr);
    SymbolList* types = symbolClass->typeList();
    int count = types != nullptr ? types->size() : 0;
    delete[] typeTable;
    typeTable = count > 0 ? new AddIconType[count] : nullptr;
    typeCount = 0;
    if (types == nullptr || typesMap == nullptr) return;
    SymbolListIter it(types);
    for (SymbolType* t = it++; t != nullptr && typeCount < count; t = it++) {
        int x = 0, y = 0;
        gridPosition(typesMap, typeCount, &x, &y);
        int handle = QzmapAddIcon(typesMap, symbolClass->shape(), t->picture(), x, y, False, 0, 0, t->name(), t);
        typeTable[typeCount].type = t;
        typeTable[typeCount].handle = handle;
        ++typeCount;
    }
}

void AddIcon::chooseType(int handle) {
    chosenIndex = -1;
    chosenType = nullptr;
    if (handle < 0) return;
    for (int i = 0; i < typeCount; ++i) {
        if (typeTable[i].handle != handle) continue;
        chosenIndex = i;
        chosenType = typeTable[i].type;
        return;
    }
}

void AddIcon::okAction() {
    clearTypes();
    hide();
}

void AddIcon::cancelAction() {
    clearTypes();
    hide();
}

// The add in progress goes on: only the palette goes out of sight.
void AddIcon::mapClosing() { hide(); }
