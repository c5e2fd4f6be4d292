// Requests on the operator's view of objects: the selection, highlights,
// management, and the alert messages applications pass to each other.
#include <time.h>

#include "BringIntoView.h"
#include "MapRequestSupport.h"
#include "RequestSupport.h"
#include "MessageFrame.h"
#include "MessageFunctions.h"
#include "appmgr/AppManager.h"
#include "appmgr/Requests.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Selection.h"
#include "model/Submap.h"
#include "qzwcat.h"
#include "qzwdb.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/AppInfo.h"

using apireq::trace;
using apireq::traceFailure;

// Answers application requests about the operator's selection, highlights, managed state and alert
// messages. The selection, highlight and management functions work on the map that openMap()
// returns and report through _QZwError together with a null or -1 result. For alerts, registering
// adds broadcast interest to the requesting App, and an alert goes to the Apps whose
// broadcastInterest() is positive. The apiMsg functions are the message side: they unpack a
// request with readRequest, call the matching request function and send its result back with
// reply.
QZwObjectIdList* qzwGetSelections(AppInfo* info, QZwMapInfo*, const char* actionName) {
    _QZwError = 0;
    Map* map = apireq::openMap();
    if (map == nullptr) {
        trace(traceFailure, 3, "qzwGetSelections: Map not open.");
        _QZwError = 91;
        return nullptr;
    }
    SelectionList* selection = map->selectionList();
    // Without an action name the selection is returned unfiltered. No selection list gives null
    // without an error being set here, so callers must look at _QZwError to tell an empty answer
    // from a failure.
    if (actionName == nullptr) return selection != nullptr ? selection->objectList() : nullptr;
    App* app = apireq::requester(info);
    // The action is looked up under the requesting application, so a name registered only by
    // another one does not count. No requester, no manager and no such action all end as error 30.
    Action* action = app != nullptr && appmgr != nullptr ? appmgr->findAction(app, actionName) : nullptr;
    if (action == nullptr) {
        _QZwError = 30;
        return nullptr;
    }
    if (selection == nullptr) return nullptr;
    QZwObjectIdList* ids = selection->objectList();
    unsigned int token = selection->changeCount();
    // The action judges the whole list, together with the selection's change count. If it does not
    // apply, the list goes to nobody and has to be freed here; the null answer then carries error
    // 0, because a selection that does not fit is no failure.
    if (!action->isApplicable(map, ids, token)) {
        QZwDbFreeObjectIdList(ids);
        _QZwError = 0;
        return nullptr;
    }
    _QZwError = 0;
    // The caller now owns the list; apiMsg300 passes it on with QZwDbFreeObjectIdList as its
    // release function.
    return ids;
}

int qzwHighlightObjects(AppInfo*, QZwMapInfo*, QZwObjectIdList* objects, int clearFirst) {
    _QZwError = 0;
    Map* map = apireq::openMap();
    if (map == nullptr) {
        trace(traceFailure, 0, "qzwHighlightObjects: Map not open.");
        _QZwError = 91;
        return -1;
    }
    HighlightList* highlights = map->highlightList();
    if (highlights == nullptr) return 0;
    // Clearing comes before the list is examined, so clearFirst with a null or empty list simply
    // removes the present highlights and returns 0.
    if (clearFirst != 0) highlights->clear();
    if (objects == nullptr || objects->count <= 0 || objects->object_ids == nullptr) return 0;
    // Kept in a local so that one unknown id does not stop the rest. With three ids of which the
    // second is unknown, the first and third are highlighted and the result is -1 with error 82.
    int error = 0;
    for (int i = 0; i < objects->count; ++i) {
        MapObject* object = mapreq::findObject(map, objects->object_ids[i]);
        if (object == nullptr) {
            error = 82;
            continue;
        }
        object->highlight();
    }
    // The test is on the number of ids asked for, not the number found: two ids of which one is
    // unknown do not move the view. The object also needs a symbol, as there is otherwise nothing
    // to show.
    if (objects->count == 1) {
        MapObject* object = mapreq::findObject(map, objects->object_ids[0]);
        if (object != nullptr && object->numSymbols() > 0) mapreq::bringIntoView(object);
    }
    _QZwError = error;
    return error != 0 ? -1 : 0;
}

namespace {

// An object marked as an interface may not become managed while one of its
// symbols lies inside a node that is unmanaged.
bool interfaceInUnmanagedNode(MapObject* object, QZwFieldId interfaceField) {
    // A field id of 0 switches the check off, and the object is then accepted.
    if (interfaceField == 0) return false;
    // The field lookup can change _QZwError, which may already hold the error of an earlier list
    // entry, such as 82. Saving and restoring it keeps that error for the final result.
    int saved = _QZwError;
    bool isInterface = object->fieldValue(interfaceField, true) != nullptr;
    _QZwError = saved;
    if (!isInterface) return false;
    bool refused = false;
    MapSymbolListIter it(object->symbols());
    for (MapSymbol* s = it++; s != nullptr; s = it++) {
        Submap* submap = s->submap();
        MapObject* node = submap != nullptr ? submap->parentObject() : nullptr;
        // A symbol without a submap, or in a submap without a parent object, lies in no node and
        // cannot cause a refusal.
        if (node == nullptr || !node->isUnmanaged()) continue;
        _QZwError = 32;
        const char* name = object->selectionName(true);
        trace(traceFailure, 0, "qzwManageObjects: Cannot manage an interface (%s) in an unmanaged node.", name ? name : "");
        // The loop goes on after a refusal, so each symbol in an unmanaged node gets its own trace
        // line.
        refused = true;
    }
    return refused;
}

// Shared by manage and unmanage. Acceptable objects are gathered first and passed to the map in
// one call, so a bad id does not hold back the others: of three ids with one unknown, two are
// changed and the result is still -1 with error 82. When several entries fail, the last one's
// error is reported.
int changeManagement(QZwMapInfo*, QZwObjectIdList* objects, bool manage) {
    _QZwError = 0;
    Map* map = apireq::openMap();
    if (map == nullptr) {
        trace(traceFailure, 0, manage ? "qzwManageObjects: Map not open." : "qzwUnmanageObjects: Map not open.");
        _QZwError = 91;
        return -1;
    }
    if (map->isReadOnly()) {
        _QZwError = 92;
        return -1;
    }
    if (objects == nullptr || objects->count <= 0 || objects->object_ids == nullptr) return 0;
    QZwFieldId interfaceField = 0;
    if (manage) {
        // Looked up once for the whole request. The error is cleared afterwards, so a lookup that
        // fails does not make the request fail; it only leaves the interface check without a
        // field.
        interfaceField = QZwDbFieldNameToFieldId(_qzwstringMsg(1, 133, "isInterface"));
        _QZwError = 0;
    }
    MapObjectList accepted;
    for (int i = 0; i < objects->count; ++i) {
        MapObject* object = mapreq::findObject(map, objects->object_ids[i]);
        if (object == nullptr) {
            _QZwError = 82;
            continue;
        }
        if (manage && interfaceInUnmanagedNode(object, interfaceField)) continue;
        // An id listed twice reaches the map once.
        if (!accepted.isIn(object)) accepted.insert(object);
    }
    if (accepted.size() > 0) {
        // The map call may overwrite _QZwError, so the error of the refused entries is put aside
        // and restored on success. If the map call fails, 83 replaces it.
        int error = _QZwError;
        int rc = manage ? map->manageMapObjects(&accepted) : map->unmanageMapObjects(&accepted);
        if (rc < 0) {
            // The unmanage text names the manage call; it is the one the
            // operators' trace filters know.
            trace(traceFailure, 0, manage ? "qzwManageObjects: map->manageMapObjects unsuccessful."
                            : "qzwUnmanageObjects: map->manageMapObjects unsuccessful.");
            _QZwError = 83;
            return -1;
        }
        _QZwError = error;
    }
    return _QZwError != 0 ? -1 : 0;
}

}  // namespace

int qzwManageObjects(AppInfo*, QZwMapInfo* map, QZwObjectIdList* objects) {
    return changeManagement(map, objects, true);
}

// Unmanaging skips the interface check, which applies only on the way to managed.
int qzwUnmanageObjects(AppInfo*, QZwMapInfo* map, QZwObjectIdList* objects) {
    return changeManagement(map, objects, false);
}

// Delivers the alert to the interested applications, the sender included if it has registered.
// Reaching nobody counts as failure: -1 with error 1.
int qzwAlertMsg(AppInfo* info, unsigned long alertNumber, const char* text) {
    _QZwError = 0;
    // Taken once, so all receivers of this alert get the same time.
    long now = static_cast<long>(time(nullptr));
    const char* sender = mapreq::requesterName(info);
    int addressed = 0;
    AppList* apps = appmgr != nullptr ? appmgr->appList() : nullptr;
    if (apps != nullptr) {
        AppListIter it(apps);
        for (App* app = it++; app != nullptr; app = it++) {
            if (app->broadcastInterest() <= 0) continue;
            app->sendAlertMessage(alertNumber, now, sender, text);
            ++addressed;
        }
    }
    if (addressed == 0) {
        _QZwError = 1;
        return -1;
    }
    return 0;
}

int qzwRegisterAlertHandler(AppInfo* info) {
    _QZwError = 0;
    App* app = apireq::requester(info);
    if (app == nullptr) {
        _QZwError = 1;
        return -1;
    }
    app->addBroadcastInterest();
    return 0;
}

int qzwUnregisterAlertHandler(AppInfo* info) {
    _QZwError = 0;
    App* app = apireq::requester(info);
    if (app == nullptr) {
        _QZwError = 1;
        return -1;
    }
    // Stops at zero, so unregistering without an earlier registration changes nothing and still
    // returns 0.
    if (app->alertInterest > 0) --app->alertInterest;
    return 0;
}

// ---- message functions ---------------------------------------------------------------

void apiMsg300(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo> map;
    const char* action = nullptr;
    // The variables are filled in the order given here. If reading fails, neither the handler nor
    // the reply below is run.
    if (!apiframe::readRequest(channel, msg, 300, false, map.p, action)) return;
    // The action name is the message's own text: the handler reads it
    // before the parameters go.
    QZwObjectIdList* ids = qzwGetSelections(info, map.p, action);
    apiframe::reply(channel, msg, apiframe::owned(ids, QZwDbFreeObjectIdList));
}

void apiMsg320(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo> map;
    apireq::HeldRecord<QZwObjectIdList, QZwDbFreeObjectIdList> objects;
    int clearFirst = 0;
    if (!apiframe::readRequest(channel, msg, 320, false, map.p, objects.p, clearFirst)) return;
    int rc = qzwHighlightObjects(info, map.p, objects.p, clearFirst);
    apiframe::reply(channel, msg, apiframe::value(rc));
}

namespace {

// The type does two jobs: it is the message number to read, and it chooses the direction. Anything
// other than 630 unmanages, so a further message type needs its own case here.
void management(_MsgChannel* channel, _APiMsg* msg, AppInfo* info, int type) {
    apireq::HeldRecord<QZwMapInfo, QZwFreeMapInfo> map;
    apireq::HeldRecord<QZwObjectIdList, QZwDbFreeObjectIdList> objects;
    if (!apiframe::readRequest(channel, msg, type, false, map.p, objects.p)) return;
    int rc = type == 630 ? qzwManageObjects(info, map.p, objects.p)
                         : qzwUnmanageObjects(info, map.p, objects.p);
    apiframe::reply(channel, msg, apiframe::value(rc));
}

}  // namespace

void apiMsg630(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) { management(channel, msg, info, 630); }
void apiMsg631(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) { management(channel, msg, info, 631); }

void apiMsg15(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    unsigned long alert = 0;
    const char* text = nullptr;
    if (!apiframe::readRequest(channel, msg, 15, false, alert, text)) return;
    int rc = qzwAlertMsg(info, alert, text);
    apiframe::reply(channel, msg, apiframe::value(rc));
}

void apiMsg595(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    // The request has no parameters; the application to register comes from info alone.
    if (!apiframe::readRequest(channel, msg, 595, false)) return;
    apiframe::reply(channel, msg, apiframe::value(qzwRegisterAlertHandler(info)));
}

void apiMsg600(_MsgChannel* channel, _APiMsg* msg, AppInfo* info) {
    if (!apiframe::readRequest(channel, msg, 600, false)) return;
    apiframe::reply(channel, msg, apiframe::value(qzwUnregisterAlertHandler(info)));
}
