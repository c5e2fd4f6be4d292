// A stand-in for the map's elements in the map's tests: handlers on the
// recording fakes of the map objects, submaps and symbols keep their state in
// the elements' own records and lists, the way their classes do, so the real
// Map can be driven against the real object and map databases. Applications
// are fake records whose interests the test sets; what they are sent is
// captured by event kind.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "appmgr/AppManager.h"
#include "layout/MapDb.h"
#include "layout/MapDbRecords.h"
#include "model/Atlas.h"
#include "model/ConnSymbol.h"
#include "model/Helpers.h"
#include "model/IconSymbol.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Selection.h"
#include "model/Submap.h"
#include "objdb_setup.h"
#include "qzguitest_fakes.h"
#include "qztest.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"
#include "registration/App.h"
#include "../AppStage.h"

namespace maptest {

// The handlers receive the called object as a const void* and need to change it. The cast does no
// check and no address adjustment, so T must fit the object. Handlers that read an IconSymbol or
// ConnSymbol as a MapSymbol rely on the base class lying at the same address.
template <class T>
T* self(const void* p) {
    return const_cast<T*>(static_cast<const T*>(p));
}

// Map is abstract only in its snapshot time.
class TestMap : public Map {
public:
    explicit TestMap(Atlas* a) : Map(a) {}
    long snapshotTime() override { return stamp; }
    // A test can change this at any moment; the next call of snapshotTime() returns the new value.
    long stamp = 0;
};

// What one application was sent: the event kind and the element ids, with
// the scope of each object.
inline void dropFrom(MapSymbolList* list, MapSymbol* s) {
    // Loops because a symbol may be in a list more than once: conn() with the same icon at both
    // ends calls insert twice on that icon's list. A null list is accepted, which the destructors
    // below need.
    if (list != nullptr)
        while (list->isIn(s)) list->remove(s);
}

// Call open() first, then build elements with object(), submap(), icon() and conn(), and call
// close() at the end. The element functions fill the fields and lists by hand, and the handlers
// from install() then act on the same fields when the real Map calls an element.
class Model : public AppStage {
public:
    Atlas* atlas = nullptr;
    TestMap* map = nullptr;
    // Further map records that a test has opened. Adding one here hands it over: close() closes
    // and frees it, so the test must not do so itself.
    std::vector<mapinfo*> extra;
    std::map<unsigned, int> propagated;  // submap id -> propagateStatus calls
    std::vector<unsigned> titled;        // submap ids whose title was rebuilt
    std::vector<unsigned> flushed;       // object ids whose field cache was flushed

    // A new map of the map database, opened read-write, held by a map.
    void open(const char* name) {
        // The handlers are installed after clear() and before the atlas and the map exist, so they
        // are in place for the first element. A failed ASSERT returns from open() alone, so the
        // caller has to check for a fatal failure before it uses map.
        ASSERT_TRUE(qztest::openObjectDatabase());
        ASSERT_TRUE(qztest::overlayGroup("qz", 4711));
        setenv("LANG", "C", 1);
        qzfake::clear();
        install();
        atlas = new Atlas(0, 15, 800, 600, 30, 10);
        map = new TestMap(atlas);
        map->record_ = createMap(name, nullptr);
        ASSERT_NE(map->record_, nullptr) << mapDbErrorText();
    }

    void close() {
        // The map is deleted while the handlers are still installed, because elements destroyed
        // with it have their records and lists freed by those handlers. The fakes are cleared
        // last. Pointers and lists are emptied on the way, so a second call finds nothing to free.
        delete map;
        map = nullptr;
        delete atlas;
        atlas = nullptr;
        for (mapinfo* r : extra) {
            closeMapInfo(r);
            freeMapInfo(r);
        }
        extra.clear();
        clearApps();
        qzfake::clear();
    }

    // ---- elements ---------------------------------------------------------------------

    MapObject* object(QZwObjectId id, unsigned status = statusNormal) {
        // The fields are set by hand instead of relying on the constructor. The record with its id
        // and the symbol list are ready before the object is added to the map, so the map takes in
        // a complete object.
        auto* o = new MapObject(map, id);
        o->map_ = map;
        o->record_ = newObjInfo(id, nullptr);
        o->record_->status = status;
        o->symbols_ = new MapSymbolList;
        map->addMapObject(o);
        return o;
    }

    Submap* submap(unsigned id, int style = layoutNone, int policy = policyShared) {
        auto* s = new Submap(map, static_cast<submapinfo*>(nullptr));
        fill(s, map, id, style, policy);
        return s;
    }

    IconSymbol* icon(Submap* on, unsigned id, MapObject* o, const char* label) {
        auto* s = new IconSymbol(on, static_cast<syminfo*>(nullptr));
        // An icon without an object or without a submap gets id 0 for it in the record. The
        // pointers are set afterwards by attach(), so the record and the pointers name the same
        // elements.
        s->record_ = newIconSymInfo(id, label, o ? o->record_->objectId : 0, on ? on->record_->submapId : 0, 2, 2, 1,
                                    nullptr, 1, nullptr, 0, 0, 0);
        attach(s, on, o);
        return s;
    }

    ConnSymbol* conn(Submap* on, unsigned id, MapObject* o, MapSymbol* e1, MapSymbol* e2, bool meta = false) {
        auto* c = new ConnSymbol(on, static_cast<syminfo*>(nullptr));
        c->record_ = newConnSymInfo(id, "c", o ? o->record_->objectId : 0, on ? on->record_->submapId : 0, 2, 2, 1,
                                    nullptr, 1, nullptr, e1 ? e1->record_->symbolId : 0, e2 ? e2->record_->symbolId : 0);
        if (meta) c->record_->state |= symbolMetaConn;
        // The connection is entered in the lists of both ends, so an end must already have gone
        // through attach(), which creates its list. Either end may be null; its id in the record
        // is then 0.
        c->endpoint1_ = e1;
        c->endpoint2_ = e2;
        if (e1) e1->connections_->insert(c);
        if (e2) e2->connections_->insert(c);
        attach(c, on, o);
        return c;
    }

    // Static, so a test can also fill a submap for another map or for none. With a null map or id
    // 0 the submap gets its record and list but is not added to a map.
    static void fill(Submap* s, Map* m, unsigned id, int style, int policy) {
        s->map_ = m;
        s->record_ = newSubmapInfo(id, "s", nullptr, 0, 0, policy, 0, style);
        s->symbols_ = new MapSymbolList;
        if (m != nullptr && id != 0) m->addSubmap(s);
    }

    // The object and the submap must already have their symbol lists. The symbol is added to the
    // map last, when its record, submap and connection list are in place, and this happens even if
    // it has no submap.
    void attach(MapSymbol* s, Submap* on, MapObject* o) {
        s->submap_ = on;
        s->mapObject_ = o;
        s->connections_ = new MapSymbolList;
        if (o != nullptr) o->symbols_->insert(s);
        if (on != nullptr) on->symbols_->insert(s);
        map->addMapSymbol(s);
    }

    // ---- the stand-in's behaviour ----------------------------------------------------

    void install() {
        using qzfake::onCall;
        // Destructors free what the real classes own and leave the tables.
        onCall<void>("MapObject::~MapObject", [](const void* p) {
            // The map lets go of the object while the record still exists, and the record is freed
            // after that. The pointers are set to null so that no freed memory stays reachable
            // through them.
            MapObject* o = self<MapObject>(p);
            if (o->map_ != nullptr) o->map_->removeMapObject(o);
            freeObjInfo(o->record_);
            o->record_ = nullptr;
            delete o->symbols_;
            o->symbols_ = nullptr;
        });
        onCall<void>("Submap::~Submap", [](const void* p) {
            Submap* s = self<Submap>(p);
            // A submap owns its symbols.
            if (s->symbols_ != nullptr) {
                // The symbols are copied out first because deleting one takes it off the list
                // being walked. Connections go before icons, since a connection unlinks itself
                // from its ends and these must still exist. A list of icon1, conn, icon2 is thus
                // deleted as conn, icon1, icon2. Symbols without a record fall into the second
                // pass.
                std::vector<MapSymbol*> owned;
                MapSymbolListIter it(s->symbols_);
                for (MapSymbol* x = it++; x != nullptr; x = it++)
                    if (x->record_ && x->record_->variety == varietyConnection) owned.push_back(x);
                it.reset();
                for (MapSymbol* x = it++; x != nullptr; x = it++)
                    if (!(x->record_ && x->record_->variety == varietyConnection)) owned.push_back(x);
                for (MapSymbol* x : owned) delete x;
            }
            // Comes after the symbols are deleted, because their own handler reaches the map
            // through this submap.
            if (s->map_ != nullptr) s->map_->removeSubmap(s);
            freeSubmapInfo(s->record_);
            s->record_ = nullptr;
            delete s->symbols_;
            s->symbols_ = nullptr;
        });
        onCall<void>("MapSymbol::~MapSymbol", [](const void* p) {
            MapSymbol* s = self<MapSymbol>(p);
            // The symbol is unlinked from the map, its submap and its object before its record is
            // freed. For a connection the ConnSymbol destructor has run before this one and has
            // already taken it off the lists of its ends.
            if (s->submap_ != nullptr && s->submap_->map_ != nullptr) s->submap_->map_->removeMapSymbol(s);
            if (s->submap_ != nullptr) dropFrom(s->submap_->symbols_, s);
            if (s->mapObject_ != nullptr) dropFrom(s->mapObject_->symbols_, s);
            // Connections that outlive an end forget it.
            if (s->connections_ != nullptr) {
                // Clears the end in the connections that remain, so that their own destructor
                // later skips it instead of reaching into a deleted icon. The cast relies on
                // connections_ holding nothing but connections.
                MapSymbolListIter it(s->connections_);
                for (MapSymbol* x = it++; x != nullptr; x = it++) {
                    auto* c = static_cast<ConnSymbol*>(x);
                    if (c->endpoint1_ == s) c->endpoint1_ = nullptr;
                    if (c->endpoint2_ == s) c->endpoint2_ = nullptr;
                }
            }
            freeSymInfo(s->record_);
            s->record_ = nullptr;
            delete s->connections_;
            s->connections_ = nullptr;
        });
        onCall<void>("ConnSymbol::~ConnSymbol", [](const void* p) {
            ConnSymbol* c = self<ConnSymbol>(p);
            if (c->endpoint1_) dropFrom(c->endpoint1_->connections_, c);
            if (c->endpoint2_) dropFrom(c->endpoint2_->connections_, c);
        });
        onCall<bool>("Submap::isValid", [](const void* p) {
            const Submap* s = static_cast<const Submap*>(p);
            return s->record_ != nullptr && (s->record_->state & submapInvalid) == 0;
        });
        onCall<void, MapSymbol*>("Submap::setConnSymbol",
                                 [](const void* p, MapSymbol* c) { self<Submap>(p)->connSymbol_ = c; });
        onCall<int, MapSymbol*>("Submap::addSymbol", [](const void* p, MapSymbol* s) {
            Submap* sub = self<Submap>(p);
            // The pointer and the id in the record are changed together, so they cannot name
            // different submaps. The symbol is not taken off the list of a submap it was on
            // before; for a connection, detachFromSubmap does that first.
            s->submap_ = sub;
            s->record_->submapId = sub->record_->submapId;
            sub->symbols_->insert(s);
            sub->map_->addMapSymbol(s);
            return 0;
        });
        onCall<void>("Submap::propagateStatus", [this](const void* p) {
            Submap* s = self<Submap>(p);
            // Inside a batch the call marks the submap and queues it on the map, without counting.
            // Outside, it counts and clears the mark. Two calls in a batch followed by one after
            // its end therefore give a count of 1, which lets a test see that the work was put off
            // and done once.
            if (s->map_->isBatchMode()) {
                s->record_->state |= submapStatusPending;
                s->map_->addChangedSubmap(s);
                return;
            }
            ++propagated[s->record_->submapId];
            s->record_->state &= ~static_cast<unsigned>(submapStatusPending);
        });
        onCall<void>("Submap::updateTitle", [this](const void* p) { titled.push_back(self<Submap>(p)->record_->submapId); });
        onCall<int>("Submap::remove", [](const void* p) {
            Submap* s = self<Submap>(p);
            // The root submap is refused with an error code and -1, and its state is left alone.
            // Other submaps are marked and queued on the map; destroying them is not done here.
            if (s->map_->rootSubmap_ == s) {
                _QZwError = mapErrSubmapRefusesDelete;
                return -1;
            }
            s->record_->state |= submapBeingDeleted;
            s->map_->addEventSubmap(s);
            return 0;
        });
        // Shadow ends are icons of the meta-connection submap.
        onCall<MapSymbol*, MapSymbol*, int>("Submap::createShadowSymbol",
                                            [this](const void* p, MapSymbol* of, int endFlag) -> MapSymbol* {
                                                Submap* sub = self<Submap>(p);
                                                IconSymbol* s = icon(sub, map->nextSymbolId(), of->mapObject_,
                                                                     of->record_->label);
                                                // A nonzero flag marks the shadow as the first end,
                                                // zero as the second. The shadow is a new symbol
                                                // with its own id, but it shares the object and the
                                                // label of the symbol it was made from.
                                                s->record_->state |= endFlag ? symbolEnd1Shadow : symbolEnd2Shadow;
                                                return s;
                                            });
        auto hide = [](const void* p) {
            MapSymbol* s = self<MapSymbol>(p);
            s->record_->state |= symbolHidden;
            s->submap_->map_->addEventSymbol(s);
            return 0;
        };
        auto unhide = [](const void* p) {
            MapSymbol* s = self<MapSymbol>(p);
            s->record_->state &= ~static_cast<unsigned>(symbolHidden);
            s->submap_->map_->addEventSymbol(s);
            return 0;
        };
        auto remove = [](const void* p, int) {
            MapSymbol* s = self<MapSymbol>(p);
            // A symbol that is already marked is not queued again. Removing two ends of the same
            // connection can reach that connection twice, and this keeps it to one entry.
            if (s->record_->state & symbolDeleted) return 0;
            s->record_->state |= symbolDeleted;
            s->submap_->map_->addEventSymbol(s);
            return 0;
        };
        // The handlers are registered by class name, so the same three are installed for the base
        // and for both derived classes. A call then has the same effect whichever class answers
        // it.
        for (const char* cls : {"MapSymbol", "IconSymbol", "ConnSymbol"}) {
            onCall<int>(std::string(cls) + "::hide", hide);
            onCall<int>(std::string(cls) + "::unhide", unhide);
            onCall<int, int>(std::string(cls) + "::removeSymbol", remove);
        }
        onCall<int>("MapObject::remove", [](const void* p) {
            MapObject* o = self<MapObject>(p);
            if (o->record_->state & objectRemoved) return 0;
            o->record_->state |= objectRemoved;
            o->map_->addEventObject(o);
            return 0;
        });
        auto manage = [](unsigned status) {
            // Builds the handler for one target status. The visited mark is set even if the status
            // is already right, so the map can tell that the object was reached. Only a real
            // change puts the object on the event and status lists; managing an object that is
            // already unknown queues nothing.
            return [status](const void* p, MapObject*, SubmapParentObjectsHashtable*) {
                MapObject* o = self<MapObject>(p);
                o->record_->state |= objectVisited;
                if (o->record_->status == status) return;
                o->record_->status = status;
                o->map_->addEventObject(o);
                o->map_->addStatusObject(o);
            };
        };
        onCall<void, MapObject*, SubmapParentObjectsHashtable*>("MapObject::manage", manage(statusUnknown));
        onCall<void, MapObject*, SubmapParentObjectsHashtable*>("MapObject::unmanage", manage(statusUnmanaged));
        onCall<void>("MapObject::acknowledge", [](const void* p) {
            MapObject* o = self<MapObject>(p);
            o->record_->status = statusAcknowledged;
            o->map_->addEventObject(o);
        });
        onCall<void>("MapObject::flushFieldCache",
                     [this](const void* p) { flushed.push_back(self<MapObject>(p)->record_->objectId); });
        onCall<int, const char*, bool>("MapObject::comments", [](const void* p, const char* text, bool) {
            MapObject* o = self<MapObject>(p);
            replaceString(&o->record_->comments, text ? text : "");
            return 0;
        });
        onCall<int, MapSymbol*, MapSymbol*>("ConnSymbol::checkEndpoints", [](const void*, MapSymbol* a, MapSymbol* b) {
            _QZwError = 0;
            // The order decides which code is given. Two nulls are equal as well, but they are
            // caught first as 182, so 183 means the same real symbol twice. A single null end
            // gives 185 if the other end is a connection and 186 if it is an icon. The function
            // returns 1 when the ends are accepted.
            if (a == nullptr && b == nullptr) _QZwError = 182;
            else if (a == b) _QZwError = 183;
            else if (a != nullptr && b != nullptr && a->submap_ != b->submap_) _QZwError = 184;
            else if ((a && a->record_->variety != varietyIcon) || (b && b->record_->variety != varietyIcon))
                _QZwError = 185;
            else if (a == nullptr || b == nullptr) _QZwError = 186;
            return _QZwError == 0 ? 1 : 0;
        });
        onCall<void>("ConnSymbol::detachFromSubmap", [](const void* p) {
            ConnSymbol* c = self<ConnSymbol>(p);
            // The ends are needed to find the lists the connection is on, so they are set to null
            // last. The submap pointer and the stored submap id keep their old values until
            // attachToSubmap writes new ones; between the two calls the connection is on no
            // submap's list.
            if (c->endpoint1_) dropFrom(c->endpoint1_->connections_, c);
            if (c->endpoint2_) dropFrom(c->endpoint2_->connections_, c);
            if (c->submap_) dropFrom(c->submap_->symbols_, c);
            c->endpoint1_ = c->endpoint2_ = nullptr;
        });
        onCall<void, Submap*, MapSymbol*, MapSymbol*>(
            "ConnSymbol::attachToSubmap", [](const void* p, Submap* on, MapSymbol* e1, MapSymbol* e2) {
                ConnSymbol* c = self<ConnSymbol>(p);
                c->submap_ = on;
                c->record_->submapId = on->record_->submapId;
                c->endpoint1_ = e1;
                c->endpoint2_ = e2;
                if (e1) e1->connections_->insert(c);
                if (e2) e2->connections_->insert(c);
                on->symbols_->insert(c);
            });

        // Descriptions for applications, as the element classes make them.
        onCall<QZwObjectList*, MapObjectList*, int, int, int>(
            "createObjectInfoList", [](const void*, MapObjectList* objects, int scope, int, int withCaps) {
                // The list is allocated for the full number of objects, and count serves as the
                // next free index while it grows. An object carrying objectScopeMark is reported
                // with scope 2, the others with the scope passed in. Field values are filled in
                // only when the caller asks for capabilities.
                QZwObjectList* l = allocObjectList(objects->size());
                MapObjectListIter it(objects);
                for (MapObject* o = it++; o != nullptr; o = it++) {
                    QZwObjectInfo& i = l->objects[l->count++];
                    i = QZwObjectInfo{};
                    i.object_id = o->record_->objectId;
                    i.object_status = static_cast<int>(o->record_->status);
                    i.op_scope = (o->record_->state & objectScopeMark) ? 2 : scope;
                    if (withCaps) i.field_values = o->capabilityFields;
                }
                return l;
            });
        onCall<QZwSubmapList*, SubmapList*>("Submap::createSubmapInfoList", [](const void*, SubmapList* submaps) {
            auto* l = static_cast<QZwSubmapList*>(calloc(1, sizeof(QZwSubmapList)));
            // One entry more than needed is allocated, so an empty list still gets an array, with
            // count 0. calloc sets the fields to zero, and nothing but the id is filled in, so
            // tests can compare ids but no other details.
            l->submaps = static_cast<QZwSubmapInfo*>(calloc(static_cast<size_t>(submaps->size()) + 1, sizeof(QZwSubmapInfo)));
            SubmapListIter it(submaps);
            for (Submap* s = it++; s != nullptr; s = it++) l->submaps[l->count++].submap_id = s->record_->submapId;
            return l;
        });
        auto symbolList = [](const void*, MapSymbolList* symbols) {
            auto* l = static_cast<QZwSymbolList*>(calloc(1, sizeof(QZwSymbolList)));
            l->symbols = static_cast<QZwSymbolInfo*>(calloc(static_cast<size_t>(symbols->size()) + 1, sizeof(QZwSymbolInfo)));
            MapSymbolListIter it(symbols);
            for (MapSymbol* s = it++; s != nullptr; s = it++) l->symbols[l->count++].symbol_id = s->record_->symbolId;
            return l;
        };
        onCall<QZwSymbolList*, MapSymbolList*>("MapSymbol::createSymbolInfoList", symbolList);
        onCall<QZwSymbolInfo*>("MapSymbol::createSymbolInfo", [](const void* p) {
            auto* i = static_cast<QZwSymbolInfo*>(calloc(1, sizeof(QZwSymbolInfo)));
            i->symbol_id = static_cast<const MapSymbol*>(p)->record_->symbolId;
            return i;
        });
        onCall<QZwSubmapInfo*>("Submap::createSubmapInfo", [](const void* p) {
            auto* i = static_cast<QZwSubmapInfo*>(calloc(1, sizeof(QZwSubmapInfo)));
            i->submap_id = static_cast<const Submap*>(p)->record_->submapId;
            return i;
        });

        installApps();
    }
};

// The debug lines written since the log was cleared (their formats).
inline std::vector<std::string> debugLines() {
    std::vector<std::string> out;
    // Takes the first argument of a recorded call, the format string, without the values put into
    // it. A test should therefore look for the fixed part of a message. Calls recorded without
    // arguments are skipped.
    for (const qzfake::Call& c : qzfake::callsTo("debugMessage"))
        if (!c.args.empty()) out.push_back(c.args[0]);
    return out;
}

// Matches a part of a line, so a short text may be found in more than one message. It covers what
// was recorded since the fakes were last cleared.
inline bool debugged(const std::string& text) {
    for (const std::string& l : debugLines())
        if (l.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace maptest
