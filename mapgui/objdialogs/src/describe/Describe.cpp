// The ways into an object's description: every selected object, one object
// from its symbol's menu or the menu bar, and the attribute box of "RE Rar",
// which only an application that can answer (or that is not running yet and
// will be started) may get.
#include "objdialogs/Describe.h"

#include <Xm/Xm.h>

#include <cstdio>
#include <vector>

#include "../common/AppReadiness.h"
#include "../common/DialogWidgets.h"
#include "appmgr/AppManager.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Command.h"
#include "dialogs/MessageBoxes.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/Selection.h"
#include "model/Submap.h"
#include "objdialogs/AddDescribe.h"
#include "qzcat.h"
#include "registration/App.h"
#include "registration/AppInfo.h"
#include "widgets/MainWin.h"

namespace {

const char kAttributesApp[] = "RE Rar";

bool submapIsReadOnly(Main_win* window) {
    Submap* submap = window != nullptr ? window->submap() : nullptr;
    return submap != nullptr && submap->isReadOnly() != 0;
}

// Tells whether a window's map widget still exists across calls that run
// the event loop (a modal box).
class WindowWatch {
public:
    explicit WindowWatch(Main_win* window) {
        widget_ = window != nullptr ? window->mapWidget() : nullptr;
        if (widget_ != nullptr) XtAddCallback(widget_, XmNdestroyCallback, destroyedCB, this);
    }
    ~WindowWatch() {
        if (widget_ != nullptr) XtRemoveCallback(widget_, XmNdestroyCallback, destroyedCB, this);
    }
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;
    bool gone() const { return gone_; }

private:
    static void destroyedCB(Widget, XtPointer watch, XtPointer) {
        auto* self = static_cast<WindowWatch*>(watch);
        self->gone_ = true;
        self->widget_ = nullptr;
    }
    Widget widget_ = nullptr;
    bool gone_ = false;
};

void showFormatted(Main_win* window, int number, const char* text) {
    char message[512];
    snprintf(message, sizeof message, _qzwMsg(5, number, text), kAttributesApp);
    if (window != nullptr) window->showError(message);
}

}  // namespace

void Describe::request(Main_win* window, MapObject* object, bool attributesOnly) {
    if (object == nullptr) return;
    // Looked up before constructing: a second request only brings the open
    // box forward.
    Describe* open = findOpen(object);
    if (open != nullptr)
        showOpen(open, attributesOnly);
    else
        new Describe(window, object, submapIsReadOnly(window), attributesOnly);
}

void Describe::showOpen(Describe* open, bool attributesOnly) {
    AddDescribe* box = open->dialog;
    if (box == nullptr) return;
    if (box->isAttributesOnly()) {
        box->showAttributes();
        if (!attributesOnly)
            showErrorDialog(_qzwMsg(5, 295, "Attribute box open.  Cancel attribute box first."), dialogShell);
    } else {
        box->show();
        if (attributesOnly)
            showErrorDialog(_qzwMsg(5, 294, "Object Description box open. Cancel Object Description box first."),
                            dialogShell);
    }
}

void Describe::describeSelected(Main_win* window, Map* map) {
    if (objwidgets::unattended() || map == nullptr || map->selectionList() == nullptr) return;
    // Ids first: a box raised on the way runs the event loop, in which the
    // selection and the objects may change.
    std::vector<QZwObjectId> ids;
    SelectionListIter it(map->selectionList());
    for (MapObject* o = it++; o != nullptr; o = it++) ids.push_back(o->objectId());
    WindowWatch watch(window);
    for (QZwObjectId id : ids) {
        MapObject* object = map->findMapObject(id);
        if (object != nullptr) request(watch.gone() ? nullptr : window, object, false);
    }
}

void Describe::describeObject(Main_win* window, MapObject* object) {
    if (objwidgets::unattended()) return;
    if (object == nullptr) {
        // From the menu bar: the first selected object.
        Map* map = window != nullptr ? window->map() : nullptr;
        SelectionList* selection = map != nullptr ? map->selectionList() : nullptr;
        if (selection == nullptr) return;
        SelectionListIter it(selection);
        object = it++;
    }
    request(window, object, false);
}

void Describe::objectAttributes(Main_win* window, MapObject* object) {
    if (objwidgets::unattended() || object == nullptr) return;
    AppList* apps = appmgr != nullptr ? appmgr->appList() : nullptr;
    App* app = apps != nullptr ? apps->find(kAttributesApp) : nullptr;
    if (app == nullptr) {
        showFormatted(window, 290, "Application %s Not Found.");
        return;
    }
    const objapps::Readiness state = objapps::readinessOf(app);
    if (!objapps::available(app, state)) {
        showFormatted(window, 292, "Application %s is not running or is no longer interested in this event.");
        return;
    }
    if (state.synchronizing) {
        showFormatted(window, 293, "Application %s is synchronizing. Try again later.");
        return;
    }
    request(window, object, true);
}
