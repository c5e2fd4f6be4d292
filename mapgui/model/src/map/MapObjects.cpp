// The map's side of map objects: the object table, loading the objects of an
// opened map, finding, listing and creating them, and the list operations
// that manage, unmanage, acknowledge, unacknowledge and delete objects in one
// batch each.
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <new>
#include <vector>

#include "model/Atlas.h"
#include "model/Exit.h"
#include "model/Helpers.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "qzsafefile.h"
#include "qzwdb.h"
#include "MapInternal.h"

using namespace mapmodel;

namespace {

// The manage and unmanage trace, appended only while QZwTraceUnmanage is set.
void unmanageTrace(const char* format, ...) {
    // The environment is looked up again on each call, so without the variable a trace call costs
    // one lookup and touches no file.
    if (getenv("QZwTraceUnmanage") == nullptr) return;
    // The file is opened and closed for each line, so no descriptor is held between calls. If it
    // cannot be opened the line is dropped and the caller carries on.
    int fd = QZopenNoFollow("/usr/QZ/tmp/unmanage.trace", QZ_SAFE_APPEND, 0644);
    if (fd < 0) return;
    char line[512];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    if (n > 0) {
        // vsnprintf returns the length the full text would have had, not what fitted. A text of
        // 600 characters gives n = 600 while line holds 511 and a terminator, so 511 bytes are
        // written; a text of 20 is written as 20. The terminator itself is not written.
        size_t len = static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;
        ssize_t ignored = ::write(fd, line, len);
        (void)ignored;
    }
    close(fd);
}

// Deletes a map object that the map could not use. Its constructor may have
// entered it in the table already.
void discard(Map* map, MapObject* object) {
    // The pointer is compared, not just the id, so another object entered under the same id keeps
    // its place. The removal has to come before the delete: the id is read from the object's
    // record, and the table must not be left with a pointer to freed memory.
    if (map->objects()->find(objectIdOf(object)) == object) map->removeMapObject(object);
    delete object;
}

}  // namespace

void Map::addMapObject(MapObject* object) {
    // Entering an object here is what makes findMapObject, the listings and destroyMapObjects see
    // it.
    if (object != nullptr) objects_.insert(object);
}

void Map::removeMapObject(MapObject* object) {
    // Takes the object out by id, but just when the entry under that id is this very object. A
    // call for an object that was not entered, or whose id belongs to another one, changes
    // nothing.
    if (object != nullptr && objects_.find(objectIdOf(object)) == object) objects_.remove(objectIdOf(object));
}

MapObject* Map::findMapObject(QZwObjectId id) { return objects_.find(id); }

MapObject* Map::findMapObjectBySelectionName(const char* name) {
    // The name is first turned into an id as the database stood at snapshotTime(), then looked up
    // in this map's table. Null therefore means either that the name is unknown at that time or
    // that the object is not on this map.
    if (name == nullptr) return nullptr;
    QZwObjectId id = _QZwDbSelectionNameToObjectId(snapshotTime(), name);
    return id != 0 ? findMapObject(id) : nullptr;
}

MapObjectList* Map::listMapObjects(QZwFieldBindList* filter) {
    // The list is allocated for the caller, who has to delete it; the objects in it still belong
    // to the map. A null filter lists the whole table.
    auto* list = new (std::nothrow) MapObjectList;
    if (list == nullptr) {
        _QZwError = mapErrNoMemory;
        return nullptr;
    }
    QZwObjectIdList* matching = nullptr;
    if (filter != nullptr) {
        matching = _QZwDbListObjectsByFieldValues(snapshotTime(), filter);
        // A failed database query ends the listing, and _QZwError is left as the query set it. It
        // is reset to 0 further down just on success, so an empty list can be told from a failure.
        if (matching == nullptr) {
            delete list;
            return nullptr;
        }
    }
    MapObjectTableIter it(objects_);
    for (MapObject* o = it(); o != nullptr; o = ++it) {
        // The query may return objects that are not on this map. Walking the map's table and
        // testing each id against the result gives the objects that are in both.
        if (matching != nullptr && !objectIdListContains(matching, objectIdOf(o))) continue;
        list->insert(o);
    }
    QZwDbFreeObjectIdList(matching);
    _QZwError = 0;
    return list;
}

void Map::constructMapObjects() {
    if (record_ == nullptr) return;
    // link points at the pointer that leads to the current record, first the list head and later
    // some record's next. That lets a record be unlinked without remembering its predecessor. With
    // records A, B, C where B gives no object, link stays at A's next, which is set to C, and C is
    // tried on the following turn.
    objinfo** link = &record_->objects;
    while (objinfo* r = *link) {
        if (createMapObject(r) != nullptr) {
            link = &r->next;
        } else {
            // A record that gives no object leaves the list.
            *link = r->next;
            r->next = nullptr;
        }
    }
}

void Map::destroyMapObjects() {
    std::vector<MapObject*> all;
    MapObjectTableIter it(objects_);
    // The pointers are copied out first because discard removes entries from the table, which must
    // not happen while an iterator is walking it.
    for (MapObject* o = it(); o != nullptr; o = ++it) all.push_back(o);
    for (MapObject* o : all) discard(this, o);
}

MapObject* Map::createMapObject(objinfo* r) {
    auto* object = new (std::nothrow) MapObject(this, r);
    if (object == nullptr) return nullptr;
    // A constructor cannot return a failure, so the result is judged by the object's state: it
    // must have a record, and that record must not carry the placeholder flag. The other overloads
    // test their new objects the same way.
    if (!objectLoaded(object)) {
        debugMessage("Map::createMapObject(DB): Object not valid.\n");
        // The record stays with the map record's list.
        if (object->record_ == r) object->record_ = nullptr;
        discard(this, object);
        return nullptr;
    }
    return object;
}

MapObject* Map::createMapObject(const char* selectionName, QZwFieldBindList* values, const char* comments) {
    if (!isOpen()) {
        debugMessage("Map::createMapObject(UI-1): Map not open.\n");
        return nullptr;
    }
    if (isReadOnly()) {
        debugMessage("Map::createMapObject(UI-1): Map not read-write.\n");
        return nullptr;
    }
    if (selectionName != nullptr) {
        // A name the database already knows is handed on to the overload that takes an id, which
        // updates the object if it is on the map. Just a null or unknown name reaches the
        // constructor below.
        QZwObjectId known = QZwDbSelectionNameToObjectId(selectionName);
        if (known != 0) return createMapObject(known, values, comments);
    }
    auto* object = new (std::nothrow) MapObject(this, selectionName, values, comments);
    if (object == nullptr) return nullptr;
    if (!objectLoaded(object)) {
        debugMessage("Map::createMapObject(UI-1): Object not valid.\n");
        discard(this, object);
        return nullptr;
    }
    // Sent after the validity test, so applications are not told of an object that is about to be
    // discarded.
    sendObjectEvent(18);
    return object;
}

MapObject* Map::createMapObject(QZwObjectId id, QZwFieldBindList* values, const char* comments) {
    if (!isOpen()) {
        debugMessage("Map::createMapObject(UI-2): Map not open.\n");
        return nullptr;
    }
    if (isReadOnly()) {
        debugMessage("Map::createMapObject(UI-2): Map not read-write.\n");
        return nullptr;
    }
    if (id == 0) {
        debugMessage("Map::createMapObject(UI-2): Null object id.\n");
        return nullptr;
    }
    // An object already on the map is brought up to date and returned instead of being created a
    // second time. Null values leave its fields as they are, changes are written at once through
    // writeIfModified, and this path sends no creation event itself.
    if (MapObject* existing = findMapObject(id)) {
        if (values != nullptr) existing->setFieldValues(values);
        existing->comments(comments, false);
        existing->writeIfModified();
        return existing;
    }
    auto* object = new (std::nothrow) MapObject(this, id, values, comments);
    if (object == nullptr) return nullptr;
    if (!objectLoaded(object)) {
        discard(this, object);
        return nullptr;
    }
    sendObjectEvent(18);
    return object;
}

MapObject* Map::createMapObject(QZwObjectId id) {
    if (!isOpen()) {
        debugMessage("Map::createMapObject(API): Map not open.\n");
        return nullptr;
    }
    if (isReadOnly()) {
        debugMessage("Map::createMapObject(API): Map not read-write.\n");
        return nullptr;
    }
    if (id == 0) {
        debugMessage("Map::createMapObject(API): Null object ID.\n");
        return nullptr;
    }
    // Unlike the overload with values, this one returns an existing object untouched. Calling it
    // twice with the same id gives the same object, and the creation event goes out for the first
    // call alone.
    if (MapObject* existing = findMapObject(id)) return existing;
    auto* object = new (std::nothrow) MapObject(this, id);
    if (object == nullptr) return nullptr;
    if (!objectLoaded(object)) {
        discard(this, object);
        return nullptr;
    }
    sendObjectEvent(18);
    return object;
}

// Managing and unmanaging differ only in their names, codes and the object's
// operation.
#define MAP_MANAGE_LIST(op, code, call)                                           \
    unmanageTrace("Map::" op " start.\n");                                       \
    auto* table = new (std::nothrow) SubmapParentObjectsHashtable;                \
    int result = 0;                                                               \
    if (!isOpen() || isReadOnly()) {                                              \
        debugMessage(!isOpen() ? "Map::" op ": Map not open.\n"                   \
                               : "Map::" op ": Map not read-write.\n");           \
        unmanageTrace("Map::" op " ended with error.\n");                       \
        result = -1;                                                              \
    } else {                                                                      \
        beginBatchMode(code);                                                     \
        if (objects != nullptr) {                                                 \
            MapObjectListIter it(objects);                                        \
            for (MapObject* o = it++; o != nullptr; o = it++) {                   \
                clearObjectMarks();                                               \
                unmanageTrace(op " %i.\n", static_cast<int>(objectIdOf(o)));     \
                o->call(o, table);                                                \
            }                                                                     \
        }                                                                         \
        endBatchMode(code);                                                       \
        unmanageTrace("Map::" op " ended.\n");                                   \
    }                                                                             \
    delete table;                                                                 \
    return result

// The macro returns -1 for a map that is closed or read-only, otherwise 0, also for a null list.
// One table is shared by all the objects of the call, while the visited marks are cleared before
// each object, so marks left by one do not affect the next. The iterator steps on before the
// operation runs on the object. Results of single objects are not collected.
int Map::manageMapObjects(MapObjectList* objects) { MAP_MANAGE_LIST("manageMapObjects", 4, manage); }

// Same course as manageMapObjects, with batch code 5 in place of 4. The name is passed as a
// literal because the macro joins it to the message texts when compiling.
int Map::unmanageMapObjects(MapObjectList* objects) { MAP_MANAGE_LIST("unmanageMapObjects", 5, unmanage); }

#undef MAP_MANAGE_LIST

namespace {

// Acknowledging and unacknowledging differ only in their names, codes and the
// object's operation: one batch around the whole list.
int eachObjectInBatch(Map& map, MapObjectList* objects, const char* op, int code, void (MapObject::*call)()) {
    // Just an open map is required here; unlike managing or deleting, a read-only map is not
    // refused.
    if (!map.isOpen()) {
        debugMessage("Map::%s: Map not open.\n", op);
        return -1;
    }
    map.beginBatchMode(code);
    if (objects != nullptr) {
        MapObjectListIter it(objects);
        // it++ hands out the current object and moves on before the operation is called through
        // the member pointer, so the walk no longer needs that entry.
        for (MapObject* o = it++; o != nullptr; o = it++) (o->*call)();
    }
    // Ends the batch with the code it was begun with; the two calls have to stay paired, so no
    // return may be put between them.
    map.endBatchMode(code);
    return 0;
}

}  // namespace

int Map::acknowledgeMapObjects(MapObjectList* objects) {
    return eachObjectInBatch(*this, objects, "acknowledgeMapObjects", 8, &MapObject::acknowledge);
}

int Map::unacknowledgeMapObjects(MapObjectList* objects) {
    return eachObjectInBatch(*this, objects, "unacknowledgeMapObjects", 9, &MapObject::unacknowledge);
}

int Map::deleteMapObjects(MapObjectList* objects) {
    // Both refusals come before beginBatchMode, so a refused call leaves no batch open. A null
    // list passes them, runs an empty batch and returns 0.
    if (!isOpen()) {
        debugMessage("Map::deleteMapObjects: Map not open.\n");
        return -1;
    }
    if (isReadOnly()) {
        debugMessage("Map::deleteMapObjects: Map not read-write.\n");
        return -1;
    }
    beginBatchMode(3);
    if (objects != nullptr) {
        // The walk steps past an object before it removes itself, which may
        // take it out of the list being walked.
        MapObjectListIter it(objects);
        for (MapObject* o = it++; o != nullptr; o = it++) o->remove();
    }
    endBatchMode(3);
    return 0;
}

int Map::deleteMapObject(MapObject* object) {
    if (object == nullptr) return -1;
    // A list of one on the stack sends the object through deleteMapObjects, so single and multiple
    // deletion share the same checks and batch.
    MapObjectList one;
    one.insert(object);
    return deleteMapObjects(&one);
}

void Map::clearObjectMarks() {
    // Clears the visited bit over the whole table and keeps the other state bits. Managing or
    // unmanaging runs this once per listed object: 10 listed objects on a map of 1000 make 10000
    // record updates.
    MapObjectTableIter it(objects_);
    for (MapObject* o = it(); o != nullptr; o = ++it)
        if (o->record_ != nullptr) o->record_->state &= ~static_cast<unsigned>(objectVisited);
}
