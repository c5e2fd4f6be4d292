// A description from its construction to its close: the tables that keep one
// box per object, writing back what the box accepted, and the watch on the
// window the request came from.
#include "objdialogs/Describe.h"

#include <Xm/Xm.h>

#include "model/Containers.h"
#include "appmgr/AppManager.h"
#include "dialogs/MessageBoxes.h"
#include "model/Globals.h"
#include "model/Helpers.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "objdialogs/AddDescribe.h"
#include "qzcat.h"
#include "qzwmaprecords.h"
#include "registration/App.h"
#include "registration/XTimer.h"
#include "widgets/MainWin.h"

DescribeTable* Describe::map_table = nullptr;
DescribeTable* Describe::snap_table = nullptr;

namespace {

// The object's help topic: the built-in function "obj_desc".
constexpr int kDescribeHelp = 22;

}  // namespace

Describe::Describe(Main_win* window, MapObject* object, bool readOnly, bool attributesOnly) {
    closeRequested = false;
    readOnlySubmap = readOnly;
    building_ = true;
    window_ = window;
    // Watched from the start: the boxes below run the event loop.
    watchWindow();
    if (window_ != nullptr) window_->setBusy(True, nullptr);
    if (object != nullptr) object->loadAllFields();
    Describe* open = object != nullptr ? findOpen(object) : nullptr;
    if (object == nullptr || open != nullptr) {
        if (open != nullptr) showOpen(open, attributesOnly);
        duplicate = true;
        if (window_ != nullptr) window_->setBusy(False, nullptr);
        delete this;
        return;
    }
    char* name = copyString(object->selectionName(true));
    char* comments = copyString(object->comments());
    verifyApp = nullptr;
    objectId = object->objectId();
    map = object->map();
    // Entered before the box is built, so that a request made while the box
    // is being built finds this description rather than opening a second.
    registerOpen();
    QZwFieldBindList* values = object->fieldValues(true);
    AddDescribe* box = attributesOnly
                           ? new AddDescribe(values, name, comments, kDescribeHelp, this, ownerKindDescribe)
                           : new AddDescribe(dialogShell, values, name, comments, kDescribeHelp, this,
                                             ownerKindDescribe);
    // A box that asked to close while it was built never came up, so it
    // never takes its own way out: this description frees it, and only
    // here (the box does not free itself on that path).
    AddDescribe* stillborn = !boxClosed_ && closeRequested ? box : nullptr;
    dialog = boxClosed_ || stillborn != nullptr ? nullptr : box;
    if (dialog != nullptr && map != nullptr && map->isSnapshot()) dialog->registerSnapshotDialog();
    verifyPending = false;
    duplicate = false;
    deleteString(name);
    deleteString(comments);
    // The object may have gone while the box was built.
    MapObject* still = map != nullptr ? map->findMapObject(objectId) : nullptr;
    if (still != nullptr) still->flushFieldCache();
    if (window_ != nullptr) window_->setBusy(False, nullptr);
    building_ = false;
    if (stillborn != nullptr) stillborn->dismiss();  // it has no widgets to destroy
    if (boxClosed_ || dialog == nullptr)
        close();
    else if (windowLost_)
        dialog->cancelAction();  // ends the description on the box's way out
}

Describe::~Describe() {
    if (verifyTimer != nullptr && XTimer::xtimer != nullptr) XTimer::xtimer->remove(verifyTimer);
    verifyTimer = nullptr;
    unwatchWindow();
    if (!duplicate) unregisterOpen();
}

void Describe::close() {
    if (building_) {
        // The box is leaving while it is being built: the constructor ends
        // the description when it is done.
        boxClosed_ = true;
        return;
    }
    if (verifyTimer != nullptr && XTimer::xtimer != nullptr) XTimer::xtimer->remove(verifyTimer);
    verifyTimer = nullptr;
    verifyDone(false);
    delete this;
}

int Describe::apply(QZwFieldBindList* values, const char* comments, const char* selectionName) {
    MapObject* object = map != nullptr ? map->findMapObject(objectId) : nullptr;
    if (object == nullptr) {
        if (dialog != nullptr) dialog->showError(_qzwMsg(5, 296, "Map Object no longer exists."));
        return 1;
    }
    Main_win* window = window_;
    if (window != nullptr) window->setBusy(True, nullptr);
    int result = object->setFieldValues(values);
    // Nothing more is written, and no application is told of a change, when
    // the values were refused.
    if (result == 0) {
        object->comments(comments, true);
        if (selectionName != nullptr) object->setSelectionName(selectionName);
        AppList* apps = appmgr != nullptr ? appmgr->appList() : nullptr;
        if (apps != nullptr) {
            AppListIter it(apps);
            for (App* app = it++; app != nullptr; app = it++) {
                if (app->eventInterest(8) == 0) continue;
                QZwObjectInfo* info = object->createObjectInfo();
                app->sendConfirmDescribe(info, values);
                if (info != nullptr) QZwFreeObjectInfo(info);
            }
        }
    }
    object->flushFieldCache();
    if (window_ != nullptr) window_->setBusy(False, nullptr);
    return result;
}

Describe* Describe::findOpen(MapObject* object) {
    if (object == nullptr || object->map() == nullptr) return nullptr;
    DescribeTable* table = object->map()->isSnapshot() ? snap_table : map_table;
    return table != nullptr ? table->find(object->objectId()) : nullptr;
}

void Describe::registerOpen() {
    if (map == nullptr) return;
    DescribeTable*& table = map->isSnapshot() ? snap_table : map_table;
    if (table == nullptr) table = new DescribeTable;
    table->insert(objectId, this);
}

void Describe::unregisterOpen() {
    if (map == nullptr) return;
    DescribeTable* table = map->isSnapshot() ? snap_table : map_table;
    if (table != nullptr && table->find(objectId) == this) table->remove(objectId);
}

void Describe::watchWindow() {
    Widget w = window_ != nullptr ? window_->mapWidget() : nullptr;
    if (w == nullptr) return;
    XtAddCallback(w, XmNdestroyCallback, windowDestroyedCB, this);
    watchedWidget_ = w;
}

void Describe::unwatchWindow() {
    if (watchedWidget_ != nullptr) XtRemoveCallback(watchedWidget_, XmNdestroyCallback, windowDestroyedCB, this);
    watchedWidget_ = nullptr;
}

void Describe::windowDestroyedCB(Widget, XtPointer description, XtPointer) {
    auto* self = static_cast<Describe*>(description);
    self->watchedWidget_ = nullptr;
    self->window_ = nullptr;
    // The box belongs to the window it was asked from: it goes with it,
    // ending the description on its way out.
    if (self->building_)
        self->windowLost_ = true;
    else if (self->dialog != nullptr)
        self->dialog->cancelAction();
}
