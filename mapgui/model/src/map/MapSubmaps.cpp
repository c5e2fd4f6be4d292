// The map's side of submaps: the submap table, loading the submaps of an
// opened map with its root and home submaps, the three ways of creating a
// submap with the factory that picks the layout kind, deleting a submap,
// listing submaps for applications, and submap ids.
#include <string.h>

#include <new>
#include <vector>

#include "layout/CircleSubmap.h"
#include "layout/GraphSubmap.h"
#include "layout/RowSubmap.h"
#include "model/Exit.h"
#include "model/Helpers.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/Submap.h"
#include "qzwdb.h"
#include "MapInternal.h"

using namespace mapmodel;

namespace {

// Deletes a submap the map could not use; its constructor may have entered
// it in the table already.
void discard(Map* map, Submap* submap) {
    // The submap leaves the table before it is deleted, since its id is read from its record.
    // Comparing the pointer protects a different submap that is entered under the same id.
    if (map->submaps()->find(submapIdOf(submap)) == submap) map->removeSubmap(submap);
    delete submap;
}

Submap* fromRecord(Map* map, submapinfo* r) {
    // The stored layout style decides the class, and plain Submap serves the style without a
    // layout. Null stands both for a style without a case and for a failed allocation;
    // createSubmap treats the two alike. A new layout kind needs a case here, in the range check
    // of createSubmap, and in the creating overloads that should offer it.
    switch (r->layoutStyle) {
    case layoutNone: return new (std::nothrow) Submap(map, r);
    case layoutPointToPoint: return new (std::nothrow) MeshSubmap(map, r);
    case layoutRow: return new (std::nothrow) RowSubmap(map, r);
    case layoutBus: return new (std::nothrow) BusSubmap(map, r);
    case layoutStar: return new (std::nothrow) StarSubmap(map, r);
    case layoutRing: return new (std::nothrow) RingSubmap(map, r);
    case layoutMetaConn: return new (std::nothrow) ConnSubmap(map, r);
    case layoutTree: return new (std::nothrow) TreeSubmap(map, r);
    default: return nullptr;
    }
}

bool parentHasChild(const MapObject* parent) {
    // A null parent counts as having no child, so submaps without a parent object pass the check
    // in both creating overloads.
    return parent != nullptr && (parent->childSubmap_ != nullptr);
}

}  // namespace

void Map::addSubmap(Submap* submap) {
    // Symbols find their submap through this table, so a submap has to be entered before symbol
    // records that name it are loaded.
    if (submap != nullptr) submaps_.insert(submap);
}

void Map::removeSubmap(Submap* submap) {
    // Does nothing when the id leads to another submap or to none, so it may be called for a
    // submap that was not entered.
    if (submap != nullptr && submaps_.find(submapIdOf(submap)) == submap) submaps_.remove(submapIdOf(submap));
}

Submap* Map::findSubmap(unsigned int submapId) { return submaps_.find(submapId); }

void Map::constructSubmaps() {
    if (record_ == nullptr) return;
    // link is the pointer that leads to the current record. After a success it moves to that
    // record's next; after a failure it stays and is redirected past the record, so the following
    // one is not skipped.
    submapinfo** link = &record_->submaps;
    while (submapinfo* r = *link) {
        if (createSubmap(r) != nullptr) {
            link = &r->next;
        } else {
            *link = r->next;
            r->next = nullptr;
        }
    }
    // Root and home are stored as ids and can be resolved just after the loop, when the table is
    // filled. An id whose record gave no submap leaves the pointer null.
    rootSubmap_ = findSubmap(record_->rootSubmapId);
    homeSubmap_ = findSubmap(record_->homeSubmapId);
}

void Map::destroySubmaps() {
    std::vector<Submap*> all;
    SubmapTableIter it(submaps_);
    // Collected first, because discard takes entries out of the table being walked.
    for (Submap* s = it(); s != nullptr; s = ++it) all.push_back(s);
    for (Submap* s : all) discard(this, s);
    // Both pointers refer to submaps that have just been deleted, so they are cleared along with
    // the table's contents.
    rootSubmap_ = homeSubmap_ = nullptr;
}

Submap* Map::createSubmap(submapinfo* r) {
    if (r == nullptr) return nullptr;
    // The style comes from a stored record, so it is checked against the first and last known
    // layout before it picks a class.
    if (r->layoutStyle < layoutNone || r->layoutStyle > layoutTree) {
        debugMessage("Map::createSubmap(DB): Invalid layout type.\n");
        return nullptr;
    }
    Submap* submap = fromRecord(this, r);
    if (submap == nullptr) return nullptr;
    if (!submapValid(submap)) {
        // The record stays with the map record's list.
        if (submap->record_ == r) submap->record_ = nullptr;
        discard(this, submap);
        return nullptr;
    }
    return submap;
}

Submap* Map::createSubmap(MapObject* parentObject, const char* name, int layoutStyle, Submap* parentSubmap,
                          const char* comments, const char* backgroundGraphics, int scaling, float zoomFactor,
                          int baseWidth, int baseHeight) {
    // The error code is cleared first and set on each refusal, so after a null return the caller
    // can read the reason. All the refusals up to the layout style come before anything is
    // allocated.
    _QZwError = 0;
    if (!isOpen()) {
        _QZwError = mapErrMapNotOpen;
        return nullptr;
    }
    if (isReadOnly()) {
        _QZwError = mapErrMapReadOnly;
        return nullptr;
    }
    // A parent object has at most one child submap, so a parent that already has one is refused.
    if (parentHasChild(parentObject)) {
        _QZwError = mapErrHasChildSubmap;
        return nullptr;
    }
    Submap* submap = nullptr;
    switch (layoutStyle) {
#define MAP_DIALOG_SUBMAP(Kind)                                                                                \
    submap = new (std::nothrow) Kind(this, parentObject, name, layoutStyle, parentSubmap, comments,            \
                                     backgroundGraphics, scaling, zoomFactor, baseWidth, baseHeight);            \
    break
    // Each case expands to one constructor call followed by break, with the semicolon supplied
    // here. The cases differ just in the class, so the argument list is kept in one place.
    case layoutNone: MAP_DIALOG_SUBMAP(Submap);
    case layoutPointToPoint: MAP_DIALOG_SUBMAP(MeshSubmap);
    case layoutRow: MAP_DIALOG_SUBMAP(RowSubmap);
    case layoutBus: MAP_DIALOG_SUBMAP(BusSubmap);
    case layoutStar: MAP_DIALOG_SUBMAP(StarSubmap);
    case layoutRing: MAP_DIALOG_SUBMAP(RingSubmap);
    case layoutTree: MAP_DIALOG_SUBMAP(TreeSubmap);
#undef MAP_DIALOG_SUBMAP
    // layoutMetaConn also ends here: this overload has no case for it, while the application
    // overload and loading from a record both accept it.
    default:
        _QZwError = mapErrLayoutNotAllowed;
        return nullptr;
    }
    if (submap == nullptr) {
        _QZwError = mapErrNoMemory;
        return nullptr;
    }
    // A submap that was built but is not valid is reported with the same code as a failed
    // allocation, so callers cannot tell the two apart.
    if (!submapValid(submap)) {
        discard(this, submap);
        _QZwError = mapErrNoMemory;
        return nullptr;
    }
    sendSubmapEvent(19);
    return submap;
}

Submap* Map::createSubmap(App* app, MapObject* parentObject, int policy, int submapType, const char* name,
                          int layoutStyle, int flags) {
    _QZwError = 0;
    if (!isOpen()) {
        _QZwError = mapErrMapNotOpen;
        return nullptr;
    }
    if (isReadOnly()) {
        _QZwError = mapErrMapReadOnly;
        return nullptr;
    }
    // Accepts 0 to 3, which is any combination of the two lowest bits; 4 or -1 is refused.
    if (flags < 0 || flags >= 4) {
        _QZwError = mapErrBadCreateFlags;
        return nullptr;
    }
    if (parentHasChild(parentObject)) {
        _QZwError = mapErrHasChildSubmap;
        return nullptr;
    }
    // Just the shared and exclusive policies can be asked for. The check comes before the
    // construction, so a refused call leaves nothing to clean up.
    if (policy != policyShared && policy != policyExclusive) {
        _QZwError = mapErrBadPolicy;
        return nullptr;
    }
    Submap* submap = nullptr;
    switch (layoutStyle) {
#define MAP_APP_SUBMAP(Kind)                                                                         \
    submap = new (std::nothrow) Kind(this, app, parentObject, policy, submapType, name, layoutStyle, flags); \
    break
    case layoutNone: MAP_APP_SUBMAP(Submap);
    case layoutPointToPoint: MAP_APP_SUBMAP(MeshSubmap);
    case layoutRow: MAP_APP_SUBMAP(RowSubmap);
    case layoutBus: MAP_APP_SUBMAP(BusSubmap);
    case layoutStar: MAP_APP_SUBMAP(StarSubmap);
    case layoutRing: MAP_APP_SUBMAP(RingSubmap);
    case layoutMetaConn: MAP_APP_SUBMAP(ConnSubmap);
    case layoutTree: MAP_APP_SUBMAP(TreeSubmap);
#undef MAP_APP_SUBMAP
    default:
        _QZwError = mapErrLayoutNotAllowed;
        return nullptr;
    }
    if (submap == nullptr) {
        _QZwError = mapErrNoMemory;
        return nullptr;
    }
    if (!submapValid(submap)) {
        discard(this, submap);
        _QZwError = mapErrNoMemory;
        return nullptr;
    }
    // Inside a batch no event is sent from here, whereas the overload with the graphics arguments
    // sends it in either case.
    if (!isBatchMode()) sendSubmapEvent(19);
    return submap;
}

int Map::deleteSubmap(Submap* submap) {
    _QZwError = 0;
    if (submap == nullptr) {
        _QZwError = mapErrNoSubmap;
        return -1;
    }
    if (!isOpen()) {
        _QZwError = mapErrMapNotOpen;
        return -1;
    }
    if (isReadOnly()) {
        _QZwError = mapErrMapReadOnly;
        return -1;
    }
    // The removal runs as a batch of its own, with the same code that the deletion of objects and
    // symbols uses. The checks above return before it begins, so begin and end stay paired.
    beginBatchMode(3);
    int removed = submap->remove();
    // The code of a refusal survives the batch end, which may clear it.
    int code = _QZwError;
    endBatchMode(3);
    if (removed < 0) {
        // A negative result without a code is given mapErrNoMemory, so that a failure does not
        // come back with an empty error code.
        _QZwError = code != 0 ? code : mapErrNoMemory;
        return -1;
    }
    return 0;
}

SubmapList* Map::listSubmaps(App* app, int submapType, QZwFieldBindList* filter) {
    // The three conditions add up: a submap must meet each one that is given. A null app, a type
    // of 0 and a null filter each mean no restriction. The caller has to delete the list but not
    // the submaps in it.
    auto* list = new (std::nothrow) SubmapList;
    if (list == nullptr) {
        _QZwError = mapErrNoMemory;
        return nullptr;
    }
    QZwObjectIdList* matching = nullptr;
    if (filter != nullptr) {
        matching = _QZwDbListObjectsByFieldValues(snapshotTime(), filter);
        if (matching == nullptr) {
            delete list;
            return nullptr;
        }
    }
    SubmapTableIter it(submaps_);
    for (Submap* s = it(); s != nullptr; s = ++it) {
        if (app != nullptr && s->app_ != app) continue;
        // A submap without a record has no type and no parent id to compare, so it drops out as
        // soon as a type or a filter is given. The filter is matched against the fields of the
        // parent object, not of the submap.
        if (submapType != 0 && (s->record_ == nullptr || s->record_->type != submapType)) continue;
        if (matching != nullptr &&
            (s->record_ == nullptr || !objectIdListContains(matching, s->record_->parentObjectId)))
            continue;
        list->insert(s);
    }
    QZwDbFreeObjectIdList(matching);
    _QZwError = 0;
    return list;
}

unsigned int Map::nextSubmapId() {
    // Counts up in the map record, so numbering goes on from the stored value: with 41 stored, the
    // call stores and returns 42. The map is marked as modified each time; outside a batch it is
    // also written at once, inside one the write is left for later. The record must exist, as it
    // is used without a test.
    unsigned id = ++record_->lastSubmapId;
    setModified();
    if (!isBatchMode()) writeIfModified();
    return id;
}

void Map::clearSubmapMarks() {
    // Covers the whole table, so a following walk over submaps starts with none marked as visited.
    // The other state bits are kept.
    SubmapTableIter it(submaps_);
    for (Submap* s = it(); s != nullptr; s = ++it)
        if (s->record_ != nullptr) s->record_->state &= ~static_cast<unsigned>(submapVisited);
}
