// The read-write map and its snapshots over the real map database, the real
// object database, the real atlas and the real timer list in an Xt
// application context; the map's own operations are the fake's, answered
// from the map's members (the record, the atlas, the close time), and the
// applications are fakes whose acknowledgements the test scripts.
#pragma once

// Before the X headers, whose macros clash with its names.
#include <gtest/gtest.h>

#include <X11/Intrinsic.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "appmgr/AppManager.h"
#include "appmgr/Events.h"
#include "layout/MapDb.h"
#include "layout/MapDbRecords.h"
#include "model/ActiveMap.h"
#include "model/Atlas.h"
#include "model/ModelTypes.h"
#include "model/Selection.h"
#include "model/Snapshot.h"
#include "objdb_setup.h"
#include "qzdbm.h"
#include "qzguitest_fakes.h"
#include "qzlookup.h"
#include "qztest.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"
#include "registration/App.h"
#include "registration/XTimer.h"

namespace activetest {

// Sets up an atlas, a timer list and an Xt application context over the real databases, and
// answers the calls of Map and AppManager with handlers that work on the objects' own members.
// SetUp() installs the map handlers before the atlas is made, and the first addApp() installs the
// manager's. A test scripts a close by queueing a function with duringWait(); waitFor then runs
// the Xt loop, the function calls acknowledge(), and the last awaited answer reaches the map's
// closeAckDone(). The handlers read the fixture's fields when they are called, so a test can
// change those between steps.
template <class T>
T* self(const void* p) {
    return const_cast<T*>(static_cast<const T*>(p));
}

// One application connection as the application manager keeps it for the
// close acknowledgement.
struct Connection {
    App* app = nullptr;
    // Zero means the application has not answered since the last reset.
    int acks = 0;
    // Zero means that no close time was reported, which mapCloseTime skips.
    time_t reported = 0;
};

class ActiveMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LANG", "C", 1);
        setenv("TZ", "UTC", 1);
        tzset();
        ASSERT_TRUE(qztest::openObjectDatabase());
        qzfake::clear();
        // The handlers have to be in place before a Map is constructed, because the constructor's
        // handler sets atlas_ and selectionList_.
        installMap();
        XtToolkitInitialize();
        appContext = XtCreateApplicationContext();
        timers = new XTimer(appContext);
        atlas = new Atlas(0, 15, 600, 500, closeTimeout, 30);
    }

    void TearDown() override {
        if (atlas) {
            // The current map goes first, without a close wait.
            Map* current = atlas->currentMap;
            // With the pointer cleared first, the atlas no longer leads to a map that is being
            // destroyed. The atlas itself is deleted after the map, since the destructor's handler
            // still reads atlas_->currentMap.
            atlas->currentMap = nullptr;
            delete current;
            delete atlas;
        }
        for (auto& a : apps) delete a.second.app;
        AppManager::appmgr = nullptr;
        appmgr = nullptr;
        // The timer list was built on this context, so it goes before the context is destroyed.
        delete timers;
        XtDestroyApplicationContext(appContext);
        qzfake::clear();
    }

    // ---- the map's fake answered from its members ----------------------------
    void installMap() {
        using qzfake::onCall;
        onCall<void, Atlas*>("Map::Map", [](const void* p, Atlas* a) {
            Map* m = self<Map>(p);
            m->atlas_ = a;
            m->selectionList_ = new SelectionList(m);
        });
        onCall<void>("Map::~Map", [](const void* p) {
            Map* m = self<Map>(p);
            if (m->record_) {
                // The database handle is held in the record, so it is closed before the record is
                // freed. A record without an open database is only freed.
                if (m->record_->db) closeMapInfo(m->record_);
                freeMapInfo(m->record_);
                m->record_ = nullptr;
            }
            delete m->selectionList_;
            m->selectionList_ = nullptr;
            // The pointer is cleared only when it names this map, so deleting a snapshot leaves
            // the atlas's current map in place.
            if (m->atlas_ && m->atlas_->currentMap == m) m->atlas_->currentMap = nullptr;
        });
        onCall<mapinfo*>("Map::record", [](const void* p) { return self<Map>(p)->record_; });
        onCall<void, mapinfo*>("Map::setRecord", [](const void* p, mapinfo* r) { self<Map>(p)->record_ = r; });
        onCall<void>("Map::setEmptyRecord", [](const void* p) {
            Map* m = self<Map>(p);
            if (m->record_) {
                if (m->record_->db) closeMapInfo(m->record_);
                freeMapInfo(m->record_);
            }
            m->record_ = new mapinfo;
            // The placeholder bit makes isLoaded answer false although a record exists.
            m->record_->state = mapPlaceholder;
        });
        onCall<Atlas*>("Map::atlas", [](const void* p) { return self<Map>(p)->atlas_; });
        onCall<bool>("Map::isOpen", [](const void* p) { return rec(p) && rec(p)->db; });
        onCall<bool>("Map::isLoaded", [](const void* p) { return rec(p) && !(rec(p)->state & mapPlaceholder); });
        // The read-only bit counts only while the database is open; a closed record with the bit
        // set still answers false.
        onCall<bool>("Map::isReadOnly",
                     [](const void* p) { return rec(p) && rec(p)->db && (rec(p)->state & mapReadOnly); });
        // This handler and the plain getters after it use the record unchecked, so a map needs one
        // before they are called. isOpen, isLoaded and isReadOnly answer false without a record.
        onCall<const char*>("Map::mapName", [](const void* p) -> const char* { return rec(p)->name; });
        onCall<const char*>("Map::snapshotName", [](const void* p) -> const char* { return rec(p)->snapshotName; });
        onCall<const char*>("Map::snapshotDirectory",
                            [](const void* p) -> const char* { return rec(p)->snapshotDir; });
        onCall<time_t>("Map::creationTime", [](const void* p) { return rec(p)->creationTime; });
        onCall<time_t>("Map::lastClosedTime", [](const void* p) { return rec(p)->lastClosedTime; });
        onCall<MapAppInfo*>("Map::appEntries", [](const void* p) { return rec(p)->appList; });
        bit("isSnapshot", nullptr, mapSnapshot);
        // Batch mode has no setter of this kind; beginBatchMode and endBatchMode below switch its
        // bit.
        bit("isBatchMode", nullptr, mapBatch);
        bit("isClosing", "Map::setClosing", mapClosing);
        bit("isLayoutOn", "Map::setLayoutOn", mapLayoutOn);
        bit("isUserPlaneShown", "Map::setUserPlaneShown", mapShowUserPlane);
        onCall<void>("Map::setPlaceholder", [](const void* p) { rec(p)->state |= mapPlaceholder; });
        onCall<int, int>("Map::beginBatchMode", [](const void* p, int) {
            rec(p)->state |= mapBatch;
            return 0;
        });
        onCall<int, int>("Map::endBatchMode", [](const void* p, int) {
            rec(p)->state &= ~static_cast<unsigned int>(mapBatch);
            return 0;
        });
        onCall<time_t>("Map::closeTime", [](const void* p) { return self<Map>(p)->closeTime_; });
        onCall<void, time_t>("Map::setCloseTime", [](const void* p, time_t t) { self<Map>(p)->closeTime_ = t; });
        onCall<SelectionList*>("Map::selectionList", [](const void* p) { return self<Map>(p)->selectionList_; });
        onCall<Clipboard*>("Map::clipboard", [](const void* p) { return self<Map>(p)->clipboard_; });
        onCall<int>("Map::updateMapTitles", [this](const void*) { return titlesResult; });
        onCall<QZwMapInfo*>("Map::createMapInfo", [](const void* p) {
            // Each call allocates a new structure, with its own copy of the name, for the caller
            // to release. Members not set here stay zero, and a null name becomes an empty string.
            auto* info = static_cast<QZwMapInfo*>(calloc(1, sizeof(QZwMapInfo)));
            info->map_name = strdup(rec(p)->name ? rec(p)->name : "");
            info->permissions = 2;
            info->creation_time = rec(p)->creationTime;
            info->last_closed_time = rec(p)->lastClosedTime;
            return info;
        });
    }

    // ---- the application manager and its connections -------------------------
    // An application interested in the given events; the manager exists from
    // the first one on.
    App* addApp(const char* name, std::initializer_list<int> events) {
        App* a = new App;
        // The pointer is kept without a copy, so the name has to outlive the App; a string literal
        // does.
        a->name_ = const_cast<char*>(name);
        for (int e : events) a->eventInterest_[e] = 1;
        apps[name].app = a;
        appList.add(a);
        installManager();
        return a;
    }

    // Running this again for each new application is enough to keep it right, because the handlers
    // walk apps at the time of the call and so include applications added later.
    void installManager() {
        using qzfake::onCall;
        // Any non-null handle; the fake's global is a store of its own.
        AppManager::appmgr = reinterpret_cast<AppManager*>(&appList);
        appmgr = AppManager::appmgr;
        onCall<AppList*>("AppManager::appList", [this](const void*) { return &appList; });
        onCall<int, int>("AppManager::countInterestedApps", [this](const void*, int kind) {
            // Each application adds at most one, whatever its interest count: interests of 3, 0
            // and 1 give 2.
            int n = 0;
            for (auto& a : apps) n += a.second.app->eventInterest(kind) > 0;
            return n;
        });
        onCall<void>("AppManager::resetMapCloseAcks", [this](const void*) {
            for (auto& a : apps) a.second.acks = 0, a.second.reported = 0;
        });
        onCall<void>("AppManager::ackAllMapClose", [this](const void*) {
            // This counts an answer for every application, interested or not, but reports no time
            // and does not call closeAckDone() as acknowledge() does.
            for (auto& a : apps) ++a.second.acks;
        });
        onCall<time_t>("AppManager::mapCloseTime", [this](const void*) {
            time_t earliest = 0;
            for (auto& a : apps)
                if (a.second.app->eventInterest(qzwMapClose) > 0 && a.second.reported &&
                    (!earliest || a.second.reported < earliest))
                    earliest = a.second.reported;
            return earliest;
        });
        // The nested event loop: X events and time-outs one at a time.
        onCall<void, int*>("AppManager::waitFor", [this](const void*, int* flag) {
            ++waits;
            // The deadline is looked at between events only, since XtAppProcessEvent blocks until
            // it has something to handle. The flag therefore has to be set by something the loop
            // dispatches, such as a time-out.
            time_t giveUp = time(nullptr) + 30;
            while (!*flag && time(nullptr) < giveUp) XtAppProcessEvent(appContext, XtIMAll);
            EXPECT_NE(0, *flag) << "the wait never ended";
        });
    }

    // An application's acknowledgement as the request handler passes it on:
    // the close time when earlier, and the map's closeAckDone once every
    // interested connection answered.
    void acknowledge(const char* name, time_t closedAt) {
        // The name must have gone through addApp(), because the lookup would otherwise insert an
        // entry with a null app that the loop below dereferences.
        Connection& c = apps[name];
        ++c.acks;
        if (closedAt && (!c.reported || closedAt < c.reported)) c.reported = closedAt;
        // With two interested applications, the first answer returns here because the other still
        // has zero acks; the second gets past the loop. Applications without interest in the close
        // never hold it up.
        for (auto& a : apps)
            if (a.second.app->eventInterest(qzwMapClose) > 0 && a.second.acks == 0) return;
        if (auto* m = static_cast<ActiveMap*>(atlas->map())) m->closeAckDone();
    }

    // Runs f from inside the next wait, as an application message would.
    void duringWait(std::function<void()> f) {
        // There is one slot, so a second call before the time-out fires replaces the first
        // function.
        pending = std::move(f);
        XtAppAddTimeOut(appContext, 0, [](XtPointer me, XtIntervalId*) {
            auto* t = static_cast<ActiveMapTest*>(me);
            // Moving the function out before running it lets it call duringWait() again without
            // overwriting itself.
            auto run = std::move(t->pending);
            if (run) run();
        }, this);
    }

    // ---- maps on disk ---------------------------------------------------------
    // A map made in the map database alone, closed again.
    static void diskMap(const char* name, const std::vector<std::pair<const char*, QZwObjectId>>& appObjects = {}) {
        mapinfo* m = createMap(name, "on disk");
        ASSERT_NE(nullptr, m) << mapDbErrorText();
        // The tail points at the link to fill next, so the first entry needs no special case and
        // the list keeps the order of appObjects.
        MapAppInfo** tail = &m->appList;
        for (auto& a : appObjects) {
            *tail = new MapAppInfo;
            (*tail)->appName = strdup(a.first);
            (*tail)->appObjectId = a.second;
            tail = &(*tail)->next;
        }
        // The application entries exist only in memory until this store, which therefore comes
        // before the close.
        ASSERT_EQ(0, storeMapInfo(m));
        closeMapInfo(m);
        freeMapInfo(m);
    }

    // Moves a snapshot to another directory and creation time, so that
    // several can exist without a second passing between them.
    static void backdateSnapshot(const std::string& map, const std::string& dir, const std::string& newDir,
                                 time_t when) {
        std::string mapPath = _QZmapdbDirName() + std::string("/") + map;
        ASSERT_EQ(0, rename((mapPath + "/" + dir).c_str(), (mapPath + "/" + newDir).c_str()));
        QZ_dbm_db* snap = _QZ_dbm_db_open(mapPath.c_str(), "snapinfo", O_RDWR, 0, decodeMapInfo, encodeMapInfo);
        ASSERT_NE(nullptr, snap);
        auto* r = static_cast<mapinfo*>(_QZ_dbm_db_get(snap, dir.data(), static_cast<int>(dir.size())));
        ASSERT_NE(nullptr, r);
        // Snapshot records are keyed by directory name, so the directory on disk, this member and
        // the key all have to change together. The key is the name's bytes without the terminating
        // null.
        replaceString(&r->snapshotDir, newDir.c_str());
        r->creationTime = when;
        EXPECT_EQ(0, _QZ_dbm_db_delete(snap, dir.data(), static_cast<int>(dir.size())));
        EXPECT_EQ(0, _QZ_dbm_db_store(snap, newDir.data(), static_cast<int>(newDir.size()), r));
        freeMapInfo(r);
        _QZ_dbm_db_close(snap);
    }

    static std::vector<std::string> callNames(const std::string& prefix) {
        std::vector<std::string> out;
        // The match is anchored at the start, so "Map::" keeps "Map::record" but not a name that
        // has it further in. Call order is kept.
        for (const qzfake::Call& c : qzfake::calls())
            if (c.name.compare(0, prefix.size(), prefix) == 0) out.push_back(c.name);
        return out;
    }
    static size_t count(const std::string& name) { return qzfake::callsTo(name).size(); }

    static mapinfo* rec(const void* p) { return self<Map>(p)->record_; }

    // The test name comes without "Map::" and the setter's name with it. The getter returns the
    // masked bit, not 1, and 0 without a record; the setter needs a record and only ever sets the
    // bit.
    void bit(const char* test, const char* set, unsigned int b) {
        qzfake::onCall<unsigned int>(std::string("Map::") + test,
                                     [b](const void* p) { return rec(p) ? rec(p)->state & b : 0u; });
        if (set) qzfake::onCall<void>(set, [b](const void* p) { rec(p)->state |= b; });
    }

    // SetUp() passes this to the atlas, so another value has to be in place before SetUp() runs.
    int closeTimeout = 1;
    int titlesResult = 0;
    // Counts the calls of waitFor, so a test can tell whether a close waited at all.
    int waits = 0;
    XtAppContext appContext = nullptr;
    XTimer* timers = nullptr;
    Atlas* atlas = nullptr;
    AppList appList;
    // The entries hold the App pointers that TearDown() deletes.
    std::map<std::string, Connection> apps;
    std::function<void()> pending;
};

}  // namespace activetest
