// The real submaps on the real map, map database and object database, with
// a small stand-in for the elements around them: handlers on the recording
// fakes of the map objects, symbols and the submap window keep their state
// in the elements' own records and lists the way their classes do, and
// applications are fake records whose interests a test sets.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "appmgr/AppManager.h"
#include "layout/MapDb.h"
#include "layout/MapDbRecords.h"
#include "model/Atlas.h"
#include "model/ConnSymbol.h"
#include "model/Globals.h"
#include "model/IconSymbol.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "objdb_setup.h"
#include "qzguitest_fakes.h"
#include "qztest.h"
#include "qzwdb.h"
#include "registration/App.h"
#include "widgets/SubmapWin.h"

namespace submaptest {

// Handlers receive the faked object as a const void*, and this turns it back into a T. A cast from
// void* adjusts no address, so handlers that read an IconSymbol as a MapSymbol rely on the base
// lying at the start of the object.
template <class T>
T* self(const void* p) {
    return const_cast<T*>(static_cast<const T*>(p));
}

// Loops until the symbol is gone, so a symbol entered twice leaves no second entry behind. A null
// list counts as empty.
inline void dropFrom(MapSymbolList* list, MapSymbol* s) {
    if (list != nullptr)
        while (list->isIn(s)) list->remove(s);
}

// Copies the pointers out so that callers walk a vector of their own rather than the live list.
// The iterator's null marks the end, and a null list gives an empty vector.
inline std::vector<MapSymbol*> items(MapSymbolList* list) {
    std::vector<MapSymbol*> out;
    if (list == nullptr) return out;
    MapSymbolListIter it(list);
    for (MapSymbol* s = it++; s != nullptr; s = it++) out.push_back(s);
    return out;
}

// Pins the snapshot time to 0 and leaves everything else to the real Map.
class TestMap : public Map {
public:
    explicit TestMap(Atlas* a) : Map(a) {}
    long snapshotTime() override { return 0; }
};

// Carries one test's world. open() must run before any builder, since they all need the map, and
// close() must run while the handlers can still free what the builders made. The handlers capture
// this object's address, so it must stay in place between the two.
class Model {
public:
    Atlas* atlas = nullptr;
    TestMap* map = nullptr;
    // Holds the same applications as appRecords. This list answers the manager's lookups, while
    // the vector is what close() frees and what the interest count walks.
    AppList apps;
    std::vector<App*> appRecords;
    // What the window reports.
    int windowWidth = 600, windowHeight = 500;
    // The handlers read these sizes at the time of the call, so a test may change them after
    // open().
    int mapWidth = 580, mapHeight = 500;
    int windowShown = 0;

    // The ASSERT macros only leave this function, so it must stay the last step of SetUp. A fatal
    // failure there makes the test framework skip the test body but still run TearDown.
    void open(const char* name) {
        ASSERT_TRUE(qztest::openObjectDatabase());
        ASSERT_TRUE(qztest::overlayGroup("qz", 4711));
        setenv("LANG", "C", 1);
        qzfake::clear();
        // The handlers go in before the atlas and map are built, so faked calls made during
        // construction already find them.
        install();
        atlas = new Atlas(0, 15, 600, 500, 30, 30);
        map = new TestMap(atlas);
        map->record_ = createMap(name, nullptr);
        // Stops here on a null record, since the next line writes through it.
        ASSERT_NE(map->record_, nullptr) << mapDbErrorText();
        map->record_->compoundScheme = 1;
    }

    // Also copes with an open() that stopped halfway, since deleting a null pointer does nothing.
    // The fakes are cleared last because the destructor handlers free records and unlink symbols
    // while the map goes down.
    void close() {
        delete map;
        map = nullptr;
        delete atlas;
        atlas = nullptr;
        // These are globals, and a value left here would make the next test start with a graphical
        // interface.
        AppManager::appmgr = nullptr;
        appmgr = nullptr;
        xbase = nullptr;
        for (App* a : appRecords) {
            // The name came from strdup, so it goes back through free; the pointer is nulled
            // before the delete so that no freed name is left in the record.
            free(a->name_);
            a->name_ = nullptr;
            delete a;
        }
        appRecords.clear();
        qzfake::clear();
    }

    // The graphical interface is up: an application manager and resources.
    void guiUp() {
        // The bytes only lend non-null addresses. No object lies behind them, so calls through
        // these pointers must end in fakes.
        static char managerHandle, xbaseHandle;
        AppManager::appmgr = reinterpret_cast<AppManager*>(&managerHandle);
        appmgr = AppManager::appmgr;  // the fakes keep the two apart
        xbase = reinterpret_cast<Xbase*>(&xbaseHandle);
    }

    // Each kind is used directly as an index into eventInterest_, so it must lie within that
    // array. A test that has not called guiUp() also gets a manager here, but no xbase.
    App* app(const char* name, std::initializer_list<int> kinds) {
        App* a = new App;
        a->name_ = strdup(name);
        for (int k : kinds) a->eventInterest_[k] = 1;
        appRecords.push_back(a);
        apps.add(a);
        static char managerHandle;
        if (AppManager::appmgr == nullptr) AppManager::appmgr = reinterpret_cast<AppManager*>(&managerHandle);
        appmgr = AppManager::appmgr;
        return a;
    }

    // ---- elements ----------------------------------------------------------------------

    Submap* submap(const char* name, MapObject* parent = nullptr, int style = layoutNone, int policy = policyShared,
                   App* creator = nullptr, int flags = 0) {
        // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a
        // failure the test therefore goes on with a null submap.
        Submap* s = map->createSubmap(creator, parent, policy, 0, name, style, flags);
        EXPECT_NE(s, nullptr) << name;
        return s;
    }

    // Fills in by hand the members the handlers work on. The record and the symbol list made here
    // are released by the MapObject::~MapObject handler.
    MapObject* object(QZwObjectId id, unsigned status = statusNormal) {
        auto* o = new MapObject(map, id);
        o->map_ = map;
        o->record_ = newObjInfo(id, nullptr);
        o->record_->status = status;
        o->symbols_ = new MapSymbolList;
        map->addMapObject(o);
        return o;
    }

    // An icon on the submap: placed at (x, y) or held without a place.
    IconSymbol* icon(Submap* on, MapObject* o, unsigned status = statusNormal, bool placed = true, int x = 0,
                     int y = 0, unsigned plane = planeApplication) {
        // The cast picks the constructor that takes a syminfo pointer, as a bare nullptr could be
        // ambiguous. The record is then set by hand, with object id 0 when there is no object.
        auto* s = new IconSymbol(on, static_cast<syminfo*>(nullptr));
        s->record_ = newIconSymInfo(map->nextSymbolId(), "i", o != nullptr ? o->objectId() : 0, on->submapId(), plane,
                                    status, sourceObject, nullptr, behaviorExplode, nullptr, x, y,
                                    placed ? placementCoords : placementNone);
        // The placement type and the placed bit are separate state. An icon built with placed =
        // false has neither and counts as held.
        if (placed) s->record_->state |= symbolPlaced;
        // Comes after the record is complete, because insertSymbol belongs to the real submap and
        // should meet the symbol in its final state.
        attach(s, on, o);
        return s;
    }

    // Both ends must be non-null and already attached, since attach() creates the connections_
    // lists used here.
    ConnSymbol* conn(Submap* on, MapObject* o, MapSymbol* e1, MapSymbol* e2, unsigned status = statusNormal,
                     unsigned plane = planeApplication) {
        auto* c = new ConnSymbol(on, static_cast<syminfo*>(nullptr));
        c->record_ = newConnSymInfo(map->nextSymbolId(), "c", o != nullptr ? o->objectId() : 0, on->submapId(), plane,
                                    status, sourceObject, nullptr, behaviorExplode, nullptr, e1->symbolId(),
                                    e2->symbolId());
        // The record names the ends by symbol id and the object by pointer, so both must be set to
        // the same pair.
        c->endpoint1_ = e1;
        c->endpoint2_ = e2;
        e1->connections_->insert(c);
        e2->connections_->insert(c);
        attach(c, on, o);
        return c;
    }

    // Sets the links before insertSymbol, so the submap receives a fully linked symbol. The
    // MapSymbol::~MapSymbol handler undoes these links.
    void attach(MapSymbol* s, Submap* on, MapObject* o) {
        s->submap_ = on;
        s->mapObject_ = o;
        s->connections_ = new MapSymbolList;
        if (o != nullptr) o->symbols_->insert(s);
        on->insertSymbol(s);
    }

    // Gives the submap a (fake) window of the model's size.
    SubmapWin* window(Submap* s) {
        // Assigns the window directly, so display() does not run and no application is told. The
        // zero sizes do not matter, as the geometry handlers report the model's numbers.
        s->window_ = new SubmapWin(s, nullptr, 0, 0, 0, 0, 0, 0, nullptr);
        return s->window_;
    }

    // Keeps one entry per call, in recorded order; a call without arguments gives an empty string,
    // so the count still matches.
    std::vector<std::string> debugLines() const {
        std::vector<std::string> out;
        for (const qzfake::Call& c : qzfake::callsTo("debugMessage")) out.push_back(c.args.empty() ? "" : c.args[0]);
        return out;
    }

    // ---- the stand-in's behaviour ------------------------------------------------------

    void install() {
        using qzfake::onCall;
        // Returns the address of the live list, so applications added after install() are found
        // too.
        onCall<AppList*>("AppManager::appList", [this](const void*) { return &apps; });
        onCall<App*, const char*>("AppManager::findApp", [this](const void*, const char* n) -> App* {
            return n != nullptr ? apps.find(n) : nullptr;
        });
        // Counts applications, not interests: any nonzero entry for the kind adds 1.
        onCall<int, int>("AppManager::countInterestedApps", [this](const void*, int kind) {
            int n = 0;
            for (App* a : appRecords) n += a->eventInterest(kind) != 0;
            return n;
        });
        // Leaves the map while the record still exists, then nulls the back pointer of each
        // remaining symbol. Otherwise a symbol destroyed later would reach into this object's
        // freed list.
        onCall<void>("MapObject::~MapObject", [](const void* p) {
            MapObject* o = self<MapObject>(p);
            if (o->map_ != nullptr) o->map_->removeMapObject(o);
            for (MapSymbol* s : items(o->symbols_)) s->mapObject_ = nullptr;
            freeObjInfo(o->record_);
            o->record_ = nullptr;
            delete o->symbols_;
            o->symbols_ = nullptr;
        });
        onCall<void, Submap*>("MapObject::childSubmap",
                              [](const void* p, Submap* s) { self<MapObject>(p)->childSubmap_ = s; });
        // Symbols marked deleted stay in the list but are not counted: three symbols with one
        // deleted give 2.
        onCall<int>("MapObject::numSymbols", [](const void* p) {
            int n = 0;
            for (MapSymbol* s : items(self<MapObject>(p)->symbols_)) n += (s->record_->state & symbolDeleted) == 0;
            return n;
        });
        // Only marks the object and queues it as an event; nothing is freed. The early return
        // keeps a second call from queuing it twice.
        onCall<int>("MapObject::remove", [](const void* p) {
            MapObject* o = self<MapObject>(p);
            if (o->record_->state & objectRemoved) return 0;
            o->record_->state |= objectRemoved;
            o->map_->addEventObject(o);
            return 0;
        });
        // Unlinks from submap, object and connections before the record is freed. The cast holds
        // because conn() puts nothing but ConnSymbols into connections_. The two ends are tested
        // separately, so a connection from a symbol to itself loses both.
        onCall<void>("MapSymbol::~MapSymbol", [](const void* p) {
            MapSymbol* s = self<MapSymbol>(p);
            if (s->submap_ != nullptr) s->submap_->deleteSymbol(s);
            if (s->mapObject_ != nullptr) dropFrom(s->mapObject_->symbols_, s);
            for (MapSymbol* c : items(s->connections_)) {
                auto* conn = static_cast<ConnSymbol*>(c);
                if (conn->endpoint1_ == s) conn->endpoint1_ = nullptr;
                if (conn->endpoint2_ == s) conn->endpoint2_ = nullptr;
            }
            freeSymInfo(s->record_);
            s->record_ = nullptr;
            delete s->connections_;
            s->connections_ = nullptr;
        });
        // Runs before the MapSymbol handler, since a derived destructor comes first. An end
        // already destroyed was nulled there and is skipped.
        onCall<void>("ConnSymbol::~ConnSymbol", [](const void* p) {
            ConnSymbol* c = self<ConnSymbol>(p);
            if (c->endpoint1_) dropFrom(c->endpoint1_->connections_, c);
            if (c->endpoint2_) dropFrom(c->endpoint2_->connections_, c);
        });
        // An icon leaves its place when hidden and waits in the holding area
        // when shown again.
        onCall<int>("IconSymbol::hide", [](const void* p) {
            // The submap is told while the hidden bit is still clear, and the event follows once
            // it is set. Hiding a hidden icon changes nothing and queues nothing.
            MapSymbol* s = self<MapSymbol>(p);
            if (s->isHidden()) return 0;
            s->submap_->hideSymbol(s);
            s->setHidden();
            s->submap_->map_->addEventSymbol(s);
            return 0;
        });
        // Mirrors hide: the submap acts first, then the bit is cleared and the event queued.
        onCall<int>("IconSymbol::unhide", [](const void* p) {
            MapSymbol* s = self<MapSymbol>(p);
            if (!s->isHidden()) return 0;
            s->submap_->unhideSymbol(s);
            s->clearHidden();
            s->submap_->map_->addEventSymbol(s);
            return 0;
        });
        onCall<void, bool>("IconSymbol::clearPosition", [](const void* p, bool) {
            MapSymbol* s = self<MapSymbol>(p);
            s->clearPlaced();
            s->setPlacementType(placementNone);
            s->setPosition(0, 0);
        });
        // Drops only the placed bit; unlike clearPosition it keeps the coordinates and the
        // placement type.
        onCall<void, bool>("IconSymbol::markUnplaced", [](const void* p, bool) { self<MapSymbol>(p)->clearPlaced(); });
        onCall<void, int, int>("IconSymbol::placeAtCoords", [](const void* p, int x, int y) {
            MapSymbol* s = self<MapSymbol>(p);
            s->setPosition(x, y);
            s->setPlaced();
        });
        // Shared by both kinds of symbol. The deleted bit is set before the submap is called, so a
        // repeated or nested call returns at once and the event is queued only once.
        auto remove = [](const void* p, int) {
            MapSymbol* s = self<MapSymbol>(p);
            if (s->isDeleted()) return 0;
            s->setDeleted();
            s->submap_->map_->addEventSymbol(s);
            s->submap_->removeSymbolFromSubmap(s);
            return 0;
        };
        onCall<int, int>("MapSymbol::removeSymbol", remove);
        onCall<int, int>("ConnSymbol::removeSymbol", remove);
        // The window of the model's size; it remembers its strip factor.
        onCall<void, int*, int*, int*, int*>("SubmapWin::getGeometry",
                                             [this](const void*, int* x, int* y, int* w, int* h) {
                                                 *x = *y = 0;
                                                 *w = windowWidth;
                                                 *h = windowHeight;
                                             });
        onCall<void, int*, int*>("SubmapWin::mapSize", [this](const void*, int* w, int* h) {
            *w = mapWidth;
            *h = mapHeight;
        });
        onCall<void, int>("SubmapWin::setHoldingFactor",
                          [](const void* p, int f) { self<SubmapWin>(p)->holdingFactor = f; });
        onCall<int>("SubmapWin::displayState", [this](const void*) { return windowShown; });
    }
};

// A model opened on a fresh map per test.
class SubmapTest : public ::testing::Test {
protected:
    // One map per test: a program may run several.
    void SetUp() override { m.open(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
    // Runs before the fixture is destroyed, so records in keep outlive the map.
    void TearDown() override { m.close(); }

    // The record of the submap as the map database holds it.
    submapinfo* stored(unsigned id) {
        // Reads a fresh list from the map database, so a test sees what was written and not the
        // submap's own record. For a list A, B, C and the id of B, A is freed, B is cut off and
        // kept, and C is freed. The result is a snapshot that later writes do not change; an
        // unknown id gives null.
        for (submapinfo* r = listSubmapInfo(m.map->record_); r != nullptr;) {
            submapinfo* next = r->next;
            if (r->submapId == id) {
                r->next = nullptr;
                freeSubmapInfoList(next);
                keep.push_back(r);
                return r;
            }
            freeSubmapInfo(r);
            r = next;
        }
        return nullptr;
    }
    // Frees the kept records only here, so pointers from stored() hold for the whole test body.
    ~SubmapTest() override {
        for (submapinfo* r : keep) freeSubmapInfo(r);
    }

    Model m;
    std::vector<submapinfo*> keep;
};

}  // namespace submaptest
