// The object requests (info, listing, statuses, acknowledgement) and the
// applications' name and per-map configuration values.
#include <stdio.h>
#include <stdlib.h>

#include <new>

#include "RequestSupport.h"
#include "appmgr/AppManager.h"
#include "appmgr/Events.h"
#include "appmgr/Requests.h"
#include "layout/MapDbBatch.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/ModelTypes.h"
#include "qzwapi.h"
#include "qzwmapinfo.h"
#include "qztext.h"
#include "registration/App.h"

using apireq::traceFailure;
using apireq::traceNote;
using apireq::requestMap;
using apireq::requester;

// Only an object already on the map is answered for: a miss in findMapObject ends in
// mapErrObjectNotOnMap and does not go on to the object database, as the parent lookup of a submap
// creation does. That refusal writes no trace line, while a closed map and a failed record each
// write one.
QZwObjectInfo* qzwGetObjectInfo(AppInfo*, QZwMapInfo* mapInfo, QZwObjectId objectId) {
    _QZwError = 0;
    Map* map = requestMap(mapInfo);
    if (map == nullptr) {
        apireq::trace(traceFailure, 192, "qzwGetObjectInfo: Map not open.");
        _QZwError = mapErrMapNotOpen;
        return nullptr;
    }
    MapObject* object = map->findMapObject(objectId);
    if (object == nullptr) {
        _QZwError = mapErrObjectNotOnMap;
        return nullptr;
    }
    QZwObjectInfo* result = object->createObjectInfo();
    if (result == nullptr) {
        apireq::trace(traceFailure, 194, "qzwGetObjectInfo: Out of memory.");
        _QZwError = mapErrNoMemory;
    }
    return result;
}

// Works in two stages: the map collects its matching objects, then createObjectInfoList turns that
// list into the records of the answer. A null result goes with a nonzero _QZwError, so a caller
// can tell it from a list.
QZwObjectList* qzwListObjectsOnMap(AppInfo*, QZwMapInfo* mapInfo, QZwFieldBindList* filter) {
    _QZwError = 0;
    Map* map = requestMap(mapInfo);
    if (map == nullptr) {
        apireq::trace(traceFailure, 196, "qzwListObjectsOnMap: Map not open.");
        _QZwError = mapErrMapNotOpen;
        return nullptr;
    }
    MapObjectList* objects = map->listMapObjects(filter);
    if (objects == nullptr) {
        // _QZwError was cleared on entry, so a nonzero value here is a more exact reason and is
        // kept; out of memory is only the fallback. The code has to be settled before the trace
        // line, whose text is made from _QZwError.
        if (_QZwError == 0) _QZwError = mapErrNoMemory;
        APIREQ_TRACE_ERROR(197, "qzwListObjectsOnMap");
        return nullptr;
    }
    QZwObjectList* result = createObjectInfoList(objects, 0, 0, 0);
    // Deleted before the result is tested, so the intermediate list goes on the failure path as
    // well.
    delete objects;
    if (result == nullptr) {
        apireq::trace(traceFailure, 198, "qzwListObjectsOnMap: Out of memory.");
        _QZwError = mapErrNoMemory;
        return nullptr;
    }
    _QZwError = 0;
    return result;
}

// Entry i of the answer belongs to item i of the request, and a refused item does not stop those
// after it. A map that is not open refuses the request as a whole.
QZwErrorList* qzwSetStatusOnObjects(AppInfo*, QZwMapInfo* mapInfo, QZwObjectStatusList* statuses) {
    _QZwError = 0;
    // A null record or null array counts as no items, which keeps the loop from reading through
    // null. newErrorList then makes a list without entries, and the caller still gets an answer.
    int count = statuses != nullptr && statuses->objects != nullptr ? statuses->count : 0;
    bool entriesFailed = false;
    QZwErrorList* list = apireq::newErrorList(count, &entriesFailed);
    if (list == nullptr || entriesFailed) {
        apireq::trace(traceFailure, 200, "qzwSetStatusOnObjects: Out of memory.");
        _QZwError = mapErrNoMemory;
        return list;
    }
    Map* map = requestMap(mapInfo);
    if (map == nullptr) {
        apireq::trace(traceFailure, 201, "qzwSetStatusOnObjects: Map not open.");
        return apireq::refuseAll(list, mapErrMapNotOpen);
    }
    int firstError = 0;
    // Acknowledgements and other statuses go in batches of their own; a
    // change of kind between items closes one batch and opens the other.
    int batch = 0;
    // Made only once the map is known to be open, and in scope until the return, so the closing
    // endBatchMode runs before its destructor.
    MapDbBatch writes(map->record());
    for (int i = 0; i < count; ++i) {
        const QZwObjectStatus& item = statuses->objects[i];
        MapObject* object = map->findMapObject(item.object_id);
        // An item not on the map is answered before the batch is chosen, so it neither opens nor
        // closes one.
        if (object == nullptr) {
            apireq::failEntry(list, i, mapErrObjectNotOnMap, &firstError);
            continue;
        }
        // For the statuses acknowledged, other, other, acknowledged the calls are begin
        // batchAcknowledge, end it, begin batchOther, end it, begin batchAcknowledge; the call
        // after the loop ends that last one. Since 0 stands for no batch yet, neither constant may
        // be 0.
        int wanted = item.status == statusAcknowledged ? batchAcknowledge : batchOther;
        if (batch != wanted) {
            if (batch != 0) map->endBatchMode(batch);
            map->beginBatchMode(wanted);
            batch = wanted;
        }
        if (object->setStatus(item.status) < 0) {
            int error = _QZwError != 0 ? _QZwError : mapErrBadStatus;
            APIREQ_TRACE_ERROR(203, "qzwSetStatusOnObjects");
            apireq::failEntry(list, i, error, &firstError);
            continue;
        }
        list->errors[i] = QZwErrorInfo{0, 0};
    }
    map->endBatchMode(batch == batchAcknowledge ? batchAcknowledge : batchOther);
    // Written last, because the calls for the single items may have changed _QZwError; it is 0
    // when no item was refused.
    _QZwError = firstError;
    return list;
}

// Collects the known objects first and changes them in one map call. Unknown ids do not fail the
// request: for ids 5 and 9 with only 5 on the map, 5 is changed, the result is 0 and _QZwError is
// mapErrObjectNotOnMap. A caller that needs every id done must look at both. A null mapInfo means
// the current map here.
int qzwSetObjectAckState(AppInfo*, QZwMapInfo* mapInfo, QZwObjectIdList* objects, int acknowledge) {
    _QZwError = 0;
    Map* map = requestMap(mapInfo, true);
    if (map == nullptr) {
        apireq::trace(traceFailure, 208, "qzwSetObjectAckState: Map not open.");
        _QZwError = mapErrMapNotOpen;
        return -1;
    }
    if (objects == nullptr) return 0;
    MapObjectList found;
    int unknown = 0;
    for (int i = 0; objects->object_ids != nullptr && i < objects->count; ++i) {
        MapObject* object = map->findMapObject(objects->object_ids[i]);
        if (object == nullptr)
            unknown = mapErrObjectNotOnMap;
        else
            found.insert(object);
    }
    // With no known object the map is not called, and the request still ends with 0.
    if (found.size() > 0) {
        int rc = acknowledge != 0 ? map->acknowledgeMapObjects(&found) : map->unacknowledgeMapObjects(&found);
        if (rc < 0) {
            apireq::trace(traceFailure, 0, "qzwSetObjectAckState: Cannot change the acknowledgement.");
            _QZwError = mapErrBadStatus;
            return -1;
        }
    }
    _QZwError = unknown;
    return 0;
}

int qzwSetSymbolAckState(AppInfo*, QZwMapInfo* mapInfo, unsigned long symbolId, int acknowledge) {
    _QZwError = 0;
    Map* map = requestMap(mapInfo, true);
    if (map == nullptr) {
        apireq::trace(traceFailure, 210, "qzwSetSymbolAckState: Map not open.");
        _QZwError = mapErrMapNotOpen;
        return -1;
    }
    // The range is tested before the cast, since narrowing would drop the upper bits: where
    // unsigned long has 64 bits, 0x100000005 would otherwise find symbol 5.
    MapSymbol* symbol = symbolId <= 0xffffffffUL ? map->findMapSymbol(static_cast<unsigned int>(symbolId)) : nullptr;
    if (symbol == nullptr) {
        _QZwError = mapErrNoUserSubmapQuery;
        return -1;
    }
    if (acknowledge != 0)
        symbol->acknowledge();
    else
        symbol->unacknowledge();
    return 0;
}

// Null has two meanings, told apart by _QZwError: nonzero is a refusal, 0 means that the
// application has no configuration values for this map.
QZwFieldBindList* qzwGetAppConfigValues(AppInfo* info, QZwMapInfo* mapInfo, const char* appName) {
    _QZwError = 0;
    Map* map = requestMap(mapInfo);
    if (map == nullptr) {
        apireq::trace(traceFailure, 182, "qzwGetAppConfigValues: Map not open.");
        _QZwError = mapErrMapNotOpen;
        return nullptr;
    }
    App* app = nullptr;
    if (appName != nullptr)
        app = appmgr != nullptr ? appmgr->findApp(appName) : nullptr;
    else
        app = requester(info);
    // An unknown name, a missing application manager and a connection without an application all
    // end here with the same code.
    if (app == nullptr) {
        apireq::trace(traceFailure, 183, "qzwGetAppConfigValues: Application unknown.");
        _QZwError = mapErrNoApplication;
        return nullptr;
    }
    QZwFieldBindList* values = app->configValues(map);
    if (values == nullptr) {
        apireq::trace(traceNote, 184, "qzwGetAppConfigValues: Application has no config that are registered.");
        // Cleared again in case configValues left a code, as the caller would take that for a
        // refusal.
        _QZwError = 0;
        return nullptr;
    }
    // The application keeps its list; the reply carries a copy of its own.
    QZwFieldBindList* copy = _QZwCopyFieldBindList(values);
    if (copy == nullptr) {
        apireq::trace(traceFailure, 0, "qzwGetAppConfigValues: QZw ran out of memory in _QZWCopyFieldBindList, count=%i",
                     values->count);
        _QZwError = mapErrNoMemory;
        return nullptr;
    }
    return copy;
}

// Takes no application name: an application can set only its own values, though
// qzwGetAppConfigValues reads those of others by name.
int qzwSetAppConfigValues(AppInfo* info, QZwMapInfo* mapInfo, QZwFieldBindList* values) {
    _QZwError = 0;
    Map* map = requestMap(mapInfo);
    if (map == nullptr) {
        apireq::trace(traceFailure, 188, "qzwSetAppConfigValues: Map not open.");
        _QZwError = mapErrMapNotOpen;
        return -1;
    }
    if (map->isReadOnly()) {
        apireq::trace(traceFailure, 189, "qzwSetAppConfigValues: Map read-only.");
        _QZwError = mapErrMapReadOnly;
        return -1;
    }
    App* app = requester(info);
    if (app == nullptr) {
        apireq::trace(traceFailure, 190, "qzwSetAppConfigValues: Application unknown.");
        _QZwError = mapErrNoApplication;
        return -1;
    }
    // Every result that is not negative becomes 0; _QZwError stays as setConfigValues left it.
    return app->setConfigValues(map, values) < 0 ? -1 : 0;
}

char* qzwGetAppName(AppInfo* info) {
    _QZwError = 0;
    App* app = requester(info);
    if (app == nullptr || app->name() == nullptr) {
        _QZwError = mapErrNoApplication;
        return nullptr;
    }
    // The caller gets a string of its own, separate from the one the application holds.
    char* name = _QZstrdup(app->name());
    if (name == nullptr) _QZwError = mapErrNoMemory;
    return name;
}
