// The submap requests: creation (one or a batch), deletion, display, info,
// listing, renaming, closing, and the acknowledgement that ends the map's
// wait for an application to provide a symbol's child submap.
#include <new>

#include "RequestSupport.h"
#include "appmgr/AppManager.h"
#include "appmgr/Events.h"
#include "appmgr/Requests.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/ModelTypes.h"
#include "model/Submap.h"
#include "qzwmapinfo.h"

using subreq::kAnnounce;
using subreq::kFailure;
using subreq::requestMap;
using subreq::requester;

namespace {

// The parent object of a new submap: the map's object of the id, else one
// read from the object database (then *made is set, so that a failed
// creation can take it off the map again). Id 0 is no parent. False when the
// object is neither on the map nor in the database.
bool resolveParent(Map* map, QZwObjectId id, MapObject** parent, bool* made) {
    *parent = nullptr;
    *made = false;
    if (id == 0) return true;
    *parent = map->findMapObject(id);
    if (*parent != nullptr) return true;
    *parent = map->createMapObject(id);
    *made = *parent != nullptr;
    return *made;
}

// Undoes resolveParent's creation; the failure's error code stays.
void dropMadeParent(MapObject* parent, bool made) {
    if (!made || parent == nullptr) return;
    int error = _QZwError;
    parent->remove();
    delete parent;
    _QZwError = error;
}

// The request's map and the submap it names.
struct SubmapLookup {
    Map* map = nullptr;
    Submap* submap = nullptr;
};

}  // namespace

unsigned long qzwCreateSubmap(AppInfo* info, QZwMapInfo* mapInfo, QZwObjectId parentObject, int policy,
                              int submapType, const char* name, int layoutStyle, unsigned int flags) {
    _QZwError = 0;
    Map* map = requestMap(mapInfo);
    if (map == nullptr) {
        SUBREQ_TRACE(kFailure, 128, "qzwCreateSubmap: Map not open.");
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
        SUBREQ_TRACE(kFailure, 130, "qzwCreateSubmap: Object does not exist.");
        _QZwError = mapErrNoObject;
        return 0;
    }
    // Flags of 4 and more, seen as a negative int, are refused by the map.
    Submap* submap =
        map->createSubmap(requester(info), parent, policy, submapType, name, layoutStyle, static_cast<int>(flags));
    if (submap == nullptr) {
        SUBREQ_TRACE_ERROR(131, "qzwCreateSubmap");
        dropMadeParent(parent, made);
        return 0;
    }
    _QZwError = 0;
    return submap->submapId();
}

QZwErrorList* qzwCreateSubmaps(AppInfo* info, QZwMapInfo* mapInfo, QZwSubmapCreateList* submaps) {
    _QZwError = 0;
    int count = submaps != nullptr && submaps->submaps != nullptr ? submaps->count : 0;
    bool entriesFailed = false;
    QZwErrorList* list = subreq::newErrorList(count, &entriesFailed);
    if (list == nullptr || entriesFailed) {
        _QZwError = mapErrNoMemory;
        return list;
    }
    Map* map = requestMap(mapInfo);
    if (map == nullptr) {
        SUBREQ_TRACE(kFailure, 133, "qzwCreateSubmaps: Map not open.");
        subreq::refuseAll(list, mapErrMapNotOpen);
        _QZwError = mapErrMapNotOpen;
        return list;
    }
    if (map->isReadOnly()) {
        subreq::refuseAll(list, mapErrMapReadOnly);
        _QZwError = mapErrMapReadOnly;
        return list;
    }
    int firstError = 0;
    auto refuse = [&](int i, int code) {
        list->errors[i] = QZwErrorInfo{code, 0};
        list->result = -1;
        if (firstError == 0) firstError = code;
    };
    App* app = requester(info);
    map->beginBatchMode(batchCreate);
    for (int i = 0; i < count; ++i) {
        const QZwSubmapCreateInfo& item = submaps->submaps[i];
        MapObject* parent = nullptr;
        bool made = false;
        if (!resolveParent(map, item.parentObject, &parent, &made)) {
            SUBREQ_TRACE(kFailure, 135, "qzwCreateSubmaps: Object does not exist.");
            refuse(i, mapErrNoObject);
            continue;
        }
        Submap* submap = map->createSubmap(app, parent, item.submapPolicy, item.submapType, item.submapName,
                                           item.layout, static_cast<int>(item.flags));
        if (submap == nullptr) {
            int error = _QZwError != 0 ? _QZwError : mapErrNoMemory;
            SUBREQ_TRACE_ERROR(136, "qzwCreateSubmaps");
            dropMadeParent(parent, made);
            refuse(i, error);
            continue;
        }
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
    SubmapLookup found;
    *failed = true;
    found.map = requestMap(mapInfo);
    if (found.map == nullptr) {
        notOpen();
        _QZwError = mapErrMapNotOpen;
        return found;
    }
    if (testReadOnly && found.map->isReadOnly()) {
        _QZwError = mapErrMapReadOnly;
        return found;
    }
    // Ids travel as unsigned long; one beyond the submap id space names none.
    if (submapId <= 0xffffffffUL) found.submap = found.map->findSubmap(static_cast<unsigned int>(submapId));
    if (found.submap == nullptr) {
        notFound();
        _QZwError = mapErrNoSubmap;
        return found;
    }
    *failed = false;
    return found;
}

bool permitted(AppInfo* info, Submap* submap) { return submap->allowsApp(requester(info), nullptr); }

}  // namespace

int qzwDeleteSubmap(AppInfo* info, QZwMapInfo* mapInfo, unsigned long submapId) {
    _QZwError = 0;
    bool failed = false;
    SubmapLookup at = lookUp(
        mapInfo, submapId, true, [] { SUBREQ_TRACE(kFailure, 138, "qzwDeleteSubmap: Map not open."); },
        [] { SUBREQ_TRACE(kFailure, 140, "qzwDeleteSubmap: Submap not found."); }, &failed);
    if (failed) return -1;
    if (at.submap->isRootSubmap()) {
        SUBREQ_TRACE(kFailure, 141, "qzwDeleteSubmap: Root submap cannot be deleted.");
        _QZwError = mapErrSubmapRefusesDelete;
        return -1;
    }
    if (!permitted(info, at.submap)) {
        SUBREQ_TRACE(kFailure, 142, "qzwDeleteSubmap: Submap permission denied.");
        _QZwError = mapErrSubmapRefusesDelete;
        return -1;
    }
    at.map->deleteInProgress = 1;
    at.map->deleteByApplication = 1;
    int rc = at.map->deleteSubmap(at.submap);
    at.map->deleteInProgress = 0;
    at.map->deleteByApplication = 0;
    if (rc < 0) {
        SUBREQ_TRACE_ERROR(143, "qzwDeleteSubmap");
        return -1;
    }
    _QZwError = 0;
    return 0;
}

int qzwDisplaySubmap(AppInfo*, QZwMapInfo* mapInfo, unsigned long submapId) {
    _QZwError = 0;
    bool failed = false;
    SubmapLookup at = lookUp(
        mapInfo, submapId, false, [] { SUBREQ_TRACE(kFailure, 145, "qzwDisplaySubmap: Map not open."); },
        [] { SUBREQ_TRACE(kFailure, 146, "qzwDisplaySubmap: Submap not found."); }, &failed);
    if (failed) return -1;
    at.submap->display(nullptr);
    _QZwError = 0;
    return 0;
}

QZwSubmapInfo* qzwGetSubmapInfo(AppInfo*, QZwMapInfo* mapInfo, unsigned long submapId) {
    _QZwError = 0;
    bool failed = false;
    SubmapLookup at = lookUp(
        mapInfo, submapId, false, [] { SUBREQ_TRACE(kFailure, 148, "qzwGetSubmapInfo: Map not open."); },
        [] { SUBREQ_TRACE(kFailure, 149, "qzwGetSubmapInfo: Submap not found."); }, &failed);
    if (failed) return nullptr;
    QZwSubmapInfo* result = at.submap->createSubmapInfo();
    if (result == nullptr) {
        SUBREQ_TRACE(kFailure, 150, "qzwGetSubmapInfo: Out of memory.");
        _QZwError = mapErrNoMemory;
    }
    return result;
}

int qzwSetSubmapName(AppInfo* info, QZwMapInfo* mapInfo, unsigned long submapId, const char* name) {
    _QZwError = 0;
    bool failed = false;
    SubmapLookup at = lookUp(
        mapInfo, submapId, true, [] { SUBREQ_TRACE(kFailure, 157, "qzwSetSubmapName: Map not open."); },
        [] { SUBREQ_TRACE(kFailure, 159, "qzwSetSubmapName: Submap not found."); }, &failed);
    if (failed) return -1;
    if (!permitted(info, at.submap)) {
        SUBREQ_TRACE(kFailure, 160, "qzwSetSubmapName: Submap permission denied.");
        _QZwError = mapErrSubmapRefusesDelete;
        return -1;
    }
    if (at.submap->setName(name, true) < 0) {
        SUBREQ_TRACE_ERROR(161, "qzwSetSubmapName");
        return -1;
    }
    _QZwError = 0;
    return 0;
}

int qzwCloseSubmap(AppInfo* info, QZwMapInfo* mapInfo, unsigned long submapId) {
    _QZwError = 0;
    SUBREQ_TRACE(kAnnounce, 164, "Calling qzwCloseSubmap.");
    bool failed = false;
    SubmapLookup at = lookUp(
        mapInfo, submapId, false, [] { SUBREQ_TRACE(kFailure, 165, "qzwCloseSubmap: Map not open."); },
        [] { SUBREQ_TRACE(kFailure, 166, "qzwCloseSubmap: Submap not found."); }, &failed);
    if (failed) return -1;
    if (!permitted(info, at.submap)) {
        SUBREQ_TRACE(kFailure, 167, "qzwCloseSubmap: Submap permission denied.");
        _QZwError = mapErrSubmapRefusesDelete;
        return -1;
    }
    if (at.submap->isRootSubmap()) {
        SUBREQ_TRACE(kFailure, 168, "qzwCloseSubmap: Root submap cannot be closed.");
        _QZwError = mapErrSubmapRefusesDelete;
        return -1;
    }
    if (!at.submap->isDisplayed()) {
        SUBREQ_TRACE(kFailure, 169, "qzwCloseSubmap: Submap not open.");
        _QZwError = mapErrWindowLast;
        return -1;
    }
    if (at.submap->closeSubmapAndWindows() < 0) {
        SUBREQ_TRACE_ERROR(170, "qzwCloseSubmap");
        return -1;
    }
    _QZwError = 0;
    return 0;
}

int qzwCloseSubmapWindow(AppInfo* info, QZwMapInfo* mapInfo, unsigned long submapId) {
    _QZwError = 0;
    SUBREQ_TRACE(kAnnounce, 171, "Calling qzwCloseSubmapWindow.");
    bool failed = false;
    SubmapLookup at = lookUp(
        mapInfo, submapId, false, [] { SUBREQ_TRACE(kFailure, 172, "qzwCloseSubmapWindow: Map not open."); },
        [] { SUBREQ_TRACE(kFailure, 173, "qzwCloseSubmapWindow: Submap not found."); }, &failed);
    if (failed) return -1;
    if (!permitted(info, at.submap)) {
        SUBREQ_TRACE(kFailure, 174, "qzwCloseSubmapWindow: Submap permission denied.");
        _QZwError = mapErrSubmapRefusesDelete;
        return -1;
    }
    if (!at.submap->isDisplayed()) {
        SUBREQ_TRACE(kFailure, 175, "qzwCloseSubmapWindow: Submap not open.");
        _QZwError = mapErrWindowLast;
        return -1;
    }
    if (at.submap->closeSubmapWindow() < 0) {
        SUBREQ_TRACE_ERROR(176, "qzwCloseSubmapWindow");
        return -1;
    }
    _QZwError = 0;
    return 0;
}

int qzwIsSubmapDisplayed(AppInfo* info, QZwMapInfo* mapInfo, unsigned long submapId) {
    _QZwError = 0;
    SUBREQ_TRACE(kAnnounce, 177, "Calling qzwIsSubmapDisplayed.");
    bool failed = false;
    SubmapLookup at = lookUp(
        mapInfo, submapId, false, [] { SUBREQ_TRACE(kFailure, 178, "qzwIsSubmapDisplayed: Map not open."); },
        [] { SUBREQ_TRACE(kFailure, 179, "qzwIsSubmapDisplayed: Submap not found."); }, &failed);
    if (failed) return -1;
    if (!permitted(info, at.submap)) {
        SUBREQ_TRACE(kFailure, 180, "qzwIsSubmapDisplayed: Submap permission denied.");
        _QZwError = mapErrSubmapRefusesDelete;
        return -1;
    }
    if (!at.submap->isDisplayed()) return 0;
    return at.submap->isOpenInView() ? 1 : 0;
}

QZwSubmapList* qzwListSubmaps(AppInfo*, QZwMapInfo* mapInfo, const char* appName, int submapType,
                              QZwFieldBindList* parents) {
    _QZwError = 0;
    Map* map = requestMap(mapInfo);
    if (map == nullptr) {
        SUBREQ_TRACE(kFailure, 152, "qzwListSubmaps: Map not open.");
        _QZwError = mapErrMapNotOpen;
        return nullptr;
    }
    App* app = nullptr;
    if (appName != nullptr && appmgr != nullptr) {
        app = appName[0] != '\0' ? appmgr->findApp(appName) : nullptr;
        if (app == nullptr) {
            SUBREQ_TRACE(kFailure, 153, "qzwListSubmaps: Application not found.");
            _QZwError = mapErrNoApplication;
            return nullptr;
        }
    }
    SubmapList* found = map->listSubmaps(app, submapType, parents);
    if (found == nullptr) {
        if (_QZwError == 0) _QZwError = mapErrNoMemory;
        SUBREQ_TRACE_ERROR(154, "qzwListSubmaps");
        return nullptr;
    }
    QZwSubmapList* result = Submap::createSubmapInfoList(found);
    delete found;
    if (result == nullptr) {
        SUBREQ_TRACE(kFailure, 155, "qzwListSubmaps: Out of memory.");
        _QZwError = mapErrNoMemory;
        return nullptr;
    }
    _QZwError = 0;
    return result;
}

int qzwAckUserSubmapCreate(AppInfo* info, QZwMapInfo* mapInfo, unsigned long submapId, unsigned long symbolId) {
    _QZwError = 0;
    Map* map = requestMap(mapInfo);
    if (map == nullptr) {
        SUBREQ_TRACE(kFailure, 163, "qzwAckUserSubmapCreate: Map not open.");
        _QZwError = mapErrMapNotOpen;
        return -1;
    }
    MapSymbol* symbol = symbolId <= 0xffffffffUL ? map->findMapSymbol(static_cast<unsigned int>(symbolId)) : nullptr;
    // An id the submap id space cannot hold is no answer at all.
    int answer = submapId <= 0xffffffffUL ? static_cast<int>(submapId) : 0;
    return MapSymbol::ackUserSubmapCreate(symbol, requester(info), answer);
}
