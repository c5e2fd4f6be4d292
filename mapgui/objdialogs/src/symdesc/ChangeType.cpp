// The change symbol type dialog: the icon classes and the shown class's
// types as fields of icons with their highlight states, and the change of
// the symbol's type with the optional merge of default capabilities.
#include "objdialogs/ChangeType.h"

#include <Xm/Form.h>
#include <Xm/PanedW.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <string>

#include "SymdescUi.h"
#include "dialogs/MessageBoxes.h"
#include "model/Containers.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapSymbol.h"
#include "model/SymbolClass.h"
#include "model/SymbolType.h"
#include "qzcat.h"
#include "widgets/Create.h"
#include "widgets/Qzmap.h"

namespace {

// Icons stand ten to a row, 70 pixels apart.
const int kPerRow = 10;
// The first icon's place; placeAt counts columns and rows from here, so moving it shifts both icon
// fields together.
const int kFirstX = 35;
const int kFirstY = 50;
const int kStep = 70;
// Fixed outer size of both scrolled windows. fitMap takes 6 pixels off each side, so 716 leaves
// 710, exactly the width the constructor gives the maps, and the first layout needs no horizontal
// room beyond that.
const Dimension kScrollWidth = 716;
const Dimension kScrollHeight = 176;
// Capability mode that merges the new type's defaults into unset fields.
const unsigned int kMergeCapabilities = 2;

// Turns a running index into a grid position. Index 12 is column 2 of row 1: x = 35 + 2 * 70 = 175
// and y = 50 + 1 * 70 = 120. The index must count placed icons, not list entries, or skipped
// entries leave holes.
void placeAt(int index, int* x, int* y) {
    *x = kFirstX + (index % kPerRow) * kStep;
    *y = kFirstY + (index / kPerRow) * kStep;
}

// Chosen and current are independent flags, so a type that is both gets both bits and one that is
// neither gets 0. showSubclasses uses this for types as well.
int classIconState(bool chosen, bool current) { return (chosen ? changeTypeChosen : 0) | (current ? changeTypeCurrent : 0); }

// Builds one icon field: a map widget inside a scrolled window. The map is returned and the window
// goes out through scrolled, because the resize handlers watch the window while icons and
// callbacks belong to the map.
Widget mapField(Widget parent, const char* scrollName, const char* mapName, Dimension width, Dimension height,
                Widget* scrolled) {
    objwidgets::push(XmNscrollingPolicy, XmAUTOMATIC);
    objwidgets::push(XmNscrollBarDisplayPolicy, XmAS_NEEDED);
    objwidgets::push(XmNspacing, 0);
    *scrolled = CreateScrolledWindow(parent, scrollName);
    // These settings are meant for the map, so they are pushed after the scrolled window exists
    // and before the map is created.
    objwidgets::push("mapType", 1);
    objwidgets::push("mapRadius", 20);
    objwidgets::push(XmNwidth, width);
    objwidgets::push(XmNheight, height);
    Widget map = CreateMapWidget(*scrolled, mapName, 0, width, height);
    // The window keeps one fixed size however large the map inside is; a taller map is reached by
    // scrolling.
    XtVaSetValues(*scrolled, XmNwidth, kScrollWidth, XmNheight, kScrollHeight, nullptr);
    XtManageChild(*scrolled);
    return map;
}

}  // namespace

// Does nothing for a missing symbol or one without a map. The new object's pointer is not kept
// here: the constructor shows the dialog itself, and its end comes through closeWindow.
void ChangeType::changeIconType(Widget parent, int kind, MapSymbol* symbol) {
    if (objwidgets::unattended() || symbol == nullptr || symbol->map() == nullptr) return;
    new ChangeType(parent, kind, symbol);
}

void ChangeType::refuseConnection() {
    showErrorDialog(_qzwMsg(5, 331, "The symbol type cannot be changed on a connection."), nullptr);
}

ChangeType::ChangeType(Widget parent, int kind, MapSymbol* s)
    : Dialog(parent, kind, _qzwMsg(5, 332, "Change Symbol Type"), "changeType", false) {
    symbol = s;
    map = s != nullptr ? s->map() : nullptr;
    // The id is kept beside the pointer so that the symbol can be looked up again later; the
    // pointer alone cannot tell whether the symbol still exists.
    symbolId = s != nullptr ? s->symbolId() : 0;
    currentType = s != nullptr ? s->symbolTypeEntry() : nullptr;
    currentClass = currentType != nullptr ? currentType->symbolClass() : nullptr;
    newType = nullptr;
    shownClass = currentClass;
    // Handle 0 means that no icon is highlighted; the choosing methods test for a handle above 0
    // before they reset an old highlight.
    classItem = typeItem = subclassCount = maxSubclassCount = 0;
    classCount = symbolClasses != nullptr ? symbolClasses->size() : 0;
    if (pane() == nullptr) return;
    if (map != nullptr && map->isSnapshot()) registerSnapshotDialog();

    classesWidth = subclassesWidth = 710;
    // The height follows the full class count, including the variety 1 classes that the placing
    // loop leaves out.
    classesHeight = objwidgets::iconFieldHeight(classCount);
    // Finds the longest type list among the classes that can be shown, so the subclass field is
    // sized once for the largest class and keeps its size when another class is chosen. With lists
    // of 4, 23 and 9 types it is sized for 23.
    if (symbolClasses != nullptr) {
        SymbolClassListIter it(symbolClasses);
        for (SymbolClass* c = it++; c != nullptr; c = it++)
            if (c->variety() != 1) maxSubclassCount = std::max(maxSubclassCount, c->typeList()->size());
    }
    subclassesHeight = objwidgets::iconFieldHeight(maxSubclassCount);

    classesMap = mapField(pane(), "classesScroll", "classes", classesWidth, classesHeight, &classesScroll_);
    XtVaSetValues(classesMap, "mapTitle", _qzwMsg(5, 170, "Symbol Classes:"), nullptr);
    int placed = 0;
    if (symbolClasses != nullptr) {
        SymbolClassListIter it(symbolClasses);
        for (SymbolClass* c = it++; c != nullptr; c = it++) {
            if (c->variety() == 1) continue;
            int x = 0, y = 0;
            // The counter moves only for classes that are shown, so the grid stays without gaps
            // where variety 1 classes are skipped.
            placeAt(placed++, &x, &y);
            int state = c == currentClass ? changeTypeChosenCurrent : changeTypePlain;
            // The class pointer travels as the icon's user data and comes back in the selection
            // callback, where classChosen casts it to SymbolClass.
            int handle = QzmapAddIcon(classesMap, c->shape(), 0, x, y, False, state, 0, c->name(), c);
            if (c == currentClass) classItem = handle;
        }
    }

    subclassesMap =
        mapField(pane(), "subClassesScroll", "subClasses", subclassesWidth, subclassesHeight, &subclassesScroll_);

    Widget capabilities = createWorkForm("Capabilities");
    objwidgets::push(XmNtopAttachment, XmATTACH_FORM);
    objwidgets::push(XmNleftAttachment, XmATTACH_FORM);
    Widget capLabel = CreateLabel(capabilities, "capLabel", _qzwMsg(5, 333, "Symbol Capability Fields:"), 0);
    XtManageChild(capLabel);
    objwidgets::below(capLabel);
    objwidgets::push(XmNbottomAttachment, XmATTACH_FORM);
    Widget radio = CreateRadioBox(capabilities, "present_bb");
    // No Changes starts as the set toggle, so capabilities are merged only after an explicit
    // choice.
    noChangeToggle = CreateManagedToggle(radio, _qzwMsg(5, 334, "No Changes"), "no change", 1, capability_CB, this, 0);
    mergeToggle = CreateManagedToggle(radio, _qzwMsg(5, 335, "Merge with New Type's Default"), "merge", 0,
                                      capability_CB, this, 0);
    XtManageChild(radio);
    XtManageChild(capabilities);

    instructions = CreateLabeledText(pane(), "instructions", _qzwMsg(5, 169, "Instructions:"), 0);
    XtVaSetValues(instructions, XmNcolumns, 40, nullptr);
    SetTextReadOnly(instructions);

    // The handlers sit on the scrolled windows, whose size changes with the dialog; each handler
    // then refits the map inside.
    XtAddEventHandler(classesScroll_, StructureNotifyMask, False, classesResized_CB, this);
    XtAddEventHandler(subclassesScroll_, StructureNotifyMask, False, subclassesResized_CB, this);
    XtAddCallback(classesMap, "singleSelectionCallback", iconChosen_CB, this);
    XtAddCallback(subclassesMap, "singleSelectionCallback", iconChosen_CB, this);
    createOkCancelHelpButtons(nullptr, nullptr);

    // newType is still null, so the symbol's present type is marked current but not chosen.
    showSubclasses(currentClass);
    // Must follow showSubclasses, which puts its own instruction in the same text; in the other
    // order the opening hint would be overwritten.
    setInstructions(_qzwMsg(5, 336, "The current symbol type is highlighted. Select a new class if desired."));
    show();
    // The windows got their first size without a notification.
    fitMap(classesScroll_, classesMap, classesWidth, classesHeight);
    fitMap(subclassesScroll_, subclassesMap, subclassesWidth, subclassesHeight);
}

ChangeType::~ChangeType() {}

void ChangeType::snapshotClosing() { closeWindow(); }

// Asks the map for the id each time, so the answer is null once the map no longer holds the
// symbol.
MapSymbol* ChangeType::liveSymbol() const { return map != nullptr ? map->findMapSymbol(symbolId) : nullptr; }

void ChangeType::setInstructions(const char* text) {
    objwidgets::setText(instructions, text);
}

// Adds the class's types to the field without removing what is there, so clearSubclasses has to
// run first when another class was shown. With a null class only the instruction changes.
void ChangeType::showSubclasses(SymbolClass* c) {
    setInstructions(_qzwMsg(5, 337, "Select a subclass icon.  Then press OK."));
    if (c == nullptr || subclassesMap == nullptr) return;
    std::string title = symdesc::withText(_qzwMsg(5, 176, "Symbol Subclasses for Class %s:"), c->name());
    XtVaSetValues(subclassesMap, "mapTitle", title.c_str(), nullptr);
    subclassCount = c->typeList()->size();
    SymbolListIter it(c->typeList());
    int placed = 0;
    for (SymbolType* t = it++; t != nullptr; t = it++) {
        int x = 0, y = 0;
        placeAt(placed++, &x, &y);
        // Reads shownClass, which the caller must have set to the class being shown; a type is
        // marked current only while the symbol's own class is on display.
        int state = classIconState(t == newType, shownClass == currentClass && t == currentType);
        // The type pointer is the user data here, the counterpart of the class pointer in the
        // other field; subclassChosen relies on that.
        QzmapAddIcon(subclassesMap, c->shape(), t->picture(), x, y, False, state, 0, t->name(), t);
    }
}

// Drops the pending choice along with the icons. After a change of class newType is null, so
// pressing OK without picking a type closes the dialog and leaves the symbol as it was. The
// capability choice goes back to No Changes too.
void ChangeType::clearSubclasses() {
    newType = nullptr;
    // The handle belongs to an icon that is about to be removed, so it must not survive for
    // subclassChosen to reset.
    typeItem = 0;
    subclassCount = 0;
    if (subclassesMap == nullptr) return;
    XtVaSetValues(subclassesMap, "mapTitle", _qzwMsg(5, 173, "Symbol Subclasses:"), nullptr);
    XmToggleButtonSetState(noChangeToggle, True, False);
    XmToggleButtonSetState(mergeToggle, False, False);
    setInstructions(_qzwMsg(5, 336, "The current symbol type is highlighted. Select a new class if desired."));
    QzmapRemoveAll(subclassesMap);
    // Zero width and height clear the whole window, and the last argument asks for an expose event
    // so that the emptied field is redrawn. Before realization there is no window to clear.
    if (XtIsRealized(subclassesMap)) XClearArea(XtDisplay(subclassesMap), XtWindow(subclassesMap), 0, 0, 0, 0, True);
}

// Moves the highlight to the chosen class and replaces the types shown. Choosing the shown class
// again rebuilds its types and drops a type already picked.
void ChangeType::classChosen(int handle, XtPointer userData) {
    setInstructions(_qzwMsg(5, 337, "Select a subclass icon.  Then press OK."));
    if (handle < 0 || userData == nullptr) return;
    auto* c = static_cast<SymbolClass*>(userData);
    // Must run while shownClass still names the old class, since that decides what the old icon
    // returns to. Going from the symbol's class to another leaves the first marked current; going
    // on to a third leaves the second plain.
    if (classItem > 0)
        QzmapSetSelected(classesMap, classItem, shownClass == currentClass ? changeTypeCurrent : changeTypePlain);
    clearSubclasses();
    QzmapSetSelected(classesMap, handle, c == currentClass ? changeTypeChosenCurrent : changeTypeChosen);
    classItem = handle;
    // Set before showSubclasses, which compares it with the symbol's class to mark the current
    // type.
    shownClass = c;
    showSubclasses(c);
}

// Records the pending type and moves the highlight; the symbol itself is untouched until okAction.
void ChangeType::subclassChosen(int handle, XtPointer userData) {
    setInstructions(_qzwMsg(5, 338, "Symbol type selected. Press OK to complete operation."));
    if (handle < 0 || userData == nullptr) return;
    auto* t = static_cast<SymbolType*>(userData);
    // newType is still the previous choice here, so the old icon goes back to current or plain
    // before the new choice is stored.
    if (typeItem > 0)
        QzmapSetSelected(subclassesMap, typeItem, newType == currentType ? changeTypeCurrent : changeTypePlain);
    newType = t;
    typeItem = handle;
    QzmapSetSelected(subclassesMap, handle, t == currentType ? changeTypeChosenCurrent : changeTypeChosen);
}

// Gives the map the larger of its own needed size and the window's size less 6 pixels. For a
// needed width of 710, a window 900 wide gives 894 and one 500 wide keeps 710 and scrolls.
void ChangeType::fitMap(Widget scrolled, Widget mapWidget, Dimension width, Dimension height) {
    if (scrolled == nullptr || mapWidget == nullptr) return;
    Dimension sw = 0, sh = 0;
    XtVaGetValues(scrolled, XmNwidth, &sw, XmNheight, &sh, nullptr);
    // Dimension is unsigned, so a window of 6 pixels or less is taken as 0; 4 - 6 would otherwise
    // wrap to 65534 and win the comparison.
    Dimension w = std::max<Dimension>(width, sw > 6 ? static_cast<Dimension>(sw - 6) : 0);
    Dimension h = std::max<Dimension>(height, sh > 6 ? static_cast<Dimension>(sh - 6) : 0);
    XtVaSetValues(mapWidget, XmNwidth, w, XmNheight, h, nullptr);
}

// Applies the pending type to the symbol after checking that it still exists, and closes the
// dialog on each path except a declined merge.
void ChangeType::okAction() {
    MapSymbol* s = liveSymbol();
    // Both tests are needed: null means that the id is gone, and a different pointer means that
    // the id now leads to another symbol than the one the dialog was opened for.
    if (s == nullptr || s != symbol) {
        showError(_qzwMsg(5, 321, "Symbol no longer exists."));
        closeWindow();
        return;
    }
    // Compares with the type the symbol has now, not with currentType from the opening, since the
    // type may have changed meanwhile.
    if (newType == nullptr || newType == s->symbolTypeEntry()) {
        closeWindow();
        return;
    }
    unsigned int mode = 0;
    if (mergeToggle != nullptr && XmToggleButtonGetState(mergeToggle)) {
        mode = kMergeCapabilities;
        int answer = showWarning(_qzwMsg(5, 339,
                                         "About to merge new symbol type's default capabilities to unset capability "
                                         "\nfields of the symbol's object. This may cause problems for some "
                                         "\napplications, such as ipmap, whose behavior depend on the capability "
                                         "fields.\nSelect OK to merge the fields and select Cancel to abort the "
                                         "merge."),
                                 false);
        // Any answer but 1 leaves the dialog open with its choices intact, so the user can switch
        // to No Changes or pick another type.
        if (answer != 1) return;
        // The box's wait may have seen the symbol go.
        s = liveSymbol();
        if (s == nullptr || s != symbol) {
            showError(_qzwMsg(5, 321, "Symbol no longer exists."));
            closeWindow();
            return;
        }
    }
    s->setSymbolType(newType, mode, true);
    closeWindow();
}

// Serves both icon fields. The widget decides which method gets the user data, and so whether it
// is cast to a class or to a type; mixing the two up would cast to the wrong type.
void ChangeType::iconChosen_CB(Widget w, XtPointer dialog, XtPointer call) {
    auto* d = static_cast<ChangeType*>(dialog);
    auto* cb = static_cast<QzmapSelectCallbackStruct*>(call);
    if (cb == nullptr) return;
    if (d->isClassesMap(w))
        d->classChosen(cb->handle, cb->userData);
    else
        d->subclassChosen(cb->handle, cb->userData);
}

void ChangeType::classesResized_CB(Widget w, XtPointer dialog, XEvent* event, Boolean*) {
    auto* d = static_cast<ChangeType*>(dialog);
    // StructureNotifyMask also delivers mapping, unmapping and destruction, so only
    // ConfigureNotify, the one that reports a size, leads to a refit.
    if (event != nullptr && event->type == ConfigureNotify) fitMap(w, d->classesMap, d->classesWidth, d->classesHeight);
}

void ChangeType::subclassesResized_CB(Widget w, XtPointer dialog, XEvent* event, Boolean*) {
    auto* d = static_cast<ChangeType*>(dialog);
    if (event != nullptr && event->type == ConfigureNotify)
        fitMap(w, d->subclassesMap, d->subclassesWidth, d->subclassesHeight);
}

// Nothing to do when a toggle changes, because okAction reads the merge toggle's state itself.
void ChangeType::capability_CB(Widget, XtPointer, XtPointer) {}
