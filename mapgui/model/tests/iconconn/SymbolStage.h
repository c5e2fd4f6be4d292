// The stage of the icon and connection tests: the map tests' stand-in
// (real map, object and map databases; fakes of the elements kept in their
// own records) with the symbol base class and the submap played the way
// their classes behave, so that the real icon and connection code runs on
// top of them. What the base class stores is kept as a list of writes.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "../map/MapModel.h"
#include "model/ConnSymbol.h"
#include "model/IconSymbol.h"
#include "qzwdb.h"

namespace iconconn {

using maptest::dropFrom;
using maptest::self;

// One record as the base class stored it.
struct Write {
    unsigned id;
    unsigned submap;
    int x;
    int y;
    int placement;
    bool placed;
};

// The stage plays the base classes for one open map: open() sets up the databases and then the
// handlers, and the symbols made afterwards are tracked in live. The handlers keep a pointer to
// this object, so it must stay at its address and outlive the calls they answer. Tests read the
// results from the model's records and from writes.
class Stage {
public:
    maptest::Model m;
    // The symbols that exist at the moment. The destructor's handler walks through them to remove
    // pointers to the one that is going.
    std::set<MapSymbol*> live;
    std::vector<Write> writes;

    void open(const char* name) {
        // The model comes first, because the handlers take their map from it; they are therefore
        // also set after its own.
        m.open(name);
        install();
    }
    void close() { m.close(); }

    // The symbol gets the map's next free id and is entered in live here. As live is a set,
    // entering a symbol that is already there changes nothing.
    IconSymbol* icon(Submap* on, MapObject* o, const char* label) {
        IconSymbol* s = m.icon(on, m.map->nextSymbolId(), o, label);
        live.insert(s);
        return s;
    }
    ConnSymbol* conn(Submap* on, MapObject* o, MapSymbol* e1, MapSymbol* e2) {
        ConnSymbol* c = m.conn(on, m.map->nextSymbolId(), o, e1, e2);
        live.insert(c);
        return c;
    }
    MapObject* object(const char* name) { return m.object(QZwDbCreateObjectBySelectionName(name)); }

    // Entries are matched by symbol id and come in the order of writing. The symbol must still
    // have its record, so this cannot be asked about a destroyed one.
    std::vector<Write> writesOf(const MapSymbol* s) const {
        std::vector<Write> out;
        for (const Write& w : writes)
            if (w.id == s->record_->symbolId) out.push_back(w);
        return out;
    }

private:
    // The lists of symbols may be reached by two ways for one symbol, so a second insertion is
    // ignored, as is a list that does not exist.
    static void insertOnce(MapSymbolList* list, MapSymbol* s) {
        if (list != nullptr && !list->isIn(s)) list->insert(s);
    }

    void install() {
        using qzfake::onCall;
        Stage* st = this;

        // The creation constructor of the base: ids, status, plane, linking.
        onCall<void, Submap*, MapObject*, syminfo*, SimpleAppList*, SymbolType*, unsigned int, bool>(
            "MapSymbol::MapSymbol", [st](const void* p, Submap* on, MapObject* o, syminfo* r, SimpleAppList*,
                                         SymbolType* type, unsigned int flags, bool) {
                MapSymbol* s = self<MapSymbol>(p);
                // The record, links and connection list are set before the object is checked, so a
                // symbol that turns out invalid can still be destroyed in the normal way.
                s->record_ = r;
                s->submap_ = on;
                s->mapObject_ = o;
                s->symbolType_ = type;
                s->connections_ = new MapSymbolList;
                st->live.insert(s);
                // Without an object the symbol is marked invalid and the error code set. It gets
                // no ids and enters neither the submap nor the map.
                if (o == nullptr) {
                    _QZwError = mapErrNoObject;
                    r->state |= symbolInvalid;
                    return;
                }
                // A symbol made without a submap has id 0 and submap id 0; a number is drawn from
                // the map only when there is a submap to stand on.
                r->symbolId = on != nullptr ? st->m.map->nextSymbolId() : 0;
                r->objectId = o->record_->objectId;
                r->submapId = on != nullptr ? on->record_->submapId : 0;
                if (r->statusSource == 0) r->statusSource = sourceObject;
                // A status given by the caller survives only if the symbol is its own source and
                // the status is not 0. In the other cases the object's status is copied, also when
                // the source was left at 0 and has just become the object.
                if (r->statusSource != sourceSymbol || r->status == 0) r->status = o->record_->status;
                r->plane = planeUser;
                if (flags & 1u) r->state |= symbolNoLabelDisplay;
                // The new symbol starts as modified, so the first flush writes it.
                r->state |= symbolModified;
                o->symbols_->insert(s);
                // The ids are in the record by now, so the submap and the map receive a symbol
                // that is already complete.
                if (on != nullptr) on->insertSymbol(s);
            });
        onCall<void>("MapSymbol::~MapSymbol", [st](const void* p) {
            MapSymbol* s = self<MapSymbol>(p);
            // The symbol leaves the set first, so the loop below meets only the others.
            st->live.erase(s);
            // Nothing that outlives the symbol keeps pointing at it.
            for (MapSymbol* x : st->live) {
                dropFrom(x->connections_, s);
                // The cast to a connection is allowed only after the variety says so. A connection
                // that loses an end here stays alive with a null endpoint.
                if (x->record_ && x->record_->variety == varietyConnection) {
                    auto* c = static_cast<ConnSymbol*>(x);
                    if (c->endpoint1_ == s) c->endpoint1_ = nullptr;
                    if (c->endpoint2_ == s) c->endpoint2_ = nullptr;
                }
            }
            // The map and the lists let go of the symbol while its record still exists; the record
            // and the connection list are freed only after that.
            if (s->submap_ != nullptr && s->submap_->map_ != nullptr) s->submap_->map_->removeMapSymbol(s);
            if (s->submap_ != nullptr) dropFrom(s->submap_->symbols_, s);
            if (s->mapObject_ != nullptr) dropFrom(s->mapObject_->symbols_, s);
            freeSymInfo(s->record_);
            s->record_ = nullptr;
            delete s->connections_;
            s->connections_ = nullptr;
        });
        onCall<Map*>("MapSymbol::map", [](const void* p) -> Map* {
            const MapSymbol* s = static_cast<const MapSymbol*>(p);
            // Detaching leaves submap_ set, so the pointer alone does not tell whether the symbol
            // is still on a map. A detached symbol therefore answers null.
            return s->submap_ != nullptr && !s->isDetached() ? s->submap_->map_ : nullptr;
        });
        onCall<void, MapSymbol*>("MapSymbol::addConnection", [](const void* p, MapSymbol* c) {
            MapSymbol* s = self<MapSymbol>(p);
            // A symbol may come without a connection list; it is made when the first connection
            // arrives.
            if (s->connections_ == nullptr) s->connections_ = new MapSymbolList;
            insertOnce(s->connections_, c);
        });
        onCall<void, MapSymbol*>("MapSymbol::removeConnection",
                                 [](const void* p, MapSymbol* c) { dropFrom(self<MapSymbol>(p)->connections_, c); });
        onCall<void>("MapSymbol::detach", [](const void* p) {
            MapSymbol* s = self<MapSymbol>(p);
            // For a meta-connection the child submap points back at the symbol, and that pointer
            // is cleared first. The symbol then leaves the lists, but its own submap_ and
            // mapObject_ stay set for later steps.
            if ((s->record_->state & symbolMetaConn) && s->mapObject_ && s->mapObject_->childSubmap_)
                s->mapObject_->childSubmap_->connSymbol_ = nullptr;
            if (s->submap_ != nullptr) s->submap_->deleteSymbol(s);
            if (s->mapObject_ != nullptr) dropFrom(s->mapObject_->symbols_, s);
        });
        // Removal: the connections first, then off the submap and the ends.
        onCall<int, int>("MapSymbol::removeSymbol", [](const void* p, int) {
            MapSymbol* s = self<MapSymbol>(p);
            if (s->record_->state & symbolDeleted) return 0;
            // The mark is set before any connection is removed. A removal that comes back to this
            // symbol then ends at once with 0 instead of going round again.
            s->record_->state |= symbolDeleted;
            // The connections are copied first, because removing one can take it out of the very
            // list the iterator walks through.
            std::vector<MapSymbol*> conns;
            if (s->connections_ != nullptr) {
                MapSymbolListIter it(s->connections_);
                for (MapSymbol* c = it++; c != nullptr; c = it++) conns.push_back(c);
            }
            for (MapSymbol* c : conns) c->removeSymbol(1);
            s->detach();
            // The submap is still known after detach, and through it the map, whose event list
            // takes the removed symbol.
            if (s->submap_ != nullptr) s->submap_->map_->addEventSymbol(s);
            return 0;
        });
        onCall<void>("MapSymbol::writeRecord", [st](const void* p) {
            MapSymbol* s = self<MapSymbol>(p);
            // The modified mark goes even when the symbol is deleted, but a deleted one adds no
            // entry. A later flush then finds nothing to do.
            s->record_->state &= ~static_cast<unsigned>(symbolModified);
            if (s->record_->state & symbolDeleted) return;
            // The values are copied, so the entry keeps what the record held at this moment,
            // whatever changes afterwards.
            st->writes.push_back(Write{s->record_->symbolId, s->record_->submapId, s->record_->x, s->record_->y, s->record_->placementType,
                                       (s->record_->state & symbolPlaced) != 0});
        });
        onCall<void>("MapSymbol::flush", [](const void* p) {
            MapSymbol* s = self<MapSymbol>(p);
            // A second flush without a change in between adds no entry, because writeRecord has
            // cleared the mark.
            if (s->record_->state & symbolModified) s->writeRecord();
        });
        onCall<void>("MapSymbol::removeFromWindow", [](const void* p) { self<MapSymbol>(p)->windowHandle_ = 0; });

        // The base submap's lists and placement.
        onCall<void, MapSymbol*>("Submap::insertSymbol", [](const void* p, MapSymbol* s) {
            Submap* sub = self<Submap>(p);
            // Unlike addSymbol below, this only enters the symbol in the lists; its submap pointer
            // and submap id must already be right.
            insertOnce(sub->symbols_, s);
            sub->map_->addMapSymbol(s);
        });
        onCall<void, MapSymbol*>("Submap::deleteSymbol", [](const void* p, MapSymbol* s) {
            Submap* sub = self<Submap>(p);
            // The symbol is only taken out of the lists. It is not destroyed, and its submap_
            // still points here.
            dropFrom(sub->symbols_, s);
            sub->map_->removeMapSymbol(s);
        });
        onCall<int, MapSymbol*>("Submap::addSymbol", [](const void* p, MapSymbol* s) {
            Submap* sub = self<Submap>(p);
            // The symbol is moved to this submap in both places, the pointer and the id in the
            // record, before the lists take it in.
            s->submap_ = sub;
            s->record_->submapId = sub->record_->submapId;
            insertOnce(sub->symbols_, s);
            sub->map_->addMapSymbol(s);
            return 0;
        });
        onCall<int>("Submap::numConnections", [](const void* p) {
            int n = 0;
            MapSymbolListIter it(self<Submap>(p)->symbols_);
            // The comparison counts as 1 or 0, so two icons and one connection add up to 1.
            for (MapSymbol* s = it++; s != nullptr; s = it++) n += s->record_->variety == varietyConnection;
            return n;
        });
        onCall<int, QZwSymbolPosition*>("Submap::acceptsPlacement", [](const void*, QZwSymbolPosition* pos) {
            // The condition covers all three cases: no position, no placement and placement by
            // coordinates give 1, and any other placement gives 0.
            return pos == nullptr || pos->placement == placementNone || pos->placement == placementCoords ? 1 : 0;
        });
        onCall<int, MapSymbol*>("Submap::unplaceSymbol", [](const void*, MapSymbol* s) {
            // The cast is not checked, so only icons may be passed here; the same holds for
            // placing by coordinates below.
            static_cast<IconSymbol*>(s)->markUnplaced(false);
            return 0;
        });
        onCall<int, MapSymbol*>("Submap::placeSymbolByCoords", [](const void*, MapSymbol* s) {
            // A symbol with another placement type is refused with -1 and left as it was.
            // Otherwise the coordinates already in its record are applied, and after that its
            // position on the window is set.
            if (s->record_->placementType != placementCoords) return -1;
            static_cast<IconSymbol*>(s)->placeAtCoords(s->record_->x, s->record_->y);
            s->positionSymbolOnWindow();
            return 0;
        });
        onCall<bool>("Submap::hasBackbone", [](const void*) { return false; });

        // A meta-connection submap under the submap of its connection.
        onCall<void, Map*, App*, MapObject*, int, int, const char*, int, int>(
            "Submap::Submap",
            [](const void* p, Map* map, App*, MapObject* parent, int policy, int, const char* name, int style, int) {
                Submap* sub = self<Submap>(p);
                // fill takes the style before the policy, the other way round than the
                // constructor's own parameters.
                maptest::Model::fill(sub, map, map->nextSubmapId(), style, policy);
                replaceString(&sub->record_->name, name);
                // A submap with a parent object is linked both ways, by pointers and by the object
                // id in the record. Without a parent these links are not touched.
                if (parent != nullptr) {
                    parent->childSubmap_ = sub;
                    sub->parentObject_ = parent;
                    sub->record_->parentObjectId = parent->record_->objectId;
                    MapSymbolListIter it(parent->symbols_);
                    // The parent submap is the one that holds the object's first symbol; for an
                    // object without symbols it is left as fill set it.
                    if (MapSymbol* first = it++) sub->parentSubmap_ = first->submap_;
                }
            });
        onCall<void, Map*, const char*, QZwFieldBindList*, const char*>(
            "MapObject::MapObject", [](const void* p, Map* map, const char* name, QZwFieldBindList* values, const char*) {
                MapObject* o = self<MapObject>(p);
                QZwObjectId id = QZwDbCreateObjectBySelectionName(name);
                // When the database gives no id or refuses the values, the object gets no record
                // or symbol list and the map does not hear of it.
                if (id == 0 || QZwDbSetFieldValues(id, values) < 0) return;
                o->map_ = map;
                o->record_ = newObjInfo(id, nullptr);
                o->record_->status = statusNormal;
                o->symbols_ = new MapSymbolList;
                // The object enters the map only after its record and its empty symbol list exist,
                // and then also the map's event list.
                map->addMapObject(o);
                map->addEventObject(o);
            });
        onCall<MapSymbol*, MapSymbol*, int>("Submap::createShadowSymbol",
                                            [st](const void* p, MapSymbol* of, int endFlag) -> MapSymbol* {
                                                // The shadow is a new icon on this submap for the
                                                // same object and label, made through icon() so that
                                                // it is tracked in live.
                                                IconSymbol* s = st->icon(self<Submap>(p), of->mapObject_,
                                                                         of->record_->label);
                                                // A nonzero flag marks the shadow of the first end,
                                                // 0 that of the second.
                                                s->record_->state |= endFlag ? symbolEnd1Shadow : symbolEnd2Shadow;
                                                return s;
                                            });
    }
};

}  // namespace iconconn
