// The submap requests: creation (one or a batch), deletion, display, info,
// listing, renaming, closing, and the acknowledgement that ends the map's
// wait for an application to provide a symbol's child submap.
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
#include "model/Submap.h"
#include "qzwmapinfo.h"

using apireq::traceAnnounce;
using apireq::traceFailure;
using apireq::requestMap;
using apireq::requester;

namespace {

// The parent object of a new submap: the map's object of the id, else one
// read from the object database (then *made is set, so that a failed
// creation can take it off the map again). Id 0 is no parent. False when the
// object is neither on the map nor in the database.
bool resolveParent(Map* map, QZwObjectId id, MapObject** parent, bool* made) {
    *parent = nullptr;
    *made = false;
    // Success with a null parent, so callers must test the returned bool and not the pointer.
    if (id == 0) return true;
    *parent = map->findMapObject(id);
    // An object that was on the map before keeps *made false, which stops dropMadeParent from
    // removing it when the creation fails.
    if (*parent != nullptr) return true;
    *parent = map->createMapObject(id);
    *made = *parent != nullptr;
    return *made;
}

// Undoes resolveParent's creation; the failure's error code stays.
void dropMadeParent(MapObject* parent, bool made) {
    // Callers may call this after any failed creation; with no parent, or one that was there
    // before, nothing happens.
    if (!made || parent == nullptr) return;
    // remove and the destructor may change _QZwError, and the caller still has to report why the
    // creation failed.
    int error = _QZwError;
    // Off the map first, then deleted, so that the map does not keep a pointer to a freed object.
    parent->remove();
    delete parent;
    _QZwError = error;
}

// The request's map and the submap it names.
struct SubmapLookup {
    // Both stay null until lookUp fills them. After a refusal map can be set while submap is null,
    // so only the failed flag says whether the pair can be used.
    Map* map = nullptr;
    Submap* submap = nullptr;
};

}  // namespace

// The map's state is checked before the parent is resolved, because resolving may put a new object
// on the map; a closed or read-only map is thus refused without any change. Each refusal returns 0
// with _QZwError set.
unsigned long qzwCreateSubmap(AppInfo* info, QZwMapInfo* mapInfo, QZwObjectId parentObject, int policy,
                              int submapType, const char* name, int layoutStyle, unsigned int flags) {
    _QZwError = 0;
    Map* map = requestMap(mapInfo);
    if (map == nullptr) {
        apireq::trace(traceFailure, 128, "qzwCreateSubmap: Map not open.");
        _QZwError = mapErrMapNotOpen;
        return 0;
    }
    if (map->isReadOnly()) {
        _QZwError = mapErrMapReadOnly;
        return 0;
    }
    MapObject* parent = nullptr;
    bool made = false;
    if (!resolveParent(map, parentObject, &parent, &made)) {
        apireq::trace(traceFailure, 130, "qzwCreateSubmap: Object does not exist.");
        _QZwError = mapErrNoObject;
        return 0;
    }
    // Flags of 4 and more, seen as a negative int, are refused by the map.
    Submap* submap =
        map->createSubmap(requester(info), parent, policy, submapType, name, layoutStyle, static_cast<int>(flags));
    if (submap == nullptr) {
        // Traced while _QZwError still holds the reason; dropMadeParent then keeps that value for
        // the caller.
        APIREQ_TRACE_ERROR(131, "qzwCreateSubmap");
        dropMadeParent(parent, made);
        return 0;
    }
    // A successful creation may have left a code behind on its way, for example from a lookup that
    // missed, so it is cleared.
    _QZwError = 0;
    return submap->submapId();
}

// Each item stands alone: its entry holds either an error code or the new submap's id, and a
// refused item does not stop the next. A closed or read-only map refuses them all before anything
// is created.
QZwErrorList* qzwCreateSubmaps(AppInfo* info, QZwMapInfo* mapInfo, QZwSubmapCreateList* submaps) {
    _QZwError = 0;
    int count = submaps != nullptr && submaps->submaps != nullptr ? submaps->count : 0;
    bool entriesFailed = false;
    QZwErrorList* list = apireq::newErrorList(count, &entriesFailed);
    if (list == nullptr || entriesFailed) {
        _QZwError = mapErrNoMemory;
        return list;
    }
    Map* map = requestMap(mapInfo);
    if (map == nullptr) {
        apireq::trace(traceFailure, 133, "qzwCreateSubmaps: Map not open.");
        return apireq::refuseAll(list, mapErrMapNotOpen);
    }
    if (map->isReadOnly()) {
        return apireq::refuseAll(list, mapErrMapReadOnly);
    }
    int firstError = 0;
    App* app = requester(info);
    MapDbBatch writes(map->record());
    // One batch covers the whole loop. Refused items leave by continue, not by return, so that
    // endBatchMode is reached; a return added inside the loop would leave the map in batch mode.
    map->beginBatchMode(batchCreate);
    for (int i = 0; i < count; ++i) {
        const QZwSubmapCreateInfo& item = submaps->submaps[i];
        MapObject* parent = nullptr;
        bool made = false;
        if (!resolveParent(map, item.parentObject, &parent, &made)) {
            apireq::trace(traceFailure, 135, "qzwCreateSubmaps: Object does not exist.");
            apireq::failEntry(list, i, mapErrNoObject, &firstError);
            continue;
        }
        Submap* submap = map->createSubmap(app, parent, item.submapPolicy, item.submapType, item.submapName,
                                           item.layout, static_cast<int>(item.flags));
        if (submap == nullptr) {
            int error = _QZwError != 0 ? _QZwError : mapErrNoMemory;
            APIREQ_TRACE_ERROR(136, "qzwCreateSubmaps");
            // Only a parent made for this very item is dropped. If items 0 and 1 both name object
            // 7, which is not yet on the map, item 0 makes it; when item 0 succeeds, item 1 finds
            // 7 on the map with made false, and a failure of item 1 leaves 7 in place.
            dropMadeParent(parent, made);
            apireq::failEntry(list, i, error, &firstError);
            continue;
        }
        // On success the second field, 0 in a fresh entry, carries the new id; it is the only way
        // the caller learns it.
        list->errors[i] = QZwErrorInfo{0, submap->submapId()};
    }
    map->endBatchMode(batchCreate);
    _QZwError = firstError;
    return list;
}

namespace {

// The checks shared by the requests on one submap, in the order of their
// failure table: the request's map, its writability where asked, the
// submap. *failed is set when one refuses (its code set, the request's own
// text traced by notOpen or notFound).
template <class NotOpen, class NotFound>
SubmapLookup lookUp(QZwMapInfo* mapInfo, unsigned long submapId, bool testReadOnly, NotOpen notOpen,
                    NotFound notFound, bool* failed) {
    // The failed flag is set first and cleared only at the very end, so every early return counts
    // as a refusal.
    SubmapLookup found;
    *failed = true;
    found.map = requestMap(mapInfo);
    if (found.map == nullptr) {
        notOpen();
        _QZwError = mapErrMapNotOpen;
        return found;
    }
    // The read-only refusal has no callback and so leaves no trace line, only the code.
    if (testReadOnly && found.map->isReadOnly()) {
        _QZwError = mapErrMapReadOnly;
        return found;
    }
    // Ids travel as unsigned long; one beyond the submap id space names none.
    if (submapId <= 0xffffffffUL) found.submap = found.map->findSubmap(static_cast<unsigned int>(submapId));
    // An id too large for the id space leaves submap null and ends here too, with the same code as
    // an unknown one.
    if (found.submap == nullptr) {
        notFound();
        _QZwError = mapErrNoSubmap;
        return found;
    }
    *failed = false;
    return found;
}

// The requester may be null, for a connection without an application; allowsApp then has to decide
// without one.
bool permitted(AppInfo* info, Submap* submap) { return submap->allowsApp(requester(info), nullptr); }

}  // namespace

// The root submap is refused before the permission is asked, so even an application with
// permission cannot delete it. The map must be writable, which lookUp tests.
int qzwDeleteSubmap(AppInfo* info, QZwMapInfo* mapInfo, unsigned long submapId) {
    _QZwError = 0;
    bool failed = false;
    SubmapLookup at = lookUp(
        mapInfo, submapId, true, [] { apireq::trace(traceFailure, 138, "qzwDeleteSubmap: Map not open."); },
        [] { apireq::trace(traceFailure, 140, "qzwDeleteSubmap: Submap not found."); }, &failed);
    if (failed) return -1;
    if (at.submap->isRootSubmap()) {
        apireq::trace(traceFailure, 141, "qzwDeleteSubmap: Root submap cannot be deleted.");
        _QZwError = mapErrSubmapRefusesDelete;
        return -1;
    }
    if (!permitted(info, at.submap)) {
        apireq::trace(traceFailure, 142, "qzwDeleteSubmap: Submap permission denied.");
        _QZwError = mapErrSubmapRefusesDelete;
        return -1;
    }
    // Both marks are up only during deleteSubmap and come down before its result is looked at, so
    // a failed deletion does not leave them set. An early return put between them would.
    at.map->deleteInProgress = 1;
    at.map->deleteByApplication = 1;
    int rc = at.map->deleteSubmap(at.submap);
    at.map->deleteInProgress = 0;
    at.map->deleteByApplication = 0;
    if (rc < 0) {
        APIREQ_TRACE_ERROR(143, "qzwDeleteSubmap");
        return -1;
    }
    _QZwError = 0;
    return 0;
}

// Needs no permission and no writable map. Once the submap is found the answer is 0, as the result
// of display is not looked at.
int qzwDisplaySubmap(AppInfo*, QZwMapInfo* mapInfo, unsigned long submapId) {
    _QZwError = 0;
    bool failed = false;
    SubmapLookup at = lookUp(
        mapInfo, submapId, false, [] { apireq::trace(traceFailure, 145, "qzwDisplaySubmap: Map not open."); },
        [] { apireq::trace(traceFailure, 146, "qzwDisplaySubmap: Submap not found."); }, &failed);
    if (failed) return -1;
    at.submap->display(nullptr);
    _QZwError = 0;
    return 0;
}

// Reading is open to every application: neither the permission nor the read-only state is tested.
QZwSubmapInfo* qzwGetSubmapInfo(AppInfo*, QZwMapInfo* mapInfo, unsigned long submapId) {
    _QZwError = 0;
    bool failed = false;
    SubmapLookup at = lookUp(
        mapInfo, submapId, false, [] { apireq::trace(traceFailure, 148, "qzwGetSubmapInfo: Map not open."); },
        [] { apireq::trace(traceFailure, 149, "qzwGetSubmapInfo: Submap not found."); }, &failed);
    if (failed) return nullptr;
    QZwSubmapInfo* result = at.submap->createSubmapInfo();
    if (result == nullptr) {
        apireq::trace(traceFailure, 150, "qzwGetSubmapInfo: Out of memory.");
        _QZwError = mapErrNoMemory;
    }
    return result;
}

// Renaming changes the map, so it needs a writable map as well as the permission, in that order.
int qzwSetSubmapName(AppInfo* info, QZwMapInfo* mapInfo, unsigned long submapId, const char* name) {
    _QZwError = 0;
    bool failed = false;
    SubmapLookup at = lookUp(
        mapInfo, submapId, true, [] { apireq::trace(traceFailure, 157, "qzwSetSubmapName: Map not open."); },
        [] { apireq::trace(traceFailure, 159, "qzwSetSubmapName: Submap not found."); }, &failed);
    if (failed) return -1;
    if (!permitted(info, at.submap)) {
        apireq::trace(traceFailure, 160, "qzwSetSubmapName: Submap permission denied.");
        // Deleting, renaming and closing share this code for a denied permission; the trace text
        // tells the requests apart.
        _QZwError = mapErrSubmapRefusesDelete;
        return -1;
    }
    if (at.submap->setName(name, true) < 0) {
        APIREQ_TRACE_ERROR(161, "qzwSetSubmapName");
        return -1;
    }
    _QZwError = 0;
    return 0;
}

// The permission comes before the root test here, the reverse of qzwDeleteSubmap: an application
// without permission gets the permission refusal for the root submap too. A read-only map does not
// prevent closing, as lookUp is called with false.
int qzwCloseSubmap(AppInfo* info, QZwMapInfo* mapInfo, unsigned long submapId) {
    _QZwError = 0;
    apireq::trace(traceAnnounce, 164, "Calling qzwCloseSubmap.");
    bool failed = false;
    SubmapLookup at = lookUp(
        mapInfo, submapId, false, [] { apireq::trace(traceFailure, 165, "qzwCloseSubmap: Map not open."); },
        [] { apireq::trace(traceFailure, 166, "qzwCloseSubmap: Submap not found."); }, &failed);
    if (failed) return -1;
    if (!permitted(info, at.submap)) {
        apireq::trace(traceFailure, 167, "qzwCloseSubmap: Submap permission denied.");
        _QZwError = mapErrSubmapRefusesDelete;
        return -1;
    }
    if (at.submap->isRootSubmap()) {
        apireq::trace(traceFailure, 168, "qzwCloseSubmap: Root submap cannot be closed.");
        _QZwError = mapErrSubmapRefusesDelete;
        return -1;
    }
    // Closing a submap that is not displayed is an error and not a silent success, so a second
    // close in a row gets -1 with mapErrWindowLast.
    if (!at.submap->isDisplayed()) {
        apireq::trace(traceFailure, 169, "qzwCloseSubmap: Submap not open.");
        _QZwError = mapErrWindowLast;
        return -1;
    }
    if (at.submap->closeSubmapAndWindows() < 0) {
        APIREQ_TRACE_ERROR(170, "qzwCloseSubmap");
        return -1;
    }
    _QZwError = 0;
    return 0;
}

// Differs from qzwCloseSubmap in two ways: the root submap is not refused here, and
// closeSubmapWindow is called in place of closeSubmapAndWindows.
int qzwCloseSubmapWindow(AppInfo* info, QZwMapInfo* mapInfo, unsigned long submapId) {
    _QZwError = 0;
    apireq::trace(traceAnnounce, 171, "Calling qzwCloseSubmapWindow.");
    bool failed = false;
    SubmapLookup at = lookUp(
        mapInfo, submapId, false, [] { apireq::trace(traceFailure, 172, "qzwCloseSubmapWindow: Map not open."); },
        [] { apireq::trace(traceFailure, 173, "qzwCloseSubmapWindow: Submap not found."); }, &failed);
    if (failed) return -1;
    if (!permitted(info, at.submap)) {
        apireq::trace(traceFailure, 174, "qzwCloseSubmapWindow: Submap permission denied.");
        _QZwError = mapErrSubmapRefusesDelete;
        return -1;
    }
    if (!at.submap->isDisplayed()) {
        apireq::trace(traceFailure, 175, "qzwCloseSubmapWindow: Submap not open.");
        _QZwError = mapErrWindowLast;
        return -1;
    }
    if (at.submap->closeSubmapWindow() < 0) {
        APIREQ_TRACE_ERROR(176, "qzwCloseSubmapWindow");
        return -1;
    }
    _QZwError = 0;
    return 0;
}

// The answer has three values: -1 for a refusal with _QZwError set, 0 and 1 for a real answer. A
// caller that tests only for nonzero would take a refusal for yes.
int qzwIsSubmapDisplayed(AppInfo* info, QZwMapInfo* mapInfo, unsigned long submapId) {
    _QZwError = 0;
    apireq::trace(traceAnnounce, 177, "Calling qzwIsSubmapDisplayed.");
    bool failed = false;
    SubmapLookup at = lookUp(
        mapInfo, submapId, false, [] { apireq::trace(traceFailure, 178, "qzwIsSubmapDisplayed: Map not open."); },
        [] { apireq::trace(traceFailure, 179, "qzwIsSubmapDisplayed: Submap not found."); }, &failed);
    if (failed) return -1;
    if (!permitted(info, at.submap)) {
        apireq::trace(traceFailure, 180, "qzwIsSubmapDisplayed: Submap permission denied.");
        _QZwError = mapErrSubmapRefusesDelete;
        return -1;
    }
    // Being displayed is not enough for 1: the submap must also be open in a view.
    if (!at.submap->isDisplayed()) return 0;
    return at.submap->isOpenInView() ? 1 : 0;
}

// A null appName leaves app null, and the map lists without an application to match. A name that
// is given must lead to a known application, or the request is refused, so a misspelt name does
// not end in an unfiltered list.
QZwSubmapList* qzwListSubmaps(AppInfo*, QZwMapInfo* mapInfo, const char* appName, int submapType,
                              QZwFieldBindList* parents) {
    _QZwError = 0;
    Map* map = requestMap(mapInfo);
    if (map == nullptr) {
        apireq::trace(traceFailure, 152, "qzwListSubmaps: Map not open.");
        _QZwError = mapErrMapNotOpen;
        return nullptr;
    }
    App* app = nullptr;
    if (appName != nullptr && appmgr != nullptr) {
        // An empty name is refused without asking the application manager; it does not count as no
        // name.
        app = appName[0] != '\0' ? appmgr->findApp(appName) : nullptr;
        if (app == nullptr) {
            apireq::trace(traceFailure, 153, "qzwListSubmaps: Application not found.");
            _QZwError = mapErrNoApplication;
            return nullptr;
        }
    }
    SubmapList* found = map->listSubmaps(app, submapType, parents);
    if (found == nullptr) {
        // A code set by listSubmaps is kept, and out of memory fills in only when there is none.
        // This comes before the trace line, which prints the text of _QZwError.
        if (_QZwError == 0) _QZwError = mapErrNoMemory;
        APIREQ_TRACE_ERROR(154, "qzwListSubmaps");
        return nullptr;
    }
    QZwSubmapList* result = Submap::createSubmapInfoList(found);
    // The list served only to build the records and is deleted before the result is tested, so
    // both paths release it.
    delete found;
    if (result == nullptr) {
        apireq::trace(traceFailure, 155, "qzwListSubmaps: Out of memory.");
        _QZwError = mapErrNoMemory;
        return nullptr;
    }
    _QZwError = 0;
    return result;
}

// Only the map is checked here. An unknown symbol is not refused: ackUserSubmapCreate is a static
// function and gets the null symbol, the requester and the answer, and its result is the request's
// result.
int qzwAckUserSubmapCreate(AppInfo* info, QZwMapInfo* mapInfo, unsigned long submapId, unsigned long symbolId) {
    _QZwError = 0;
    Map* map = requestMap(mapInfo);
    if (map == nullptr) {
        apireq::trace(traceFailure, 163, "qzwAckUserSubmapCreate: Map not open.");
        _QZwError = mapErrMapNotOpen;
        return -1;
    }
    // A symbol id above the 32-bit range becomes a null symbol and is not cut down to the id of
    // another one.
    MapSymbol* symbol = symbolId <= 0xffffffffUL ? map->findMapSymbol(static_cast<unsigned int>(symbolId)) : nullptr;
    // An id the submap id space cannot hold is no answer at all.
    int answer = submapId <= 0xffffffffUL ? static_cast<int>(submapId) : 0;
    return MapSymbol::ackUserSubmapCreate(symbol, requester(info), answer);
}
