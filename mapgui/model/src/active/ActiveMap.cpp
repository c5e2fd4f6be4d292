// The read-write map: creation and opening in the map database, becoming the
// atlas's current map, rename and copy with the applications' own objects,
// the synchronisation count, the close with its acknowledgement wait, the
// events about the map, and the snapshots kept beside it.
#include "model/ActiveMap.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include "appmgr/AppManager.h"
#include "appmgr/Events.h"
#include "classes/DisplayShell.h"
#include "dialogs/Dialog.h"
#include "layout/MapDb.h"
#include "model/Atlas.h"
#include "model/Clipboard.h"
#include "model/Containers.h"
#include "model/Exit.h"
#include "model/Selection.h"
#include "model/Snapshot.h"
#include "qztl.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"
#include "registration/App.h"
#include "registration/MenuBarManager.h"
#include "registration/ObjMenuManager.h"
#include "registration/XTimer.h"

namespace {

constexpr int kLog = 80;

// An application object's selection name: "<application> [<map>]".
void appObjectName(char* buf, size_t size, const char* appName, const char* mapName) {
    // Each name is cut to 126 bytes, so the longest result is 126 + 2 + 126 + 1 = 255 bytes plus
    // the terminator, which fits the 260-byte buffers of the callers.
    snprintf(buf, size, "%.126s [%.126s]", appName ? appName : "", mapName ? mapName : "");
}

// Calls f(app) for every registered application interested in the event.
template <class F>
void forInterestedApps(int kind, F f) {
    if (!appmgr) return;
    AppList* apps = appmgr->appList();
    if (!apps) return;
    _ListIter it(static_cast<_List*>(apps));
    while (void* p = ++it) {
        App* app = static_cast<App*>(p);
        if (app->eventInterest(kind) > 0) f(app);
    }
}

// A new object of the object database with every field of the entry's
// application object except its selection name, named for the copy.
QZwObjectId copyAppObject(ActiveMap* map, MapAppInfo* entry, const char* copyMapName) {
    if (!entry) {
        debugMessage("ActiveMap::copyAppObject: No application information.");
        return 0;
    }
    if (!entry->appObjectId) {
        debugMessage("ActiveMap::copyAppObject: No application object.");
        return 0;
    }
    // The version passed is snapshotTime(), which is 0 for an ActiveMap; object snapshots are kept
    // under the creationTime of their map snapshot instead (see createSnapshot).
    QZwFieldBindList* values =
        _QZwDbGetFieldValues(static_cast<QZwDatabaseVersion>(map->snapshotTime()), entry->appObjectId);
    if (!values) {
        debugMessage("ActiveMap::copyAppObject: No application object fields.");
        return 0;
    }
    char name[260];
    appObjectName(name, sizeof name, entry->appName, copyMapName);
    QZwObjectId copy = QZwDbCreateObjectBySelectionName(name);
    if (!copy) {
        debugMessage("ActiveMap::copyAppObject: Cannot create application object.");
        QZwDbFreeFieldBindList(values);
        return 0;
    }
    QZwFieldId selectionName = map->atlas() ? map->atlas()->selectionNameField() : 0;
    for (int i = 0; i < values->count; ++i) {
        const QZwFieldBinding& b = values->fields[i];
        // The copy was created under its own selection name; copying this field too would put the
        // source object's name over it.
        if (b.field_id == selectionName) continue;
        // A field that cannot be set is logged and passed over, so the returned object may lack
        // some values.
        if (QZwDbSetFieldValue(copy, b.field_id, b.field_val) < 0)
            QZuLogS(kLog, 2, "qzw", 4, 0, "Cannot copy application object field value.");
    }
    QZwDbFreeFieldBindList(values);
    return copy;
}

}  // namespace

// ---- construction -------------------------------------------------------------

ActiveMap::ActiveMap(Atlas* atlas, const char* name, const char* statusRules, const char* comments, int layoutStyle,
                     int makeCurrentNow)
    : Map(atlas) {
    if (comments && !*comments) comments = nullptr;
    mapinfo* made = ::createMap(name, comments);
    if (!made) {
        // A constructor has no result to return, so a failed creation shows only as an empty
        // record, which the caller has to test for.
        setEmptyRecord();
        return;
    }
    setRecord(made);
    if (!isOpen()) {
        debugMessage("ActiveMap::ActiveMap(create): Map not open.");
        return;
    }
    statusProp(statusRules, true);
    setLayoutOn();
    setUserPlaneShown();
    // The root submap is made and chosen as home inside this batch. It is makeCurrent that ends
    // the batch, after the map has been displayed.
    beginBatchMode(batchCreate);
    Submap* root = createRootSubmap(layoutStyle);
    homeSubmap(root, false);
    write();
    // Otherwise the creation batch stays open for the caller.
    if (makeCurrentNow) makeCurrent();
}

ActiveMap::ActiveMap(Atlas* atlas, const char* name, int readOnly) : Map(atlas) {
    mapinfo* opened = ::openMap(name, readOnly);
    if (!opened) {
        setEmptyRecord();
        return;
    }
    setRecord(opened);
    if (!isOpen()) {
        debugMessage("ActiveMap::ActiveMap(open): Map not open.");
        return;
    }
    construct();
    makeCurrent();
}

ActiveMap::~ActiveMap() {
    // Emptying the clipboard deletes its copies through this map's own calls:
    // done here, while they still dispatch to it, never from the base's
    // destructor (a map deleted without its close reached a pure call).
    if (clipboard()) clipboard()->clear();
    // Deletes the open snapshot while this map's members are still whole, because the snapshot's
    // destructor writes to currentSnapshot_.
    closeOpenSnapshot();
    // Every dialog is told once; those that only hide (help, legend, the
    // available maps) stay listed for the next map.
    if (isLoaded() && atlas() && atlas()->map() == this) Dialog::closeAllDialogs();
    if (cachedSnapshots) freeMapInfoList(cachedSnapshots);
    cachedSnapshots = nullptr;
    if (createdSnapshot) freeMapInfo(createdSnapshot);
    createdSnapshot = nullptr;
}

const char* ActiveMap::name() {
    return record() ? mapName() : nullptr;
}

long ActiveMap::snapshotTime() {
    return 0;
}

void ActiveMap::makeCurrent() {
    // A map that is already the atlas's current one returns here, so a repeated call sends no
    // second open event.
    if (!isLoaded() || !atlas() || atlas()->map() == this) return;
    atlas()->setMap(this);
    sendMapOpenEvent();
    display();
    // The creating constructor leaves its batch open up to this point; a map merely opened from
    // the database normally has none to end.
    if (isBatchMode()) endBatchMode(batchCreate);
}

// ---- rename and copy --------------------------------------------------------------

int ActiveMap::rename(const char* newName) {
    if (!isOpen()) {
        debugMessage("ActiveMap::rename: Map not open.");
        return -1;
    }
    if (isReadOnly()) {
        debugMessage("ActiveMap::rename: Map not read-write.");
        return -1;
    }
    const char* current = name();
    // A name that collates equal to the current one succeeds without touching the database. A null
    // name is not caught here and goes on to ::renameMap.
    if (newName && current && strcoll(newName, current) == 0) return 0;
    // The map record is renamed first, so a refusal returns before any application object has
    // changed. After that, an object that cannot be renamed is only logged and the result is still
    // 0.
    if (::renameMap(record(), newName) < 0) return -1;
    for (MapAppInfo* e = appEntries(); e; e = e->next) {
        char selection[260];
        appObjectName(selection, sizeof selection, e->appName, newName);
        if (QZwDbSetSelectionName(e->appObjectId, selection) < 0)
            QZuLogS(kLog, 2, "qzw", 4, 0, "Cannot rename application object.");
    }
    updateMapTitles();
    return 0;
}

int ActiveMap::copyMap(const char* copyName, const char* copyComments) {
    if (!isOpen()) {
        debugMessage("ActiveMap::copyMap: Map not open.");
        return -1;
    }
    mapinfo* copy = ::copyMapDb(record(), copyName, copyComments);
    if (!copy) return -1;
    objinfo* objects = listObjInfo(copy);
    // Without an atlas the list stays null, and the copied event is then sent with a null object
    // list.
    QZwObjectIdList* handled = atlas() ? atlas()->processDuplicatedObjects(objects) : nullptr;
    freeObjInfoList(objects);

    for (MapAppInfo* e = copy->appList; e; e = e->next) {
        // copyAppObject reads the entry's present id as the object to copy from, and the new id
        // then replaces it. On failure the entry is left with 0 and the loop goes on.
        e->appObjectId = copyAppObject(this, e, copyName);
        if (!e->appObjectId) QZuLogS(kLog, 2, "qzw", 4, 0, "Cannot copy application object.");
    }
    // Stored only after the loop, so that the new application object ids are written; storing
    // earlier would save the old ones.
    storeMapInfo(copy);
    closeMapInfo(copy);

    QZwMapInfo copyInfo = {};
    // The name is borrowed from the record, not copied, so the event has to go out before
    // freeMapInfo below.
    copyInfo.map_name = copy->name;
    copyInfo.permissions = 2;
    copyInfo.creation_time = copy->creationTime;
    copyInfo.last_closed_time = copy->lastClosedTime;
    copyInfo.root_submap_id = copy->rootSubmapId;
    sendMapCopiedEvent(&copyInfo, handled);
    if (handled) QZwDbFreeObjectIdList(handled);
    freeMapInfo(copy);
    return 0;
}

// ---- synchronisation ------------------------------------------------------------

int ActiveMap::beginMapSync() {
    _QZwError = 0;
    if (!isOpen()) {
        _QZwError = mapErrMapNotOpen;
        return -1;
    }
    // Synchronisations nest, and only the outermost pair has an effect: for begin, begin, end, end
    // the count runs 1, 2, 1, 0, and titles and change count are touched at the first and last
    // call alone.
    if (++syncCount == 1) {
        int rc = updateMapTitles();
        if (rc < 0) {
            // Refused: the application never ends this synchronisation, so
            // the count must not stay raised for it.
            --syncCount;
            _QZwError = mapErrNoWindowOpen;
            return rc;
        }
        if (selectionList()) selectionList()->bumpChangeCount();
    }
    return 0;
}

int ActiveMap::endMapSync() {
    _QZwError = 0;
    if (!isOpen()) {
        _QZwError = mapErrMapNotOpen;
        return -1;
    }
    // An end without a begin takes the count from 0 to -1; it is put back to 0 and reported as
    // success, so a later begin still counts from 1.
    if (--syncCount < 0) {
        syncCount = 0;
        return 0;
    }
    if (syncCount == 0) {
        updateMapTitles();
        if (selectionList()) selectionList()->bumpChangeCount();
    }
    return 0;
}

// ---- close ---------------------------------------------------------------------------

void ActiveMap::close() {
    // A close asked for from inside the wait (a nested event) leaves the
    // map to the close that waits.
    if (closeWaiting) return;
    setClosing();
    updateMapTitles();
    if (clipboard()) clipboard()->clear();
    // A provisional time: it is the one sent in the close event, and closeAckDone may replace it
    // with a time reported by the applications or with the last closed time.
    setCloseTime(time(nullptr));
    if (appmgr) {
        // Flag and acknowledgements are reset before the event goes out, because sendMapCloseEvent
        // can call closeAckDone at once; resetting afterwards would lose that answer.
        closeAcknowledged = 0;
        appmgr->resetMapCloseAcks();
        sendMapCloseEvent();
        int seconds = atlas() ? atlas()->closeTimeout() : 60;
        if (xtimer) {
            if (xtimer->isSuspended()) xtimer->resume();
            // This time-out bounds the wait below when an application never answers. Without an
            // atlas it is 60 seconds.
            closeAckTimer = xtimer->add(static_cast<unsigned int>(seconds), mapCloseAckTimeout, this);
        }
        // Interested applications whose connections all went before the
        // event could reach one leave nobody to answer.
        if (!closeAcknowledged && appmgr->allMapCloseAcked()) closeAckDone();
        // Without a pending time-out there is no wait, either because closeAckDone has just
        // removed it or because none could be started and nothing would bound the wait.
        if (closeAckTimer) {
            closeWaiting = 1;
            appmgr->waitFor(&closeAcknowledged);
            closeWaiting = 0;
        }
        // The time-out can still be pending here: when the event was acknowledged before the timer
        // was added, closeAckDone had nothing to remove.
        if (closeAckTimer && xtimer) xtimer->remove(closeAckTimer);
        closeAckTimer = nullptr;
        closeAcknowledged = 0;
    }
    if (menumgr) menumgr->mapClosed(this);
    if (objmenumgr) objmenumgr->mapClosed(this);
}

// Settles the close time and ends the wait in close(). A nonzero time from the application manager
// wins; when it is 0, the map's last closed time replaces the provisional one set by close().
void ActiveMap::closeAckDone() {
    if (closeAckTimer && xtimer) xtimer->remove(closeAckTimer);
    closeAckTimer = nullptr;
    if (appmgr) {
        time_t reported = appmgr->mapCloseTime();
        if (reported != 0)
            setCloseTime(reported);
        else if (record())
            setCloseTime(lastClosedTime());
    }
    closeAcknowledged = 1;
}

void mapCloseAckTimeout(XtPointer data, XtIntervalId* timerId) {
    auto* map = static_cast<ActiveMap*>(data);
    // Xt drops a time-out as it fires, so its id is only forgotten here, and closeAckTimer is
    // cleared below to keep closeAckDone from removing it again.
    if (xtimer && timerId) xtimer->forget(*timerId);
    // The record went with the fired time-out.
    if (map) map->closeAckTimer = nullptr;
    if (appmgr) appmgr->ackAllMapClose();
    if (map) map->closeAckDone();
}

// ---- events ----------------------------------------------------------------------------

void ActiveMap::sendMapOpenEvent() {
    if (!appmgr || appmgr->countInterestedApps(qzwMapOpen) <= 0) return;
    QZwMapInfo* info = createMapInfo();
    if (!info) return;
    // All applications share the one info, which is freed after the loop, but each gets its own
    // configuration values for this map.
    forInterestedApps(qzwMapOpen, [&](App* app) { app->sendMapOpen(info, app->configValues(this)); });
    QZwFreeMapInfo(info);
}

void ActiveMap::sendMapCloseEvent() {
    if (!appmgr) return;
    // With nobody to answer, the map acknowledges its own close; otherwise close() would sit out
    // the whole time-out. The same holds when no info can be made.
    if (appmgr->countInterestedApps(qzwMapClose) <= 0) {
        closeAckDone();
        return;
    }
    QZwMapInfo* info = createMapInfo();
    if (!info) {
        closeAckDone();
        return;
    }
    long when = static_cast<long>(closeTime());
    forInterestedApps(qzwMapClose, [&](App* app) { app->sendMapClose(info, when); });
    QZwFreeMapInfo(info);
}

void ActiveMap::sendMapCopiedEvent(QZwMapInfo* copyInfo, QZwObjectIdList* objectIds) {
    if (!appmgr || appmgr->countInterestedApps(qzwMapCopy) <= 0) return;
    QZwMapInfo* info = createMapInfo();
    if (!info) return;
    forInterestedApps(qzwMapCopy, [&](App* app) { app->sendMapCopy(info, copyInfo, objectIds); });
    QZwFreeMapInfo(info);
}

// Unlike the other senders this one builds no info of its own: both arguments stay the caller's
// and are not freed here.
void ActiveMap::sendMapDeletedEvent(QZwMapInfo* mapInfo, QZwObjectIdList* objectIds) {
    if (!appmgr || appmgr->countInterestedApps(qzwMapDelete) <= 0) return;
    forInterestedApps(qzwMapDelete, [&](App* app) { app->sendMapDelete(mapInfo, objectIds); });
}

// ---- snapshots --------------------------------------------------------------------------

mapinfo* ActiveMap::snapshotList() {
    if (!isOpen()) return nullptr;
    // Each call reads the list anew and frees the previous one, so a pointer from an earlier call
    // must not be kept. The map owns the result.
    if (cachedSnapshots) freeMapInfoList(cachedSnapshots);
    cachedSnapshots = listSnapshots(record());
    return cachedSnapshots;
}

int ActiveMap::snapshotExists(const char* snapshotName) {
    if (!snapshotName) return 0;
    // A map without snapshots caches null, so the list is read again on each such call.
    if (!cachedSnapshots) snapshotList();
    for (mapinfo* s = cachedSnapshots; s; s = s->next)
        if (s->snapshotName && strcoll(s->snapshotName, snapshotName) == 0) return 1;
    return 0;
}

const char* ActiveMap::nextSnapshotName() {
    // The result lives in one static buffer and is overwritten by the next call.
    static char buffer[64];
    if (!cachedSnapshots) snapshotList();
    int largest = 0;
    for (mapinfo* s = cachedSnapshots; s; s = s->next) {
        int n = 0;
        // Names "Snapshot 3", "Snapshot 7" and "Nightly" give "Snapshot 8", and no match at all
        // gives "Snapshot 1". Text after the number is ignored, so "Snapshot 9 old" counts as 9.
        if (s->snapshotName && sscanf(s->snapshotName, "Snapshot %d", &n) == 1 && n > largest) largest = n;
    }
    // The largest number leaves no room above it: stay at it rather than wrap.
    snprintf(buffer, sizeof buffer, "Snapshot %d", largest < 2147483647 ? largest + 1 : largest);
    return buffer;
}

mapinfo* ActiveMap::createSnapshot(const char* snapshotName, const char* comments) {
    if (!isOpen() || isReadOnly()) return nullptr;
    // The map owns the record it returns, which lasts only until the next creation or the map's
    // destruction.
    if (createdSnapshot) freeMapInfo(createdSnapshot);
    createdSnapshot = ::createSnapshot(record(), snapshotName, comments);
    if (createdSnapshot) {
        // A snapshot has two halves, the map's and the object database's, tied by creationTime. If
        // the second cannot be taken, the first is deleted again and null is returned.
        if (_QZwDbTakeSnapshot(static_cast<QZwDatabaseVersion>(createdSnapshot->creationTime)) < 0) {
            QZuLogS(kLog, 4, "qzw", 4, 0, "Cannot create object database snapshot.");
            if (::deleteSnapshot(record(), createdSnapshot->snapshotDir) < 0)
                debugMessage("ActiveMap::createSnapshot: Cannot delete map snap.");
            freeMapInfo(createdSnapshot);
            createdSnapshot = nullptr;
        }
    }
    // The cached list is dropped even after a failure, so the next lookup reads the database.
    if (cachedSnapshots) freeMapInfoList(cachedSnapshots);
    cachedSnapshots = nullptr;
    return createdSnapshot;
}

Snapshot* ActiveMap::openSnapshot(const char* snapshotDirectory) {
    if (!isOpen()) return nullptr;
    DisplayShell* shell = _displayShellPtr;
    if (shell) shell->setOpeningSnapshot(true);
    auto* snapshot = new Snapshot(this, snapshotDirectory);
    if (shell) shell->setOpeningSnapshot(false);
    if (snapshot->isLoaded() && snapshot->isOpen()) {
        // currentSnapshot_ is not assigned in this method; the check expects it to have been set
        // while the Snapshot was being constructed.
        if (currentSnapshot_ != snapshot) debugMessage("ActiveMap::openSnapshot: Open snapshot mismatch!");
        return snapshot;
    }
    delete snapshot;
    QZuLogS(kLog, 4, "qzw", 4, 0, "Cannot open snapshot %s for map %s.", snapshotDirectory ? snapshotDirectory : "",
            name() ? name() : "");
    return nullptr;
}

int ActiveMap::deleteSnapshot(const char* snapshotDirectory) {
    if (!isOpen()) {
        debugMessage("ActiveMap::deleteSnapshot: Map not open.");
        return -1;
    }
    if (isReadOnly()) {
        debugMessage("ActiveMap::deleteSnapshot: Map not read-write.");
        return -1;
    }
    // Read before the deletion, because creationTime is needed afterwards to find the matching
    // object database snapshot.
    mapinfo* found = getSnapshotInfo(record(), snapshotDirectory);
    if (::deleteSnapshot(record(), snapshotDirectory) < 0) {
        if (found) freeMapInfo(found);
        return -1;
    }
    if (!found) {
        debugMessage("ActiveMap::deleteSnapshot: No snapshot database version.");
    } else {
        // The map's half is already gone, so a failure here is logged and the method still returns
        // 0.
        if (_QZwDbDeleteDatabase(static_cast<QZwDatabaseVersion>(found->creationTime)) < 0)
            QZuLogS(kLog, 4, "qzw", 4, 0, "Cannot delete object database snapshot: %s",
                    snapshotDirectory ? snapshotDirectory : "");
        freeMapInfo(found);
    }
    if (currentSnapshot_ && currentSnapshot_->record() && snapshotDirectory) {
        const char* open = currentSnapshot_->snapshotDirectory();
        if (open && strcoll(open, snapshotDirectory) == 0) closeOpenSnapshot();
    }
    return 0;
}

void ActiveMap::closeOpenSnapshot() {
    if (!currentSnapshot_) return;
    Snapshot* open = currentSnapshot_;
    delete open;  // its destructor clears currentSnapshot_
    currentSnapshot_ = nullptr;
}

void ActiveMap::setOpenSnapshot(Snapshot* snapshot) {
    // Registering a new snapshot deletes the one open before. The inequality test keeps a second
    // registration of the same snapshot from deleting it.
    if (currentSnapshot_ && currentSnapshot_ != snapshot) closeOpenSnapshot();
    currentSnapshot_ = snapshot;
}

void ActiveMap::clearOpenSnapshot() {
    // Only forgets the pointer: a delete here would hit a snapshot that is already running its
    // destructor.
    currentSnapshot_ = nullptr;
}
