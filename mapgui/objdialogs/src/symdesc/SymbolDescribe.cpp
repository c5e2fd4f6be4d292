// The symbol description dialog: one per symbol and map kind, its form and
// its filling from the symbol as the map holds it now.
#include "objdialogs/SymbolDescribe.h"

#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/PanedW.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include <memory>
#include <string>

#include "SymdescUi.h"
#include "model/Containers.h"
#include "model/Helpers.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "objdialogs/TargetObjects.h"
#include "qzcat.h"
#include "qzwdb.h"
#include "qzwformat.h"
#include "widgets/Create.h"
#include "widgets/Menus.h"
#include "../common/SnapshotTitle.h"

// Shows and fills a description dialog for a map symbol, with at most one registered per symbol in
// each of these two shared tables, one for snapshots and one for other maps. describeSymbol looks
// there first and raises an open dialog instead of building a second. Otherwise the constructor
// builds the window, registers, creates the form and fills it, in that order, and the destructor
// removes the entry. Dialogs keep the map and the symbol's id rather than a symbol pointer, so
// each use looks the symbol up again and must allow for null.
SymbolDescTable* SymbolDescribe::map_table = nullptr;
SymbolDescTable* SymbolDescribe::snap_table = nullptr;

namespace {

// The status-source entries in menu order with their values.
struct SourceEntry {
    // The message number in catalogue set 5; label is the text passed along with it as the
    // default.
    int number;
    const char* label;
    const char* name;
    // The source value the symbol reports; it also travels as the menu entry's client data.
    int value;
};
// Array order is menu order and differs from the values: value 3 stands first. buildForm assigns
// the three buttons by index and setStatusSource finds them by index, so reordering the rows means
// changing those assignments too.
const SourceEntry kSources[3] = {
    {317, "Symbol", "symSource", 3},
    {318, "Object", "objSource", 1},
    {319, "Compound (Propagated)", "cmpdSource", 2},
};

// Frees a string from title when it goes out of scope. The constructor passes a temporary to the
// base class, which lives until the base constructor has returned, so the text stays valid for
// that whole call. Copying is forbidden because two owners would free the same string.
struct OwnedText {
    explicit OwnedText(char* t) : text(t) {}
    ~OwnedText() { deleteString(text); }
    OwnedText(const OwnedText&) = delete;
    OwnedText& operator=(const OwnedText&) = delete;
    char* text;
};

// Accepts null, since the constructor needs the map for the title before its body can test the
// symbol.
Map* mapOfSymbol(MapSymbol* symbol) { return symbol != nullptr ? symbol->map() : nullptr; }

// Below `above` (the form's top for null), at the left edge.
void pushBelow(Widget above, int offset) {
    if (above != nullptr) {
        objwidgets::push(XmNtopAttachment, XmATTACH_WIDGET);
        objwidgets::pushWidget(XmNtopWidget, above);
        objwidgets::push(XmNtopOffset, offset);
    } else {
        objwidgets::push(XmNtopAttachment, XmATTACH_FORM);
    }
    objwidgets::push(XmNleftAttachment, XmATTACH_FORM);
}

// The returned text sits inside a container made with it, so callers attach the next row to
// XtParent of the result.
Widget labeledText(Widget parent, Widget above, const char* name, const char* label) {
    pushBelow(above, 4);
    objwidgets::push(XmNrightAttachment, XmATTACH_FORM);
    Widget text = CreateLabeledText(parent, name, label, 0);
    return text;
}

// A label and, to its right, a horizontal radio box of two toggles.
Widget labeledRadio(Widget parent, Widget above, const char* name, const char* label, Widget* first,
                    const char* firstName, const char* firstLabel, Widget* second, const char* secondName,
                    const char* secondLabel) {
    // The offset of 8 and the left edge apply to the label; the radio box then takes its position
    // from the label.
    pushBelow(above, 8);
    std::string labelName = std::string(name) + "Label";
    Widget title = CreateLabel(parent, labelName.c_str(), label, 0);
    XtManageChild(title);
    // Lines the box's top up with the label's top, which together with the left attachment puts
    // the two side by side.
    objwidgets::push(XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET);
    objwidgets::pushWidget(XmNtopWidget, title);
    objwidgets::push(XmNleftAttachment, XmATTACH_WIDGET);
    objwidgets::pushWidget(XmNleftWidget, title);
    objwidgets::push(XmNorientation, XmHORIZONTAL);
    Widget radio = CreateRadioBox(parent, name);
    *first = CreateManagedToggle(radio, firstLabel, firstName, 0, nullptr, nullptr, 0);
    *second = CreateManagedToggle(radio, secondLabel, secondName, 0, nullptr, nullptr, 0);
    XtManageChild(radio);
    // Returned so that the caller can attach further rows below it or make the whole box
    // insensitive.
    return radio;
}

// Passes False for notify, so filling the form does not run the callbacks that a user's click
// would.
void setToggle(Widget w, bool on) {
    if (w != nullptr) XmToggleButtonSetState(w, on ? True : False, False);
}

void insensitive(Widget w) {
    if (w != nullptr) XtSetSensitive(w, False);
}

}  // namespace

// Raises the dialog already open for the symbol, if there is one. A new one is not stored here, as
// the constructor registers it.
void SymbolDescribe::describeSymbol(Widget parent, int kind, MapSymbol* symbol) {
    if (objwidgets::unattended() || symbol == nullptr || symbol->map() == nullptr) return;
    if (SymbolDescribe* open = findOpen(symbol)) {
        open->show();
        return;
    }
    new SymbolDescribe(parent, kind, symbol);
}

// Repeats the checks of describeSymbol, so constructing a dialog directly cannot give a second
// registered one for the same symbol.
SymbolDescribe::SymbolDescribe(Widget parent, int kind, MapSymbol* s)
    : Dialog(parent, kind, OwnedText(title(mapOfSymbol(s))).text, "symDesc", true) {
    map = mapOfSymbol(s);
    symbolId = s != nullptr ? s->symbolId() : 0;
    // These pointers are cleared before the early return below because the destructor frees or
    // releases several of them, even for a duplicate.
    application = nullptr;
    action = nullptr;
    symbolApp = symbolAction = nullptr;
    targetDialog = nullptr;
    targetObjects = nullptr;
    actionPairs = nullptr;
    statusSourceButtons = nullptr;
    SymbolDescribe* open = s != nullptr ? findOpen(s) : nullptr;
    if (open != nullptr || map == nullptr || objwidgets::unattended()) {
        // Never entered in a table: the object goes at once.
        duplicate = true;
        if (open != nullptr) open->show();
        dismiss();
        return;
    }
    // From here on the destructor will try to remove the table entry.
    duplicate = false;
    build(parent);
    // The entry is made before the form is built and filled, so a lookup during those steps
    // already finds this dialog.
    registerOpen();
    buildForm();
    if (map->isSnapshot()) registerSnapshotDialog();
    // Needs the widgets from buildForm, and comes before show so that the window appears with its
    // values in place.
    fillFromSymbol();
    show();
}

// Releases what the dialog owns: the pairs, the button array, the target list and the two strings.
// A duplicate skips the table, having no entry there.
SymbolDescribe::~SymbolDescribe() {
    delete[] actionPairs;
    actionPairs = nullptr;
    cancelTargetDialog();
    if (!duplicate) unregisterOpen();
    // The button array was handed out by the option menu's creation and goes back through XtFree,
    // which accepts null.
    XtFree(reinterpret_cast<char*>(statusSourceButtons));
    statusSourceButtons = nullptr;
    replaceTargets(nullptr);
    deleteString(symbolApp);
    deleteString(symbolAction);
    symbolApp = symbolAction = nullptr;
}

// Returns a copy that the caller must release with deleteString. It uses nothing but its argument,
// which lets the constructor call it before the members have values.
char* SymbolDescribe::title(Map* m) {
    return copyString(objwidgets::snapshotTitle(_qzwMsg(5, 320, "Symbol Description"), m).c_str());
}

MapSymbol* SymbolDescribe::symbol() const { return map != nullptr ? map->findMapSymbol(symbolId) : nullptr; }

SymbolDescTable* SymbolDescribe::tableFor(bool snapshot) const { return snapshot ? snap_table : map_table; }

// Chooses the table by the map's kind and searches by symbol id. A symbol without a map, or a
// table not yet created, gives null.
SymbolDescribe* SymbolDescribe::findOpen(MapSymbol* s) {
    Map* m = mapOfSymbol(s);
    if (m == nullptr) return nullptr;
    SymbolDescTable* table = m->isSnapshot() ? snap_table : map_table;
    return table != nullptr ? table->find(s->symbolId()) : nullptr;
}

void SymbolDescribe::registerOpen() {
    // A reference to the shared pointer, so the table created on first use is stored for later
    // dialogs and not just in a local.
    SymbolDescTable*& table = map->isSnapshot() ? snap_table : map_table;
    if (table == nullptr) table = new SymbolDescTable;
    table->insert(symbolId, this);
}

// Does nothing without a map, since the map's kind is what selects the table.
void SymbolDescribe::unregisterOpen() {
    if (map == nullptr) return;
    SymbolDescTable* table = tableFor(map->isSnapshot() != 0);
    // Only this dialog's own entry.
    if (table != nullptr && table->find(symbolId) == this) table->remove(symbolId);
}

// Lays out three sections, display, information and behavior, with no values from the symbol;
// those come from fillFromSymbol.
void SymbolDescribe::buildForm() {
    if (pane() == nullptr) return;
    XtVaSetValues(pane(), XmNmarginHeight, 0, nullptr);
    Widget display = createWorkForm("display");
    Widget information = createWorkForm("information");
    Widget behavior = createWorkForm("behavior");

    typeText = labeledText(display, nullptr, "symbolType", _qzwMsg(5, 184, "Symbol Type:"));
    SetTextReadOnly(typeText);
    labelText = labeledText(display, XtParent(typeText), "label", _qzwMsg(5, 185, "Label:"));
    XtVaSetValues(labelText, XmNmaxLength, 255, nullptr);
    labeledRadio(display, XtParent(labelText), "disp_lbl", _qzwMsg(5, 186, "Display Label:"), &showLabelYes, "yes",
                 _qzwMsg(5, 187, "Yes"), &showLabelNo, "no", _qzwMsg(5, 188, "No"));
    XtManageChild(display);

    statusText = labeledText(information, nullptr, "currStatus", _qzwMsg(5, 323, "Status:"));
    SetTextReadOnly(statusText);
    // The entries carry the source value as client data, packed into a pointer, so no storage has
    // to outlive this method for it.
    ButtonItem entries[3];
    for (int i = 0; i < 3; ++i)
        entries[i] = ButtonItem{_qzwMsg(5, kSources[i].number, kSources[i].label), kSources[i].name,
                                statusSource_CB,
                                reinterpret_cast<XtPointer>(static_cast<long>(kSources[i].value)), 0};
    pushBelow(XtParent(statusText), 8);
    statusSourceMenu = CreateLongOptionMenu(information, _qzwMsg(5, 324, "Status Source:"), "cur_stat", entries, 3,
                                            10, nullptr, 0, &statusSourceButtons);
    if (statusSourceButtons != nullptr) {
        symbolSourceButton = statusSourceButtons[0];
        objectSourceButton = statusSourceButtons[1];
        compoundSourceButton = statusSourceButtons[2];
        // The client data is taken up by the source value, so the dialog reaches the callback's
        // button as its user data.
        for (int i = 0; i < 3; ++i) XtVaSetValues(statusSourceButtons[i], XmNuserData, this, nullptr);
    }
    XtManageChild(statusSourceMenu);
    Widget location =
        labeledRadio(information, statusSourceMenu, "location", _qzwMsg(5, 325, "Location:"), &userPlaneToggle,
                     "userPlane", _qzwMsg(5, 326, "User Plane"), &appPlaneToggle, "appPlane",
                     _qzwMsg(5, 327, "Application Plane"));
    // The location is shown but cannot be changed here, whether or not the map is read-only.
    XtSetSensitive(location, False);
    XtManageChild(information);

    Widget radio = labeledRadio(behavior, nullptr, "behavior", _qzwMsg(5, 189, "Behavior:"), &explodeToggle,
                                "explode", _qzwMsg(5, 190, "Explode"), &executeToggle, "execute",
                                _qzwMsg(5, 191, "Execute"));
    // One callback is enough for the pair: in a radio box, setting Execute turns Explode off, so
    // Explode changes its value in either direction.
    XtAddCallback(explodeToggle, XmNvalueChangedCallback, behavior_CB, this);

    pushBelow(radio, 8);
    objwidgets::push(XmNrightAttachment, XmATTACH_FORM);
    // Shares its place below the radio box with explodeForm; the two are swapped by managing one
    // and unmanaging the other. It is left unmanaged here, as explodeForm is shown first.
    actionForm = CreateForm(behavior, "actionInfo");
    objwidgets::push(XmNtopAttachment, XmATTACH_FORM);
    objwidgets::push(XmNleftAttachment, XmATTACH_FORM);
    objwidgets::push(XmNrightAttachment, XmATTACH_FORM);
    objwidgets::push(XmNbottomAttachment, XmATTACH_FORM);
    Widget execute = CreateForm(actionForm, "execute");
    pushBelow(nullptr, 0);
    actionListLabel = CreateLabel(execute, "appListLabel", _qzwMsg(5, 192, "Application Action:"), 0);
    XtManageChild(actionListLabel);
    objwidgets::push(XmNvisibleItemCount, 5);
    objwidgets::push(XmNselectionPolicy, XmBROWSE_SELECT);
    objwidgets::push(XmNlistSizePolicy, XmCONSTANT);
    actionList = CreateScrolledList(execute, "appActionList", 0, nullptr);
    // The list is made twice as wide as its heading in the list's own font, so a heading of 120
    // pixels gives 240. The constant size policy keeps long entries from widening it.
    Dimension labelWidth = objwidgets::textWidth(actionList, _qzwMsg(5, 192, "Application Action:"));
    XtVaSetValues(actionList, XmNwidth, static_cast<Dimension>(2 * labelWidth), nullptr);
    // The list's parent is its scrolled window, and that is the form's child, so the attachments
    // belong there and not on the list.
    XtVaSetValues(XtParent(actionList), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, actionListLabel,
                  XmNleftAttachment, XmATTACH_FORM, nullptr);
    XtAddCallback(actionList, XmNbrowseSelectionCallback, actionChosen_CB, this);
    XtManageChild(actionList);
    XtManageChild(XtParent(actionList));
    pushBelow(XtParent(actionList), 8);
    Widget selectionLabel = CreateLabel(execute, "selection", _qzwMsg(5, 193, "Selection:"), 0);
    XtManageChild(selectionLabel);
    objwidgets::push(XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET);
    objwidgets::pushWidget(XmNtopWidget, selectionLabel);
    objwidgets::push(XmNleftAttachment, XmATTACH_WIDGET);
    objwidgets::pushWidget(XmNleftWidget, selectionLabel);
    selectionText = CreateText(execute, "selectionT");
    SetTextReadOnly(selectionText);
    XtManageChild(selectionText);
    pushBelow(selectionText, 8);
    targetButton =
        CreatePushButton(execute, _qzwMsg(5, 328, "Target Objects ..."), "objects", targetObjects_CB, this, 0);
    XtManageChild(targetButton);
    XtManageChild(execute);

    pushBelow(radio, 8);
    objwidgets::push(XmNrightAttachment, XmATTACH_FORM);
    explodeForm = CreateForm(behavior, "explode");
    pushBelow(nullptr, 0);
    childSubmapButton = CreatePushButton(explodeForm, _qzwMsg(5, 329, "Description of Child Submap ..."),
                                         "submap_desc", childSubmap_CB, this, 0);
    XtManageChild(childSubmapButton);
    XtManageChild(explodeForm);
    // Must agree with which of the two forms is managed; fillFromSymbol updates it with each swap.
    explodeShown = true;
    XtManageChild(behavior);

    createOkCancelHelpButtons(nullptr, nullptr);
}

// Copies the symbol's present state into the widgets. If the symbol is gone or the form was not
// built, nothing is touched.
void SymbolDescribe::fillFromSymbol() {
    MapSymbol* s = symbol();
    if (s == nullptr || typeText == nullptr) return;
    objwidgets::setText(typeText, s->symbolType());
    objwidgets::setText(labelText, s->label());
    const char* status = QZwFormatStatusType(static_cast<int>(s->status()));
    objwidgets::setText(statusText, status);
    setToggle(showLabelYes, s->isLabelDisplayed());
    setToggle(showLabelNo, !s->isLabelDisplayed());
    setStatusSource(s->statusSource());
    // Bit 4 of the plane decides between the two toggles: 5 & 4 is 4 and sets User Plane, 3 & 4 is
    // 0 and sets Application Plane.
    bool userPlane = (s->plane() & 4) != 0;
    setToggle(userPlaneToggle, userPlane);
    setToggle(appPlaneToggle, !userPlane);
    MapObject* object = s->mapObject();
    // The button is usable only when the symbol's object has a child submap to describe.
    XtSetSensitive(childSubmapButton, object != nullptr && object->childSubmap() != nullptr ? True : False);

    if (s->hasExecuteBehavior()) {
        // The other form is taken away first, since both are attached to the same place.
        XtUnmanageChild(explodeForm);
        fillActionList();
        XtManageChild(actionForm);
        explodeShown = false;
        setToggle(executeToggle, true);
        setToggle(explodeToggle, false);
        // Hands over a fresh copy, so changes to the dialog's list do not reach the symbol's own
        // list.
        replaceTargets(symbolTargets());
    } else {
        XtUnmanageChild(actionForm);
        XtManageChild(explodeForm);
        explodeShown = true;
        setToggle(explodeToggle, true);
        setToggle(executeToggle, false);
    }

    // Comes last because it depends on explodeShown, set just above. It only locks the controls
    // and does not unlock them again.
    if (isReadOnly()) {
        SetTextReadOnly(labelText);
        // Locks the option menu's button and leaves its label at normal strength.
        insensitive(XmOptionButtonGadget(statusSourceMenu));
        for (Widget w : {showLabelYes, showLabelNo, userPlaneToggle, appPlaneToggle, explodeToggle, executeToggle})
            insensitive(w);
        if (!explodeShown) insensitive(actionList);
    }
}

// Without a map the answer is true. Otherwise a read-only map or a read-only submap holding the
// symbol is enough; a symbol that is not found adds no restriction.
bool SymbolDescribe::isReadOnly() {
    if (map == nullptr || map->isReadOnly()) return true;
    MapSymbol* s = symbol();
    return s != nullptr && s->submap() != nullptr && s->submap()->isReadOnly();
}

// Selects the menu entry for a source value and remembers the value. Source 2 finds the third
// button, source 3 the first; an unlisted value leaves the menu alone but is still stored. Filling
// the form passes through here, so it also calls writeIfModified.
void SymbolDescribe::setStatusSource(int source) {
    Widget entry = nullptr;
    for (int i = 0; i < 3; ++i)
        if (kSources[i].value == source && statusSourceButtons != nullptr) entry = statusSourceButtons[i];
    if (entry != nullptr && statusSourceMenu != nullptr) XtVaSetValues(statusSourceMenu, XmNmenuHistory, entry, nullptr);
    statusSource = source;
    if (map != nullptr) map->writeIfModified();
}

// Builds a separate list of the symbol's execution targets, or null when there are none. The
// caller owns the result; fillFromSymbol passes it straight to replaceTargets.
QZwObjectIdList* SymbolDescribe::symbolTargets() {
    MapSymbol* s = symbol();
    if (s == nullptr) return nullptr;
    ExecInfo* exec = s->executable();
    int count = static_cast<int>(exec->numTargets);
    if (count <= 0 || exec->targets == nullptr) return nullptr;
    QZwObjectIdList* copy = allocObjectIdList(count);
    for (int i = 0; i < count; ++i) copy->object_ids[i] = exec->targets[i];
    copy->count = count;
    return copy;
}

// Takes ownership of the list and frees the previous one; null just clears it, as the destructor
// does. The test for the same pointer matters, because the list would otherwise be freed and then
// kept.
void SymbolDescribe::replaceTargets(QZwObjectIdList* list) {
    if (targetObjects == list) return;
    if (targetObjects != nullptr) QZwDbFreeObjectIdList(targetObjects);
    targetObjects = list;
}
