// The selected-objects box: its opener and construction, the list that
// follows the map's selection, deselecting from it, selecting more by
// selection name, and what closing the map or the snapshot does to it. The
// box never changes its list on its own: it asks the selection list, and the
// list widget changes when the map model reports the committed change.
#include "objdialogs/SelectedObjectsBox.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>

#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/Text.h>

#include <new>
#include <string>
#include <vector>

#include "ListArgs.h"
#include "dialogs/MessageBoxes.h"
#include "model/Containers.h"
#include "model/Exit.h"
#include "model/Helpers.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/Selection.h"
#include "qzcat.h"
#include "widgets/Create.h"
#include "widgets/MainWin.h"
#include "widgets/Menus.h"
#include "../common/SnapshotTitle.h"

// Mirrors a map's selection in a list widget, with a parallel list of object ids beside it: the
// entry at index n - 1 belongs to list position n, and deselecting relies on that. Ordinary maps
// and snapshots each have one slot, so open() refreshes and shows the box found there before it
// builds another. The constructor claims the slot, builds the contents and only then registers
// with the map. From there selectionChanged() edits both lists together, while the buttons and the
// name field act on the map's SelectionList. The destructor and the two closing methods undo the
// slot and the registration.
SelectedObjectsBox* SelectedObjectsBox::mapSelObj = nullptr;
SelectedObjectsBox* SelectedObjectsBox::snapshotSelObj = nullptr;

namespace {

const char* text(int number, const char* fallback) { return _qzwMsg(5, number, fallback); }

// Returns the slot itself, not a copy, so that the constructor can claim it by assignment. The map
// is dereferenced unchecked, so callers rule out null first.
SelectedObjectsBox*& slotFor(Map* map) {
    return map->isSnapshot() ? SelectedObjectsBox::snapshotSelObj : SelectedObjectsBox::mapSelObj;
}

std::string titleFor(Map* map) { return objwidgets::snapshotTitle(text(131, "Selected Objects"), map); }

// The object's selection name as the list shows it; the object's cache is
// not kept for a list that may hold every object of the map.
std::string listedName(MapObject* object) {
    // The name is copied into a string before the cache is flushed, so nothing reads the pointer
    // afterwards.
    const char* name = object->selectionName(false);
    std::string out = name != nullptr ? name : "";
    object->flushFieldCache();
    return out;
}

// Frees the entries as well as the list that holds them; null is accepted. The pointers are
// gathered first so that no entry is deleted while the iterator still walks the list.
void deleteEntries(SelObjInfoList* list) {
    if (list == nullptr) return;
    std::vector<SelObjInfo*> entries;
    SelObjInfoListIter it(list);
    for (SelObjInfo* e = it++; e != nullptr; e = it++) entries.push_back(e);
    for (SelObjInfo* e : entries) delete e;
    delete list;
}

}  // namespace

void SelectedObjectsBox::open(Widget parent, Map* map, Main_win* window) {
    // The error for a missing map comes before the unattended test, so it is raised in either
    // mode. It goes to the window if there is one and otherwise to a dialog of its own.
    if (map == nullptr) {
        const char* message = text(138, "There is no map open.");
        if (window != nullptr)
            window->showError(message);
        else
            showErrorDialog(message, parent);
        return;
    }
    if (objwidgets::unattended()) return;
    if (SelectedObjectsBox* open = slotFor(map)) {
        open->buildListEntries();
        open->show();
        return;
    }
    // The pointer is not kept here: the new box either stores itself in its slot or dismisses
    // itself.
    new SelectedObjectsBox(parent, map);
}

SelectedObjectsBox::SelectedObjectsBox(Widget parent, Map* m)
    : Dialog(parent, 28, titleFor(m).c_str(), "selObjList", true) {
    if (objwidgets::unattended() || m == nullptr || parent == nullptr) {
        // Nothing to show: nobody would close the box.
        dismiss();
        return;
    }
    // A reference to the static slot, so the assignment below claims it for later calls of open().
    SelectedObjectsBox*& slot = slotFor(m);
    if (slot != nullptr) {
        // A second box of the kind would follow nothing: the map reports to
        // one box.
        slot->buildListEntries();
        slot->show();
        dismiss();
        return;
    }
    slot = this;
    if (m->isSnapshot()) registerSnapshotDialog();
    build(parent);
    map = m;
    // An empty list exists from here on, so addList() has one to work with even when
    // createContents() returns early for want of a pane. buildListEntries() replaces it.
    selObjInfoList = new SelObjInfoList;
    createContents();
    show();
    // Registration comes last: a selection change reported earlier would find the list widget and
    // its entries half made.
    map->setSelectedObjectsBox(this);
}

SelectedObjectsBox::~SelectedObjectsBox() {
    // However the box went, its map reports to it no more.
    forgetMap();
    // A refused second box is destroyed through here too. Comparing with this keeps it from
    // emptying the slot of the box that is really open.
    if (mapSelObj == this) mapSelObj = nullptr;
    if (snapshotSelObj == this) snapshotSelObj = nullptr;
    deleteEntries(selObjInfoList);
    selObjInfoList = nullptr;
    // The button panel's creation handed over this array, which the box frees itself. XtFree
    // accepts null, so a panel never made needs no test.
    XtFree(reinterpret_cast<char*>(buttons));
    buttons = nullptr;
}

void SelectedObjectsBox::createContents() {
    if (pane() == nullptr) return;
    XtVaSetValues(pane(), XmNmarginHeight, 0, nullptr);
    Widget info = createWorkForm("info");
    workForms[0] = info;
    createOkHelpButtons(nullptr);

    objlists::TitledList titled = objlists::createTitledList(info, "selectlistLabel", text(132, "Selected Objects: "),
                                                             "nameSList", 10, "WMWMWMWMWMWMWMWMWMWM",
                                                             listSelection_CB, this);
    listLabel = titled.label;
    nameList = titled.list;

    ButtonItem items[2];
    items[0] = ButtonItem{text(129, "Deselect"), "deselect", deselect_CB, this, 0};
    items[1] = ButtonItem{text(130, "Deselect All"), "deselect_all", deselectAll_CB, this, 0};
    // The list sits inside a scrolled window, and that parent is the form's child. Attachments
    // must therefore name XtParent(nameList), not the list.
    objwidgets::beside(XtParent(nameList), 10);
    objwidgets::push(XmNrightAttachment, XmATTACH_FORM);
    // The order of the items fixes the indexes used elsewhere: button(0) is Deselect and button(1)
    // is Deselect All.
    buttonPanel = CreateVerticalButtonPanel(info, "b_panel", items, 2, 0, &buttons);
    if (buttonPanel != nullptr) XtManageChild(buttonPanel);

    // Needs the map, the list widget and the button array, since it fills the list and sets both
    // buttons' sensitivity.
    buildListEntries();

    objwidgets::push(XmNtopAttachment, XmATTACH_WIDGET);
    objwidgets::pushWidget(XmNtopWidget, XtParent(nameList));
    objwidgets::push(XmNtopOffset, 10);
    objwidgets::push(XmNleftAttachment, XmATTACH_FORM);
    addLabel = CreateLabel(info, "addselectionLabel", text(133, "Additional Selections:"), 0);
    XtManageChild(addLabel);

    objwidgets::below(addLabel);
    objwidgets::push(XmNbottomAttachment, XmATTACH_FORM);
    objwidgets::push(XmNcolumns, 25);
    objwidgets::push(XmNmaxLength, 255);
    addText = CreateText(info, "addselectionTEdit");
    // The verify callback runs before an edit and can refuse it; the value-changed callback runs
    // after one and sets the Add button. Return in the field does the same as pressing Add.
    XtAddCallback(addText, XmNmodifyVerifyCallback, addTextVerify_CB, this);
    XtAddCallback(addText, XmNvalueChangedCallback, addTextChanged_CB, this);
    XtAddCallback(addText, XmNactivateCallback, addButton_CB, this);
    XtManageChild(addText);

    objwidgets::beside(addText, 10);
    addButton = CreatePushButton(info, text(420, " Add  "), "addselectionPB", addButton_CB, this, 0);
    // The field starts empty, so there is nothing to add until addTextChanged_CB sees a character.
    XtSetSensitive(addButton, False);
    XtManageChild(addButton);

    // The order of these calls is the order in which Tab moves through the box.
    for (Widget w : {nameList, buttonPanel, addText, addButton})
        if (w != nullptr) XmAddTabGroup(w);
    XtManageChild(info);
}

// ---- the list --------------------------------------------------------------------

Widget SelectedObjectsBox::button(int index) const {
    // Null when the panel gave no buttons. The index is not checked and must be 0 or 1.
    return buttons != nullptr ? buttons[index] : nullptr;
}

void SelectedObjectsBox::buildListEntries() {
    if (map == nullptr) {
        debugMessage("map is null in buildListEntries\n");
        return;
    }
    // Entries and item texts are both rebuilt from the map's selection, so any drift between them
    // ends here.
    deleteEntries(selObjInfoList);
    selObjInfoList = new SelObjInfoList;
    std::vector<std::string> texts;
    if (SelectionList* selection = map->selectionList()) {
        SelectionListIter it(selection);
        for (MapObject* o = it++; o != nullptr; o = it++) {
            // One entry and one text are added per object, in the same order. The third object
            // gets entry index 2 and list position 3.
            selObjInfoList->insert(new SelObjInfo(o->objectId()));
            texts.push_back(listedName(o));
        }
    }
    objlists::replaceItems(nameList, texts);
    objlists::setSensitive(button(0), false);
    objlists::setSensitive(button(1), !texts.empty());
}

void SelectedObjectsBox::selectionChanged(MapObjectList* added, MapObjectList* removed) {
    // Additions go first, so an object reported in both lists ends up unlisted: it is appended and
    // then found and removed.
    if (added != nullptr) addList(added, 0);
    if (removed != nullptr) addList(removed, 1);
}

void SelectedObjectsBox::addList(MapObjectList* objects, int mode) {
    // Mode 0 appends the objects; any other mode removes them. Each object changes the entries and
    // the widget in the same pass, which keeps positions and indexes matched.
    if (objects == nullptr || selObjInfoList == nullptr) return;
    try {
        MapObjectListIter it(objects);
        for (MapObject* o = it++; o != nullptr; o = it++) {
            if (mode == 0) {
                selObjInfoList->insert(new SelObjInfo(o->objectId()));
                if (nameList != nullptr) {
                    XmString s = MakeXmString(listedName(o).c_str());
                    // Position 0 means the end of the list, where the matching entry went. The
                    // list keeps its own copy of the string, so it is freed at once.
                    XmListAddItemUnselected(nameList, s, 0);
                    XmStringFree(s);
                }
                continue;
            }
            // Counts from 1 as XmListDeletePos does. The break skips the increment, so a match on
            // the third entry leaves position at 3.
            int position = 1;
            SelObjInfo* found = nullptr;
            SelObjInfoListIter entries(selObjInfoList);
            for (SelObjInfo* e = entries++; e != nullptr; e = entries++, ++position)
                if (e->objectId == o->objectId()) {
                    found = e;
                    break;
                }
            // An object that is not listed has nothing to remove, so reporting it twice does no
            // harm.
            if (found == nullptr) continue;
            selObjInfoList->remove(found);
            delete found;
            if (nameList != nullptr) XmListDeletePos(nameList, position);
        }
    } catch (const std::bad_alloc&) {
        outOfMemory("SelectedObjectsBox: addList.");
    }
    // Runs after the catch as well, so the buttons match whatever part of the change was made.
    objlists::setSensitive(button(1), selObjInfoList->size() > 0);
    // Deleting a selected item calls no selection callback, so the Deselect button has to be
    // worked out again here.
    objlists::setSensitive(button(0), !objlists::selectedPositions(nameList).empty());
}

// ---- actions ------------------------------------------------------------------------

void SelectedObjectsBox::okAction() {
    // The box is only hidden and keeps following the map; open() shows it again. The highlighting
    // is dropped, but the map's selection stays as it is.
    hide();
    if (nameList != nullptr) XmListDeselectAllItems(nameList);
    objlists::setSensitive(button(0), false);
}

// Nothing in the box waits for OK, so Cancel has nothing to take back.
void SelectedObjectsBox::cancelAction() { okAction(); }

void SelectedObjectsBox::forgetMap() {
    // Clears the map's pointer only while it still names this box, so a box that never registered
    // cannot cut off another one.
    if (map != nullptr && map->selectedObjectsBox() == this) map->setSelectedObjectsBox(nullptr);
}

void SelectedObjectsBox::mapClosing() {
    hide();
    // The slot is emptied before the window closes, so an open() from now on builds a new box
    // instead of showing this one.
    if (mapSelObj == this) mapSelObj = nullptr;
    if (snapshotSelObj == this) snapshotSelObj = nullptr;
    forgetMap();
    closeWindow();
}

void SelectedObjectsBox::snapshotClosing() {
    hide();
    if (snapshotSelObj == this) {
        snapshotSelObj = nullptr;
        forgetMap();
    }
    closeWindow();
}

void SelectedObjectsBox::listSelection_CB(Widget, XtPointer box, XtPointer) {
    auto* self = static_cast<SelectedObjectsBox*>(box);
    objlists::setSensitive(self->button(0), !objlists::selectedPositions(self->nameList).empty());
}

void SelectedObjectsBox::deselect_CB(Widget, XtPointer box, XtPointer) {
    auto* self = static_cast<SelectedObjectsBox*>(box);
    if (self->map == nullptr || self->selObjInfoList == nullptr) return;
    SelectionList* selection = self->map->selectionList();
    if (selection == nullptr) return;
    // The objects are collected first and deselected in one call. The change that follows edits
    // selObjInfoList through addList(), which must not happen while this loop walks it.
    MapObjectList chosen;
    SelObjInfoListIter entries(self->selObjInfoList);
    for (int position : objlists::selectedPositions(self->nameList)) {
        // List positions count from 1 and entries from 0, so position 3 reads entries[2].
        SelObjInfo* e = entries[position - 1];
        if (e == nullptr) continue;
        // Objects deleted from the map since they were listed are passed over.
        if (MapObject* o = self->map->findMapObject(e->objectId)) chosen.insert(o);
    }
    if (chosen.size() > 0) selection->deselectList(&chosen, true);
}

void SelectedObjectsBox::deselectAll_CB(Widget, XtPointer box, XtPointer) {
    auto* self = static_cast<SelectedObjectsBox*>(box);
    if (self->map == nullptr) return;
    // Clears the map's whole selection, whatever is highlighted in the list.
    if (SelectionList* selection = self->map->selectionList()) selection->clear(true);
}

// ---- selecting by name ------------------------------------------------------------

char* SelectedObjectsBox::invalidNameText(const char* name) {
    const char* format = text(137, "%s is not a valid selection name for any object on this map.");
    const char* shown = name != nullptr ? name : "";
    // The first call only measures. With the fallback text and the name "abc" it gives 61, so the
    // buffer holds 62 characters with the terminator. A negative result returns the format
    // unfilled. The caller frees the copy with deleteString().
    int length = snprintf(nullptr, 0, format, shown);
    if (length < 0) return copyString(format);
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    snprintf(buffer.data(), buffer.size(), format, shown);
    return copyString(buffer.data());
}

void SelectedObjectsBox::clearAddField() {
    // Without the flag, addTextVerify_CB would refuse the empty text when the insertion point is
    // at 0, and the field would keep its old name.
    clearing_ = true;
    objwidgets::setText(addText, "");
    clearing_ = false;
    objlists::setSensitive(addButton, false);
}

void SelectedObjectsBox::addSelection() {
    if (addText == nullptr || map == nullptr) return;
    std::string name = objwidgets::textOf(addText);
    if (name.empty()) return;
    XmString item = MakeXmString(name.c_str());
    // A name already in the list is already selected, so the lookup is skipped and the field just
    // cleared.
    bool listed = nameList != nullptr && XmListItemExists(nameList, item);
    XmStringFree(item);
    if (!listed) {
        MapObject* object = map->findMapObjectBySelectionName(name.c_str());
        SelectionList* selection = map->selectionList();
        if (object != nullptr && selection != nullptr) {
            selection->select(object);
        } else {
            char* message = invalidNameText(name.c_str());
            int answer = showError(message);
            // Freed before the answer is tested, so the early return does not leak it.
            deleteString(message);
            // The box went with its map while the error waited.
            if (answer == 0) return;
        }
    }
    // Reached after a selection, for a name already listed and after a refused name whose error
    // was answered.
    clearAddField();
}

void SelectedObjectsBox::addButton_CB(Widget, XtPointer box, XtPointer) {
    static_cast<SelectedObjectsBox*>(box)->addSelection();
}

void SelectedObjectsBox::addTextVerify_CB(Widget, XtPointer box, XtPointer call) {
    auto* self = static_cast<SelectedObjectsBox*>(box);
    auto* change = static_cast<XmTextVerifyCallbackStruct*>(call);
    // Only edits at the very start are checked; text typed further on may contain spaces. The
    // box's own clearing passes.
    if (self->clearing_ || change == nullptr || change->currInsert != 0) return;
    // Names never start with white space, so nothing may put it first.
    XmTextBlock inserted = change->text;
    // At position 0 " Node" is refused and "Node A" accepted; an empty block is refused too. The
    // cast matters because isspace is undefined for negative char values.
    if (inserted == nullptr || inserted->length <= 0 || inserted->ptr == nullptr ||
        isspace(static_cast<unsigned char>(inserted->ptr[0])))
        change->doit = False;
}

void SelectedObjectsBox::addTextChanged_CB(Widget, XtPointer box, XtPointer) {
    auto* self = static_cast<SelectedObjectsBox*>(box);
    // The last position equals the number of characters, so a single one is enough to enable Add.
    objlists::setSensitive(self->addButton, XmTextGetLastPosition(self->addText) > 0);
}
