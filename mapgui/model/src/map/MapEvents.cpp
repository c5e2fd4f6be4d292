// The map's events to applications, built from the change lists of a batch,
// and the two per-object counters of the object database ("on how many maps"
// and "managed on how many") that tell whether a change reaches all maps.
// Deleted elements are destroyed here, once their deletion has gone out.
#include <stdio.h>

#include <vector>

#include "appmgr/AppManager.h"
#include "classes/DisplayShell.h"
#include "model/Atlas.h"
#include "model/Exit.h"
#include "model/Globals.h"
#include "model/Helpers.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"
#include "registration/App.h"
#include "MapInternal.h"

using namespace mapmodel;

namespace mapmodel {

// False without an application manager, so the senders can skip building a list that nobody would
// receive.
bool interested(int kind) { return appmgr != nullptr && appmgr->countInterestedApps(kind) > 0; }

// Calls send for one application after another in list order. The callers pass the same list to
// each of them and free it after the walk.
void forEachInterestedApp(int kind, const std::function<void(App*)>& send) {
    if (appmgr == nullptr) return;
    AppList* apps = appmgr->appList();
    if (apps == nullptr) return;
    AppListIter it(apps);
    for (App* app = it++; app != nullptr; app = it++) {
        if (app->eventInterest(kind) != 0) send(app);
    }
}

}  // namespace mapmodel

namespace {

// The ids of the list's objects, in list order; those of Unmanaged objects
// only when asked. Null when memory runs out.
QZwObjectIdList* idsOf(MapObjectList* objects, bool withUnmanaged) {
    // Room is made for the whole list, but count grows only for ids actually taken. With three
    // objects, the second of them Unmanaged and not asked for, there is room for three and count
    // ends at 2.
    QZwObjectIdList* ids = allocObjectIdList(objects->size());
    if (ids == nullptr) return nullptr;
    MapObjectListIter it(objects);
    for (MapObject* o = it++; o != nullptr; o = it++) {
        if (!withUnmanaged && objectStatusOf(o) == statusUnmanaged) continue;
        ids->object_ids[ids->count++] = objectIdOf(o);
    }
    return ids;
}

// The field values of an object list's entries are the objects' caches:
// they leave the list before it is freed.
void dropFieldValues(QZwObjectList* list) {
    // Only the pointers in the list are reset. The caches stay with their objects, and freeing the
    // list cannot release them a second time.
    for (int i = 0; i < list->count; ++i) list->objects[i].field_values = nullptr;
}

template <class Elem, class List, class Iter>
std::vector<Elem*> itemsOf(List* list) {
    // Copied out so that the caller can clear the list before deleting the elements.
    std::vector<Elem*> out;
    Iter it(list);
    for (Elem* e = it++; e != nullptr; e = it++) out.push_back(e);
    return out;
}

void setScopeMark(MapObject* o, bool on) {
    // Null is accepted because callers pass the result of findMapObject() straight in, and an id
    // may have no object on this map.
    if (o == nullptr || o->record_ == nullptr) return;
    if (on)
        o->record_->state |= objectScopeMark;
    else
        o->record_->state &= ~static_cast<unsigned>(objectScopeMark);
}

}  // namespace

// ---- objects ----------------------------------------------------------------------

void Map::sendObjectEvent(int kind) {
    // Counts first, then events, then clean-up: the counters decide what the events say, and the
    // events need the objects that the clean-up may delete.
    if (isBatchMode() || eventObjects->isEmpty()) return;
    QZwObjectIdList* goneFromAll = nullptr;
    QZwObjectIdList* unmanagedOnAll = nullptr;
    // The counters change even if no application manager exists, because they describe the
    // database and not the events. Both id lists come back owned by this method, or null.
    updateObjCounts(kind, &goneFromAll, &unmanagedOnAll);
    if (appmgr != nullptr) {
        switch (kind) {
        case 15:
            // Deletion can cause two events. The first covers the objects deleted from this map;
            // the second tells of objects that still exist elsewhere but are now managed on no
            // map.
            _sendObjectEvent(15, goneFromAll);
            sendAllMapsObjEvent(22, unmanagedOnAll);
            break;
        case 18:
        case 21:
        case 33:
        case 34:
            // These kinds carry no all-maps information, so no ids are passed and no object gets a
            // scope mark.
            _sendObjectEvent(kind, nullptr);
            break;
        case 22:
            _sendObjectEvent(22, unmanagedOnAll);
            break;
        default:
            debugMessage("Map::sendObjectEvent: Unknown event [%d].\n", kind);
            break;
        }
    }
    QZwDbFreeObjectIdList(goneFromAll);
    QZwDbFreeObjectIdList(unmanagedOnAll);
    // Must stay last: for kind 15 it deletes the objects that the events were built from.
    clearEventObjects(kind);
}

void Map::_sendObjectEvent(int kind, QZwObjectIdList* ids) {
    if (isBatchMode() || eventObjects->isEmpty()) return;
    // The trace comes before the test for interest, so it appears even when no application
    // receives the event.
    if ((_traceMessages & 1) && (kind == 18 || kind == 15)) {
        fputs(kind == 18 ? ">>> qzwConfirmCreateObjects generated <<<\n" : ">>> qzwConfirmDeleteObjects generated <<<\n",
              stderr);
        fputs("object_ids:", stderr);
        MapObjectListIter it(eventObjects);
        for (MapObject* o = it++; o != nullptr; o = it++) fprintf(stderr, " %d", static_cast<int>(objectIdOf(o)));
        fputs("\n\n", stderr);
    }
    // Returning here, before any mark is set, means no mark is left behind.
    if (!interested(kind)) return;
    int scope = (kind == 15 || kind == 22) ? 1 : 0;
    // The marks have to be on the objects before the list is built, since the list takes its data
    // from them at that point. They single out the objects for which the change holds on all maps.
    if (ids != nullptr)
        for (int i = 0; i < ids->count; ++i) setScopeMark(findMapObject(ids->object_ids[i]), true);
    // For a deletion the last argument asks for the field values too, which updateObjCounts()
    // fetched for objects leaving their last map.
    QZwObjectList* list = createObjectInfoList(eventObjects, scope, 0, kind == 15 ? 1 : 0);
    if (list != nullptr) {
        forEachInterestedApp(kind, [&](App* app) {
            switch (kind) {
            case 15: app->sendConfirmDeleteObjects(list); break;
            case 18: app->sendConfirmCreateObjects(list); break;
            case 21: app->sendConfirmManageObjects(list); break;
            case 22: app->sendConfirmUnmanageObjects(list); break;
            case 33: app->sendConfirmAcknowledgeObjects(list); break;
            case 34: app->sendConfirmUnacknowledgeObjects(list); break;
            default: debugMessage("Map::_sendObjectEvent: invalid event [%d]\n", kind); break;
            }
        });
        // The caches are flushed once the applications have the event. The list still points into
        // them, so those pointers are dropped before the list is freed.
        if (kind == 15) {
            MapObjectListIter it(eventObjects);
            for (MapObject* o = it++; o != nullptr; o = it++) o->flushFieldCache();
            dropFieldValues(list);
        }
        QZwFreeObjectList(list);
    }
    // Unmanaged objects live on, so their marks must go or they would show up in a later event.
    // After a deletion this is not needed, because clearEventObjects() deletes the objects.
    if (kind == 22 && ids != nullptr)
        for (int i = 0; i < ids->count; ++i) setScopeMark(findMapObject(ids->object_ids[i]), false);
}

void Map::sendAllMapsObjEvent(int kind, QZwObjectIdList* ids) {
    // A null list means that the counters gave no result, and an empty one that no object reached
    // that state. Neither sends an event.
    if (isBatchMode() || ids == nullptr || ids->count == 0) return;
    if (!interested(kind)) return;
    // Fills allMapsObjects, which serves as a work list for this one event.
    initAllMapsList(ids);
    if (QZwObjectList* list = createObjectInfoList(allMapsObjects, 2, 0, 0)) {
        if (kind == 22)
            forEachInterestedApp(22, [&](App* app) { app->sendConfirmUnmanageObjects(list); });
        else
            debugMessage("Map::sendAllMapsObjEvent: invalid event [%d]\n", kind);
        QZwFreeObjectList(list);
    }
    // Cleared whether or not the event could be built, because initAllMapsList() only adds and
    // would mix these objects into the next event.
    allMapsObjects->clear();
}

void Map::initAllMapsList(QZwObjectIdList* ids) {
    if (ids == nullptr) return;
    for (int i = 0; i < ids->count; ++i) {
        // An id without an object on this map cannot be described, so it is reported and left out
        // while the others go on.
        MapObject* o = findMapObject(ids->object_ids[i]);
        if (o == nullptr)
            debugMessage("Map::initAllMapsList: Object not found\n");
        else
            allMapsObjects->insert(o);
    }
}

// Both results start as null and belong to the caller. A failed counter call is reported and does
// not stop the event.
void Map::updateObjCounts(int kind, QZwObjectIdList** goneFromAll, QZwObjectIdList** unmanagedOnAll) {
    *goneFromAll = nullptr;
    *unmanagedOnAll = nullptr;
    // Without an atlas the field ids are 0, and the counter calls below are still made with them.
    QZwFieldId exists = atlas_ != nullptr ? atlas_->mapsExistsField() : 0;
    QZwFieldId managed = atlas_ != nullptr ? atlas_->mapsManagedField() : 0;
    // Acknowledging changes neither existence nor management, so there is nothing to count.
    if (kind == 33 || kind == 34) return;
    if (kind != 15 && kind != 18 && kind != 21 && kind != 22) {
        debugMessage("Map::updateObjCounts: Unknown event [%d].\n", kind);
        return;
    }
    QZwObjectIdList* ids = idsOf(eventObjects, true);
    // This return comes before the database batch is begun, so no batch is left open.
    if (ids == nullptr) return;
    // Both counters of the event's objects change in one transaction of the
    // object database: one commit for the request, and no other process
    // sees one counter changed without the other. Without the batch each
    // call commits on its own, as before.
    const bool together = (kind == 18 || kind == 15) && QZwDbBeginBatch() == 0;
    switch (kind) {
    case 18: {
        // Existence is counted for every new object, management only for those not Unmanaged. Of
        // three new objects with one Unmanaged, "exists" rises for three and "managed" for two.
        if (QZwDbIncFieldValue(ids, exists) < 0)
            debugMessage("Map::updateObjCounts: Cannot increment exists count.\n");
        QZwObjectIdList* counted = objectIdList(eventObjects);
        // An empty list is not an error: when all new objects are Unmanaged, the call is skipped
        // without a message.
        if (counted == nullptr || (counted->count > 0 && QZwDbIncFieldValue(counted, managed) < 0))
            debugMessage("Map::updateObjCounts: Cannot increment managed count.\n");
        QZwDbFreeObjectIdList(counted);
        break;
    }
    case 21:
        if (QZwDbIncFieldValue(ids, managed) < 0)
            debugMessage("Map::updateObjCounts: Cannot increment managed count.\n");
        break;
    case 22:
        *unmanagedOnAll = QZwDbDecFieldValue(ids, managed, 1);
        if (*unmanagedOnAll == nullptr) debugMessage("Map::updateObjCounts: Cannot decrement managed count.\n");
        break;
    case 15: {
        // An object leaving its last map takes its capabilities along in the
        // deletion event.
        QZwObjectFieldList* values = QZwDbGetFieldValuesByObjects(ids, exists);
        if (values == nullptr) {
            debugMessage("Map::updateObjCounts:: Cannot get map exists values.\n");
        } else {
            for (int i = 0; i < values->count; ++i) {
                const QZwFieldValue* v = values->objects[i].field_value;
                // A count of 1 drops to 0 with this deletion, so the capabilities are fetched now.
                // A count of 3 drops to 2, the object lives on elsewhere, and it is skipped.
                // Missing and list values are skipped as well.
                if (v == nullptr || v->is_list || v->un.int_val != 1) continue;
                MapObject* o = findMapObject(values->objects[i].object_id);
                if (o == nullptr)
                    debugMessage("Map::updateObjCounts:: Object not found.\n");
                else
                    o->capabilityFieldValues(true);
            }
            QZwDbFreeObjectFieldList(values);
        }
        *goneFromAll = QZwDbDecFieldValue(ids, exists, appmgr != nullptr ? 1 : 0);
        if (*goneFromAll == nullptr) debugMessage("Map::updateObjCounts: Cannot decrement exists count.\n");
        // A copy, because eventObjects is still needed for the events. Objects gone from all maps
        // are taken out of it, as their managed count no longer matters.
        MapObjectList stillElsewhere(*eventObjects);
        if (*goneFromAll != nullptr)
            for (int i = 0; i < (*goneFromAll)->count; ++i)
                stillElsewhere.remove(findMapObject((*goneFromAll)->object_ids[i]));
        // Unmanaged objects are left out because this map was not counted for them. Take A, B and
        // C deleted, A found on no other map and C Unmanaged: "exists" falls for all three,
        // "managed" for B alone.
        QZwObjectIdList* wasManaged = objectIdList(&stillElsewhere);
        if (wasManaged != nullptr) *unmanagedOnAll = QZwDbDecFieldValue(wasManaged, managed, 1);
        if (*unmanagedOnAll == nullptr) debugMessage("Map::updateObjCounts: Cannot decrement managed count.\n");
        QZwDbFreeObjectIdList(wasManaged);
        break;
    }
    default:
        break;
    }
    // Ends the batch only if it was begun here. The single calls have already reported their own
    // failures, and the commit is tried regardless.
    if (together && QZwDbEndBatch(1) != 0) debugMessage("Map::updateObjCounts: Cannot commit the counts.\n");
    QZwDbFreeObjectIdList(ids);
}

QZwObjectIdList* Map::objectIdList(MapObjectList* objects) {
    // Leaves out Unmanaged objects, so the result suits the managed counter. The caller frees it;
    // null means no list or no memory.
    return objects != nullptr ? idsOf(objects, false) : nullptr;
}

void Map::checkUnmanagedCount(MapObject* object) {
    // Applies only during operation 2, creation, and only to objects that were on the map before.
    // A new object is in eventObjects and has not been counted yet: updateObjCounts() will judge
    // it by its status when the batch ends, so lowering the count here would take off one too
    // many.
    if (object == nullptr || batchOperation_ != 2 || eventObjects->isIn(object)) return;
    QZwObjectIdList* one = allocObjectIdList(1);
    if (one == nullptr) return;
    one->object_ids[one->count++] = objectIdOf(object);
    QZwObjectIdList* reached = QZwDbDecFieldValue(one, atlas_ != nullptr ? atlas_->mapsManagedField() : 0, 0);
    if (reached == nullptr) debugMessage("Map::checkUnmanagedCount: Cannot decrement managed count.\n");
    // The result serves only to detect a failure; no event is sent from here.
    QZwDbFreeObjectIdList(reached);
    QZwDbFreeObjectIdList(one);
}

void Map::clearEventObjects(int kind) {
    // The objects are copied out and the list is emptied before any is deleted, so a destructor
    // that takes its object out of the list cannot disturb the walk.
    std::vector<MapObject*> listed = itemsOf<MapObject, MapObjectList, MapObjectListIter>(eventObjects);
    eventObjects->clear();
    // For the other kinds the objects stay on the map and only the list is emptied.
    if (kind != 15) return;
    for (MapObject* o : listed) {
        // sendStatusEvents() runs after the delete events and would otherwise read deleted
        // objects. The set must forget the address too: a later object at the same address would
        // be taken for a duplicate and left out of the list.
        statusObjects->remove(o);
        statusObjectSet_.erase(o);
        compoundStatusObjects->remove(o);
        compoundStatusSet_.erase(o);
        delete o;
    }
}

// ---- submaps and symbols ----------------------------------------------------------

void Map::sendSubmapEvent(int kind) {
    if (isBatchMode() || eventSubmaps->isEmpty()) return;
    // Interest decides only about the event. The clearing below runs in either case, because that
    // is where deleted submaps are destroyed.
    if (interested(kind)) {
        if (QZwSubmapList* list = Submap::createSubmapInfoList(eventSubmaps)) {
            forEachInterestedApp(kind, [&](App* app) {
                if (kind == 16)
                    app->sendConfirmDeleteSubmaps(list);
                else if (kind == 19)
                    app->sendConfirmCreateSubmaps(list);
                else
                    debugMessage("Map::sendSubmapEvent: invalid event [%d]\n", kind);
            });
            QZwFreeSubmapList(list);
        }
    }
    clearEventSubmaps(kind);
}

void Map::clearEventSubmaps(int kind) {
    std::vector<Submap*> listed = itemsOf<Submap, SubmapList, SubmapListIter>(eventSubmaps);
    eventSubmaps->clear();
    // Only kind 16 destroys the submaps. An empty list returns before the display shell is
    // touched.
    if (kind != 16 || listed.empty()) return;
    DisplayShell* shell = _displayShellPtr;
    // The window is noted before the deletions, which may take submap windows away, and put back
    // after them. saved is non-null only if the shell is, so the last line needs no test of its
    // own.
    ZrInterface* saved = shell != nullptr ? shell->savedWindow() : nullptr;
    for (Submap* s : listed) {
        // A submap may still be listed as changed, and the next batch end would visit it after its
        // deletion.
        changedSubmaps->remove(s);
        // With the pointers cleared, display() reports a missing home submap instead of using a
        // deleted one. The ids in the record are not changed here.
        if (rootSubmap_ == s) rootSubmap_ = nullptr;
        if (homeSubmap_ == s) homeSubmap_ = nullptr;
        delete s;
    }
    if (saved != nullptr) shell->restoreWindow(saved);
}

void Map::sendSymbolEvent(int kind) {
    if (isBatchMode() || eventSymbols->isEmpty()) return;
    if ((_traceMessages & 1) && (kind == 17 || kind == 14)) {
        fputs(kind == 17 ? ">>> qzwConfirmCreateSymbols generated <<<\n" : ">>> qzwConfirmDeleteSymbols generated <<<\n",
              stderr);
        MapSymbolListIter it(eventSymbols);
        for (MapSymbol* s = it++; s != nullptr; s = it++) {
            const syminfo* r = s->record_;
            // A symbol without a record has nothing to print; it stays in the list and in the
            // event.
            if (r == nullptr) continue;
            fprintf(stderr, "sym(%d), sub(%d), obj(%d), lbl(%s), variety(%d)", static_cast<int>(r->symbolId),
                    static_cast<int>(r->submapId), static_cast<int>(r->objectId), r->label ? r->label : "",
                    r->variety);
            // An icon stands alone, while the other varieties join two symbols, whose ids complete
            // the line.
            if (r->variety == varietyIcon)
                fputs("\n", stderr);
            else
                fprintf(stderr, ", endp1(%d), endp2(%d)\n", static_cast<int>(r->end1Id), static_cast<int>(r->end2Id));
        }
        fputs("\n", stderr);
    }
    if (interested(kind)) {
        QZwSymbolList* list = MapSymbol::createSymbolInfoList(eventSymbols);
        // Even without a list the symbols must be cleared, otherwise deleted ones would stay alive
        // and turn up in the next event.
        if (list == nullptr) {
            clearEventSymbols(kind);
            return;
        }
        forEachInterestedApp(kind, [&](App* app) {
            switch (kind) {
            case 14: app->sendConfirmDeleteSymbols(list); break;
            case 17: app->sendConfirmCreateSymbols(list); break;
            case 23: app->sendConfirmHideSymbols(list); break;
            case 24: app->sendConfirmUnhideSymbols(list); break;
            default: debugMessage("Map::sendSymbolEvent: invalid event [%d]\n", kind); break;
            }
        });
        QZwFreeSymbolList(list);
        // Runs while eventSymbols is still filled, because the changed objects are found through
        // the new symbols. It follows the creation event, so applications know the symbols first.
        if (kind == 17) sendFieldChangesOfNewSymbols();
    } else {
        MapSymbolListIter it(eventSymbols);
        // Without a receiver the cached field values serve no purpose and are released. Two
        // symbols of one object simply flush it twice.
        for (MapSymbol* s = it++; s != nullptr; s = it++)
            if (s->mapObject_ != nullptr) s->mapObject_->flushFieldCache();
    }
    clearEventSymbols(kind);
}

void Map::sendFieldChangesOfNewSymbols() {
    if (isBatchMode() || eventSymbols->isEmpty()) return;
    // Kind 28 is the capability change event. Without a receiver only the caches are released.
    if (!interested(28)) {
        MapSymbolListIter it(eventSymbols);
        for (MapSymbol* s = it++; s != nullptr; s = it++)
            if (s->mapObject_ != nullptr) s->mapObject_->flushFieldCache();
        return;
    }
    MapObjectList changed;
    MapSymbolListIter it(eventSymbols);
    for (MapSymbol* s = it++; s != nullptr; s = it++) {
        MapObject* o = s->mapObject_;
        // Passes over symbols without an object and objects whose capabilities did not change.
        if (o == nullptr || o->record_ == nullptr || !(o->record_->state & objectCapabilityChanged)) continue;
        // Several new symbols can stand for one object; the test puts it into the event once.
        if (!changed.isIn(o)) changed.insert(o);
    }
    if (changed.isEmpty()) return;
    // The final 1 asks for field values, which here are the objects' own caches, not copies.
    QZwObjectList* list = createObjectInfoList(&changed, 0, 0, 1);
    if (list != nullptr) forEachInterestedApp(28, [&](App* app) { app->sendConfirmCapabilityChange(list); });
    MapObjectListIter oit(&changed);
    // Done after sending, so that applications still see which fields are marked as modified. It
    // also runs when the list could not be built, and the change is then not announced later.
    for (MapObject* o = oit++; o != nullptr; o = oit++) {
        if (QZwFieldBindList* caps = o->capabilityFields) {
            for (int i = 0; i < caps->count; ++i)
                if (caps->fields[i].field_val != nullptr) caps->fields[i].field_val->modified = 0;
        }
        o->record_->state &= ~static_cast<unsigned>(objectCapabilityChanged);
        o->flushFieldCache();
    }
    if (list != nullptr) {
        // The caches were flushed above, so the pointers in the list are stale. They are set to
        // null without being read, and the list can then be freed.
        dropFieldValues(list);
        QZwFreeObjectList(list);
    }
}

void Map::clearEventSymbols(int kind) {
    std::vector<MapSymbol*> listed = itemsOf<MapSymbol, MapSymbolList, MapSymbolListIter>(eventSymbols);
    eventSymbols->clear();
    // Deletion is the only kind that destroys the symbols; created, hidden and shown ones stay on
    // the map.
    if (kind != 14) return;
    for (MapSymbol* s : listed) {
        // Taken out of both the status list and its set before the delete, for the same reason as
        // in clearEventObjects().
        statusSymbols->remove(s);
        statusSymbolSet_.erase(s);
        delete s;
    }
}

// ---- status and acknowledgement ----------------------------------------------------

namespace {

// The App method comes in as a member pointer, so status and acknowledgement events share one
// path. The caller's object list is neither changed nor cleared.
void sendObjects(int kind, MapObjectList* objects, void (App::*send)(QZwObjectList*)) {
    if (!interested(kind)) return;
    QZwObjectList* list = createObjectInfoList(objects, 0, 0, 0);
    if (list == nullptr) return;
    forEachInterestedApp(kind, [&](App* app) { (app->*send)(list); });
    QZwFreeObjectList(list);
}

}  // namespace

void Map::sendObjectStatusEvent() {
    if (isBatchMode() || statusObjects->isEmpty()) return;
    sendObjects(26, statusObjects, &App::sendConfirmObjectStatus);
    // Emptied even if nobody was interested, so old changes do not pile up for a later event. List
    // and set are cleared together; an address left in the set would keep that object from being
    // listed again.
    statusObjects->clear();
    statusObjectSet_.clear();
}

void Map::sendCompoundStatusEvent() {
    if (isBatchMode() || compoundStatusObjects->isEmpty()) return;
    sendObjects(27, compoundStatusObjects, &App::sendConfirmCompoundStatus);
    compoundStatusObjects->clear();
    compoundStatusSet_.clear();
}

void Map::sendSymbolStatusEvent() {
    if (isBatchMode() || statusSymbols->isEmpty()) return;
    // Symbols use a list type of their own, so this cannot go through sendObjects(). The order is
    // the same: send if wanted, then clear list and set.
    if (interested(25)) {
        if (QZwSymbolList* list = MapSymbol::createSymbolInfoList(statusSymbols)) {
            forEachInterestedApp(25, [&](App* app) { app->sendConfirmSymbolStatus(list); });
            QZwFreeSymbolList(list);
        }
    }
    statusSymbols->clear();
    statusSymbolSet_.clear();
}

void Map::sendAckEvent(MapObjectList* objects) {
    // Sends at once from the caller's list, without looking at the batch bit or touching
    // eventObjects and the counters. Operation 8 sends the same kind at the end of a batch.
    if (objects != nullptr) sendObjects(33, objects, &App::sendConfirmAcknowledgeObjects);
}

void Map::sendUnackEvent(MapObjectList* objects) {
    // The counterpart for kind 34, which operation 9 sends from a batch. A null list is ignored.
    if (objects != nullptr) sendObjects(34, objects, &App::sendConfirmUnacknowledgeObjects);
}
