// The target objects dialog: the owner's starting targets, adding by
// selection name or from the map's selection, removing selected lines, and
// the one result call to the owner.
#include "objdialogs/TargetObjects.h"

#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/PanedW.h>
#include <Xm/Text.h>

#include <algorithm>
#include <string>

#include "SymdescUi.h"
#include "model/Containers.h"
#include "model/Helpers.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/Selection.h"
#include "qzcat.h"
#include "widgets/Create.h"
#include "widgets/Menus.h"

// Links the form's destroy callback to the dialog, since either can go first. A null dialog means
// the dialog has let go; formDestroyed_CB frees the record.
struct TargetObjects::Watch {
    TargetObjects* dialog = nullptr;
};

namespace {

// The list is as wide as this text in its own font.
const char kListWidthText[] = "MWMWMWMWMWMWMWMW";

std::string titleFor(const char* name) {
    std::string title = _qzwMsg(5, 342, "Target Objects for ");
    if (name != nullptr) title += name;
    return title;
}

}  // namespace

// The object list and the form must exist before the starting targets are added, because addObject
// fills both. Ids the map no longer finds are skipped.
TargetObjects::TargetObjects(Widget parent, int kind, Map* m, const char* name, const QZwObjectIdList* targets,
                             TargetObjectsDoneProc done, void* owner, bool ownerReadOnly)
    : Dialog(parent, kind, titleFor(name).c_str(), "targetObj", false) {
    titleText_ = title(name);
    readOnly = ownerReadOnly;
    map = m;
    client = owner;
    doneCallback = done;
    objects_ = new MapObjectList;
    buildForm();
    bool added = false;
    if (targets != nullptr && map != nullptr) {
        for (int i = 0; i < targets->count; ++i) {
            MapObject* object = map->findMapObject(targets->object_ids[i]);
            if (object == nullptr) continue;
            addObject(object);
            added = true;
        }
    }
    // The name is offered in the text field only when no starting target could be listed.
    setInitialText(added ? nullptr : name);
    show();
}

// Watching stops first, so a form destroyed later does not reach a deleted dialog.
TargetObjects::~TargetObjects() {
    stopWatching();
    // An owner still waiting hears of the end as a cancel: it must not keep
    // a dialog that is gone.
    if (!finished_) {
        finished_ = true;
        if (doneCallback != nullptr) doneCallback(client, false);
    }
    deleteString(titleText_);
    titleText_ = nullptr;
    delete objects_;
    objects_ = nullptr;
}

// The caller owns the copy and releases it with deleteString, as the destructor does.
char* TargetObjects::title(const char* name) { return copyString(titleFor(name).c_str()); }

void TargetObjects::buildForm() {
    // Without a pane no widget is made and the members stay unset, which is why later methods test
    // them for null.
    if (pane() == nullptr) return;
    XtVaSetValues(pane(), XmNmarginHeight, 0, nullptr);
    Widget info = createWorkForm("info");

    objwidgets::push(XmNtopAttachment, XmATTACH_FORM);
    objwidgets::push(XmNleftAttachment, XmATTACH_FORM);
    Widget listLabel = CreateLabel(info, "listLabel", _qzwMsg(5, 194, "Target Objects:"), 0);
    XtManageChild(listLabel);

    objwidgets::push(XmNvisibleItemCount, 5);
    objwidgets::push(XmNselectionPolicy, XmMULTIPLE_SELECT);
    // A constant size keeps the width set below; a longer name scrolls instead of widening the
    // list.
    objwidgets::push(XmNlistSizePolicy, XmCONSTANT);
    nameList = CreateScrolledList(info, "nameSList", 0, nullptr);
    XtVaSetValues(nameList, XmNwidth, objwidgets::textWidth(nameList, kListWidthText), nullptr);
    // The list's parent is the scrolled window, and that is the form's child, so the attachments
    // belong there.
    XtVaSetValues(XtParent(nameList), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, listLabel,
                  XmNleftAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(nameList);
    XtManageChild(XtParent(nameList));

    ButtonItem items[2];
    items[0] = ButtonItem{_qzwMsg(5, 340, "Get Selections"), "select", getSelections_CB, this, 0};
    items[1] = ButtonItem{_qzwMsg(5, 341, "Remove"), "remove", remove_CB, this, 0};
    Widget* buttons = nullptr;
    objwidgets::beside(XtParent(nameList), 10);
    objwidgets::push(XmNrightAttachment, XmATTACH_FORM);
    CreateVerticalButtonPanel(info, "b_panel", items, 2, 0, &buttons);
    if (buttons != nullptr) {
        getSelectionsButton_ = buttons[0];
        removeButton_ = buttons[1];
        // Only the array is freed; the buttons belong to the panel.
        XtFree(reinterpret_cast<char*>(buttons));
    }

    objwidgets::push(XmNtopAttachment, XmATTACH_WIDGET);
    objwidgets::pushWidget(XmNtopWidget, XtParent(nameList));
    objwidgets::push(XmNtopOffset, 10);
    objwidgets::push(XmNleftAttachment, XmATTACH_FORM);
    Widget addLabel = CreateLabel(info, "addLabel", _qzwMsg(5, 343, "Additional Objects:"), 0);
    XtManageChild(addLabel);

    objwidgets::push(XmNcolumns, 25);
    objwidgets::push(XmNmaxLength, 255);
    objwidgets::below(addLabel);
    objwidgets::push(XmNbottomAttachment, XmATTACH_FORM);
    addText = CreateText(info, "addText");
    XtAddCallback(addText, XmNactivateCallback, add_CB, this);
    XtManageChild(addText);

    objwidgets::beside(addText, 10);
    addButton = CreatePushButton(info, _qzwMsg(5, 420, " Add  "), "addButton", add_CB, this, 0);
    XtManageChild(addButton);
    XtManageChild(info);

    createOkCancelHelpButtons(nullptr, nullptr);

    // The callback gets the record and not the dialog, which may be deleted before the form.
    watch_ = new Watch{this};
    XtAddCallback(formDialog, XmNdestroyCallback, formDestroyed_CB, watch_);
}

// Either the owner's flag or the map's own state forbids editing. It is asked anew each time, so
// okAction sees a map that became read-only meanwhile.
bool TargetObjects::canEdit() const { return !readOnly && !(map != nullptr && map->isReadOnly()); }

void TargetObjects::setInitialText(const char* name) {
    if (addText == nullptr) return;
    if (name != nullptr && *name != '\0') objwidgets::setText(addText, name);
    if (canEdit()) return;
    objwidgets::setText(addText, "");
    SetTextReadOnly(addText);
    for (Widget w : {nameList, addButton, getSelectionsButton_, removeButton_})
        if (w != nullptr) XtSetSensitive(w, False);
}

// ids_ is the true record of the targets, and line n of the list shows ids_[n - 1]. An id already
// present is ignored, so adding the same object twice leaves one line.
void TargetObjects::addObject(MapObject* object) {
    if (object == nullptr) return;
    QZwObjectId id = object->objectId();
    if (std::find(ids_.begin(), ids_.end(), id) != ids_.end()) return;
    ids_.push_back(id);
    objects_->insert(object);
    if (nameList != nullptr) {
        const char* name = object->selectionName(true);
        XmString line = MakeXmString(name != nullptr ? name : "");
        // Position 0 appends, in step with ids_. Unselected keeps a new line from being
        // highlighted when its text equals that of a selected one.
        XmListAddItemUnselected(nameList, line, 0);
        XmStringFree(line);
    }
    // The cache is flushed only after the name has been turned into a list line.
    object->flushFieldCache();
}

void TargetObjects::addByName() {
    std::string text = objwidgets::textOf(addText);
    if (text.empty() || map == nullptr) return;
    MapObject* object = map->findMapObjectBySelectionName(text.c_str());
    if (object == nullptr) {
        showError(symdesc::withText(_qzwMsg(5, 344, "No object with selection name %s was found."), text.c_str())
                      .c_str());
        return;
    }
    addObject(object);
}

void TargetObjects::addSelections() {
    if (map == nullptr || map->selectionList() == nullptr) return;
    // The map's list as it is now: adding flushes object caches only.
    SelectionListIter it(map->selectionList());
    for (MapObject* object = it++; object != nullptr; object = it++) addObject(object);
}

void TargetObjects::removeSelected() {
    if (nameList == nullptr) return;
    int* positions = nullptr;
    int count = 0;
    if (!XmListGetSelectedPos(nameList, &positions, &count) || count <= 0) return;
    // Lines go by position, so an object removed from the map meanwhile
    // (whose name no longer finds it) leaves the targets all the same.
    std::vector<int> chosen(positions, positions + count);
    XtFree(reinterpret_cast<char*>(positions));
    // Highest position first, so a deletion does not shift the ones still to come: with 2 and 4
    // chosen, 4 goes first and 2 still means the same line.
    std::sort(chosen.rbegin(), chosen.rend());
    for (int position : chosen) {
        if (position < 1 || position > static_cast<int>(ids_.size())) continue;
        ids_.erase(ids_.begin() + (position - 1));
        XmListDeletePos(nameList, position);
    }
    refreshObjects();
}

// Looks each id up again, so objects deleted from the map drop out of the result while their ids
// and lines stay.
void TargetObjects::refreshObjects() {
    // The lines keep their ids, so positions still match after a removal.
    objects_->clear();
    if (map == nullptr) return;
    for (QZwObjectId id : ids_)
        if (MapObject* object = map->findMapObject(id)) objects_->insert(object);
}

// Reports to the owner once, whichever of OK, Cancel or a destroyed form comes first. The flag is
// set before the call so that a nested call returns at once, and the objects are refreshed before
// it because the owner reads them inside the callback.
void TargetObjects::finish(bool ok) {
    if (finished_) return;
    finished_ = true;
    refreshObjects();
    if (doneCallback != nullptr) doneCallback(client, ok);
}

void TargetObjects::stopWatching() {
    if (watch_ == nullptr) return;
    // The widget frees the record when it goes; until then it names nobody.
    watch_->dialog = nullptr;
    watch_ = nullptr;
}

// When editing is not allowed, OK reports false and the owner keeps its targets. Watching ends
// before the window closes, so the form's destruction does not come back here.
void TargetObjects::okAction() {
    stopWatching();
    finish(canEdit());
    closeWindow();
}

void TargetObjects::cancelAction() {
    stopWatching();
    finish(false);
    closeWindow();
}

// Runs whenever the form is destroyed. The record is freed in either case; a dialog still named in
// it has not been closed by OK or Cancel, so it ends here as a cancel.
void TargetObjects::formDestroyed_CB(Widget, XtPointer data, XtPointer) {
    auto* watch = static_cast<Watch*>(data);
    TargetObjects* d = watch->dialog;
    delete watch;
    if (d == nullptr) return;
    d->watch_ = nullptr;
    // The widgets are gone with the owner's window: nothing of them is
    // touched again.
    d->formDialog = nullptr;
    d->paneWidget = nullptr;
    d->okButtonWidget = d->verifyButtonWidget = nullptr;
    d->nameList = d->addText = d->addButton = d->getSelectionsButton_ = d->removeButton_ = nullptr;
    // Works without widgets, since finish needs only the ids, the map and the callback.
    d->finish(false);
    d->dismiss();
}

void TargetObjects::add_CB(Widget, XtPointer dialog, XtPointer) { static_cast<TargetObjects*>(dialog)->addByName(); }

void TargetObjects::getSelections_CB(Widget, XtPointer dialog, XtPointer) {
    static_cast<TargetObjects*>(dialog)->addSelections();
}

void TargetObjects::remove_CB(Widget, XtPointer dialog, XtPointer) {
    static_cast<TargetObjects*>(dialog)->removeSelected();
}
