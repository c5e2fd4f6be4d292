// Connections and meta-connections: a map never draws two connection symbols
// between the same pair of symbols. The second connection turns the first
// into a meta-connection (object, symbol and child submap) whose submap
// shows each connection between its own copies of the two ends.
#include <stdio.h>
#include <stdlib.h>

#include <new>

#include "appmgr/AppManager.h"
#include "layout/CircleSubmap.h"
#include "layout/GraphSubmap.h"
#include "layout/RowSubmap.h"
#include "model/Atlas.h"
#include "model/ConnSymbol.h"
#include "model/Exit.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/Submap.h"
#include "model/SymbolType.h"
#include "qzwcat.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"
#include "registration/App.h"
#include "MapInternal.h"

using namespace mapmodel;

namespace {

// Gives null for anything that is not a connection, so one null test by the caller covers both a
// missing symbol and a symbol of another kind.
ConnSymbol* asConn(MapSymbol* s) { return symbolIsConn(s) ? static_cast<ConnSymbol*>(s) : nullptr; }

// The order of the ends does not count: a connection from A to B also joins B and A. A missing end
// matches only a missing end, so a connection with A alone is found with (A, null) or (null, A),
// but not with (A, B).
bool joins(ConnSymbol* c, MapSymbol* end1, MapSymbol* end2) {
    return (c->endpoint1_ == end1 && c->endpoint2_ == end2) || (c->endpoint1_ == end2 && c->endpoint2_ == end1);
}

// Falls back to an empty string at each missing step, because the result goes straight into a %s
// of metaName.
const char* labelOf(const MapSymbol* s) { return s != nullptr && s->record_ && s->record_->label ? s->record_->label : ""; }

// "A to B" with both ends, "A connections" with one.
void metaName(char* out, size_t size, MapSymbol* end1, MapSymbol* end2) {
    // With one end the label comes from whichever is set: (null, "Hub") gives "Hub connections". A
    // text longer than the buffer is cut by snprintf, not written past its end.
    if (end1 != nullptr && end2 != nullptr)
        snprintf(out, size, _qzwstringMsg(4, 9, "%s to %s"), labelOf(end1), labelOf(end2));
    else
        snprintf(out, size, _qzwstringMsg(4, 10, "%s connections"), labelOf(end1 != nullptr ? end1 : end2));
}

// A symbol that never made it onto the map: out of its submap and gone.
void dropSymbol(Map* map, MapSymbol* s) {
    // Each reference goes before the memory does: first the submap's, then the pending events',
    // then the map's. The event list is emptied in a loop because it may hold the symbol more than
    // once, and an entry left behind would point at deleted memory.
    s->removeSymbol(1);
    while (map->eventSymbols->isIn(s)) map->removeEventSymbol(s);
    map->removeMapSymbol(s);
    delete s;
}

// Same order as dropSymbol, for an object. Symbols that point at the object have to be dropped
// before it.
void dropObject(Map* map, MapObject* o) {
    o->remove();
    while (map->eventObjects->isIn(o)) map->removeEventObject(o);
    map->removeMapObject(o);
    delete o;
}

// Takes over the symbol: it ends up in the submap or is deleted, so the caller must use the
// returned pointer and not the one passed in. A null symbol, from a failed nothrow allocation,
// passes through as null.
MapSymbol* addIfValid(Submap* submap, ConnSymbol* symbol, const char* failure) {
    if (symbol == nullptr) return nullptr;
    // Checked before addSymbol, so that an invalid symbol is never linked into the submap and a
    // plain delete is enough.
    if (!symbolValid(symbol)) {
        debugMessage(failure);
        delete symbol;
        return nullptr;
    }
    submap->addSymbol(symbol);
    return symbol;
}

}  // namespace

// The variant for the operator's actions. It leaves to createConn the choice of submap and of the
// two symbols to connect: the given ends for a first connection, copies of them in a
// meta-connection submap for later ones. Failures are reported through debugMessage.
MapSymbol* Map::createConnSymbol(MapObject* object, MapSymbol* end1, MapSymbol* end2, SymbolType* type,
                                 const char* label, SimpleAppList* apps, unsigned int flags) {
    if (object == nullptr) {
        debugMessage("Map::createConnSymbol(UI): No object.\n");
        return nullptr;
    }
    Submap* endsSubmap = nullptr;
    Submap* connSubmap = nullptr;
    MapSymbol* use1 = nullptr;
    MapSymbol* use2 = nullptr;
    if (createConn(end1, end2, &endsSubmap, &connSubmap, &use1, &use2, 1) < 0) return nullptr;
    // The last argument is 1 when createConn chose another submap than that of the ends, that is,
    // when the new connection goes into a meta-connection submap.
    auto* symbol = new (std::nothrow)
        ConnSymbol(connSubmap, object, use1, use2, type, label, apps, flags, connSubmap != endsSubmap ? 1 : 0);
    MapSymbol* made = addIfValid(connSubmap, symbol, "Map::createConnSymbol(UI): Symbol invalid.\n");
    // As a dropped icon: no batch announces it (nor a meta-connection it made).
    if (made != nullptr) sendSymbolEvent(17);
    return made;
}

// A null type name stands for the map's default connection type. The type is resolved before
// anything else, so an unknown name returns null with no connection moved and no meta-connection
// made.
MapSymbol* Map::createConnSymbol(MapObject* object, MapSymbol* end1, MapSymbol* end2, const char* typeName,
                                 const char* label, SimpleAppList* apps, unsigned int flags) {
    SymbolType* type = typeName != nullptr ? symbolTypeByName(typeName) : defaultConnSymbolType();
    if (type == nullptr) {
        debugMessage("Map::createConnSymbol: Symbol type not found.\n");
        return nullptr;
    }
    return createConnSymbol(object, end1, end2, type, label, apps, flags);
}

// The variant for applications: it reports failures in _QZwError, takes a status with its source,
// and can fill in the object's comments. Placement works through createConn as in the other
// variant, with 0 for fromUserInterface.
MapSymbol* Map::createConnSymbol(App* app, MapObject* object, MapSymbol* end1, MapSymbol* end2, SymbolType* type,
                                 const char* label, unsigned int flags, int status, int statusSource,
                                 const char* comments) {
    // Cleared at once because the object test can return before createConn, which clears it too.
    _QZwError = 0;
    if (object == nullptr) {
        _QZwError = mapErrNoObject;
        return nullptr;
    }
    Submap* endsSubmap = nullptr;
    Submap* connSubmap = nullptr;
    MapSymbol* use1 = nullptr;
    MapSymbol* use2 = nullptr;
    if (createConn(end1, end2, &endsSubmap, &connSubmap, &use1, &use2, 0) < 0) return nullptr;
    // Without an application the symbol is created with an empty list, not with a null one.
    SimpleAppList apps;
    if (app != nullptr) apps.insert(app);
    auto* symbol = new (std::nothrow) ConnSymbol(connSubmap, object, use1, use2, type, label, &apps, flags, status,
                                                 statusSource, 0, connSubmap != endsSubmap ? 1 : 0);
    if (symbol == nullptr) {
        _QZwError = mapErrNoMemory;
        return nullptr;
    }
    // The symbol is in no submap yet, so it can simply be deleted. An invalid symbol is reported
    // with the same code as a failed allocation.
    if (!symbolValid(symbol)) {
        delete symbol;
        _QZwError = mapErrNoMemory;
        return nullptr;
    }
    // Comments only fill a gap: an object that already has some keeps them, and an empty string is
    // ignored. This waits until the symbol is known to be valid, so that a failed creation does
    // not change the object's comments.
    if (comments != nullptr && *comments != '\0' &&
        (object->record_ == nullptr || object->record_->comments == nullptr || *object->record_->comments == '\0'))
        object->comments(comments, true);
    connSubmap->addSymbol(symbol);
    return symbol;
}

// Resolves the type name as the operator's variant does, before createConn can rearrange any
// connections, and then hands everything on.
MapSymbol* Map::createConnSymbol(App* app, MapObject* object, MapSymbol* end1, MapSymbol* end2,
                                 const char* typeName, const char* label, unsigned int flags, int status,
                                 int statusSource, const char* comments) {
    SymbolType* type = typeName != nullptr ? symbolTypeByName(typeName) : defaultConnSymbolType();
    if (type == nullptr) {
        debugMessage("Map::createConnSymbol: Symbol type not found.\n");
        return nullptr;
    }
    return createConnSymbol(app, object, end1, end2, type, label, flags, status, statusSource, comments);
}

// Walks the connection list of one end only, which is enough because a connection is expected in
// the list of each symbol it joins. For a pair that already has several connections the match is
// their meta-connection symbol, since the single ones hang between copies in its submap.
// createConn depends on that.
MapSymbol* Map::findConnection(MapSymbol* end1, MapSymbol* end2) {
    if (!ConnSymbol::checkEndpoints(end1, end2)) return nullptr;
    // Either end may be null, so the search starts from the one that exists.
    MapSymbol* from = end1 != nullptr ? end1 : end2;
    if (from == nullptr || from->connections_ == nullptr) return nullptr;
    MapSymbolListIter it(from->connections_);
    for (MapSymbol* s = it++; s != nullptr; s = it++) {
        ConnSymbol* c = asConn(s);
        if (c != nullptr && joins(c, end1, end2)) return c;
    }
    return nullptr;
}

// Decides where a new connection goes and between which symbols; the caller creates the connection
// itself. The first one for a pair stays between the given ends, the second makes a
// meta-connection and moves the first into its submap, and later ones reuse that submap. Returns 0
// with the results filled in, or -1. For a pair A and B with three connections, the ends' submap
// shows one meta-connection symbol and the meta-connection submap shows three connections between
// three pairs of copies.
int Map::createConn(MapSymbol* end1, MapSymbol* end2, Submap** endsSubmap, Submap** connSubmap, MapSymbol** useEnd1,
                    MapSymbol** useEnd2, int fromUserInterface) {
    _QZwError = 0;
    if (!ConnSymbol::checkEndpoints(end1, end2)) return -1;
    Submap* ends = (end1 != nullptr ? end1 : end2)->submap_;
    if (endsSubmap != nullptr) *endsSubmap = ends;
    if (ends == nullptr) {
        _QZwError = mapErrNoSubmap;
        return -1;
    }
    // Copies inside a meta-connection submap cannot be connected directly. A further connection
    // has to be asked for with the original ends, which leads to the same submap through the
    // branch for an existing meta-connection.
    if (submapPolicy(ends) == policyMetaConn) {
        _QZwError = mapErrConnInMetaConnSubmap;
        return -1;
    }
    // Called on the successful paths only, so after -1 the caller's connSubmap and end pointers
    // are unchanged. Callers that do not want a result may pass null for it.
    auto place = [&](Submap* where, MapSymbol* a, MapSymbol* b) {
        if (connSubmap != nullptr) *connSubmap = where;
        if (useEnd1 != nullptr) *useEnd1 = a;
        if (useEnd2 != nullptr) *useEnd2 = b;
    };
    ConnSymbol* existing = asConn(findConnection(end1, end2));
    // First connection of the pair: connSubmap equals endsSubmap, which the callers use to tell
    // this case from the others.
    if (existing == nullptr) {
        place(ends, end1, end2);
        return 0;
    }
    MapSymbol* shadow1 = nullptr;
    MapSymbol* shadow2 = nullptr;

    // Third or later connection: the meta-connection exists, so nothing has to move and only a new
    // pair of copies is needed.
    if (symbolState(existing) & symbolMetaConn) {
        MapObject* metaObject = existing->mapObject_;
        Submap* meta = metaObject != nullptr ? metaObject->childSubmap_ : nullptr;
        // The object can be without its child submap; it is then made again from the existing
        // meta-connection symbol.
        if (meta == nullptr) {
            meta = createMetaConnSubmap(ends, metaObject, existing);
            if (meta == nullptr) {
                debugMessage("Map::createConn: No meta-connection submap.\n");
                _QZwError = mapErrNoMemory;
                return -1;
            }
        }
        ConnSymbol* metaSymbol = asConn(meta->connSymbol_);
        if (metaSymbol == nullptr) {
            debugMessage("Map::createConn: No meta-connection symbol.\n");
            return -1;
        }
        // Makes sure that the submap really stands for this pair. The test comes before any copies
        // are made, so returning leaves nothing to take back.
        if (!joins(metaSymbol, end1, end2)) {
            debugMessage("Map::createConn: Wrong connection submap.\n");
            return -1;
        }
        if (cloneConnEnds(meta, &shadow1, &shadow2) < 0) {
            _QZwError = mapErrNoMemory;
            return -1;
        }
        place(meta, shadow1, shadow2);
        return 0;
    }

    // The second connection between the pair: the first one moves into a new
    // meta-connection submap.
    MapSymbol* oldEnd1 = existing->endpoint1_;
    // Both ends are noted before the detach, so that undo can hang the connection back as it was.
    // They may be the reverse of end1 and end2, since findConnection accepts either order.
    MapSymbol* oldEnd2 = existing->endpoint2_;
    // Detached before the meta-connection is built, because the meta-connection symbol takes its
    // place between the same two ends.
    existing->detachFromSubmap();
    MapSymbol* metaSymbol = nullptr;
    Submap* meta = createMetaConn(ends, &metaSymbol, end1, end2, fromUserInterface);
    // Puts the map back to the single connection. The submap goes first, since it refers to the
    // meta-connection symbol, then the symbol, then its object, and last the old connection
    // returns between its ends, which are free again by then. If createMetaConn failed, meta and
    // metaSymbol are both null and only the last step has an effect. The old connection must be
    // detached when this runs.
    auto undo = [&]() {
        if (meta != nullptr) {
            meta->remove();
            while (eventSubmaps->isIn(meta)) removeEventSubmap(meta);
            removeSubmap(meta);
            delete meta;
        }
        if (metaSymbol != nullptr) metaSymbol->removeSymbol(1);
        if (metaSymbol != nullptr && metaSymbol->mapObject_ != nullptr) metaSymbol->mapObject_->remove();
        existing->attachToSubmap(ends, oldEnd1, oldEnd2);
    };
    if (meta == nullptr) {
        debugMessage("Map::createConn: Cannot create connection.\n");
        undo();
        return -1;
    }
    // This first pair of copies is for the connection that moves; the new connection gets its own
    // pair further down.
    if (cloneConnEnds(meta, &shadow1, &shadow2) < 0) {
        undo();
        return -1;
    }
    // From here on the old connection belongs to the meta-connection submap, so a later failure
    // has to detach it again before undo deletes that submap.
    existing->attachToSubmap(meta, shadow1, shadow2);
    // A submap below the moved connection's object follows it: its parent becomes the submap in
    // which the connection is now shown.
    if (MapObject* o = existing->mapObject_)
        if (o->childSubmap_ != nullptr) o->childSubmap_->parentSubmap(meta, true);
    // Describes the copies that the moved connection now hangs on, for the message to the
    // applications. An end that does not exist stays null, and both records are freed on each way
    // out.
    QZwSymbolInfo* movedEnd1 = shadow1 != nullptr ? shadow1->createSymbolInfo() : nullptr;
    QZwSymbolInfo* movedEnd2 = shadow2 != nullptr ? shadow2->createSymbolInfo() : nullptr;
    MapSymbol* new1 = nullptr;
    MapSymbol* new2 = nullptr;
    // Separate variables, because shadow1 and shadow2 are already in use by the moved connection.
    if (cloneConnEnds(meta, &new1, &new2) < 0) {
        QZwFreeSymbolInfo(movedEnd1);
        QZwFreeSymbolInfo(movedEnd2);
        // The connection hangs on copies in the submap that undo is about to delete, and undo
        // attaches it elsewhere, so it has to come off first.
        existing->detachFromSubmap();
        undo();
        _QZwError = mapErrNoMemory;
        return -1;
    }
    place(meta, new1, new2);
    // The records are built only when some application wants them. Failing to build them
    // suppresses the message but not the result: the connection has its place and the call still
    // returns 0.
    if (metaSymbol != nullptr && interested(32)) {
        QZwMapInfo* mapInfo = createMapInfo();
        QZwSubmapInfo* submapInfo = meta->createSubmapInfo();
        QZwSymbolInfo* metaInfo = metaSymbol->createSymbolInfo();
        if (mapInfo != nullptr && submapInfo != nullptr && metaInfo != nullptr)
            forEachInterestedApp(32, [&](App* app) {
                app->sendConfirmCreateMetaConnection(submapInfo, metaInfo, movedEnd1, movedEnd2);
            });
        QZwFreeMapInfo(mapInfo);
        QZwFreeSubmapInfo(submapInfo);
        QZwFreeSymbolInfo(metaInfo);
    }
    QZwFreeSymbolInfo(movedEnd1);
    QZwFreeSymbolInfo(movedEnd2);
    return 0;
}

// Builds object, symbol and submap in that order because each needs the one before. It is all or
// nothing: on failure the parts already made are dropped, newest first, and *metaSymbol stays
// null, so the caller's undo never meets a deleted symbol.
Submap* Map::createMetaConn(Submap* endsSubmap, MapSymbol** metaSymbol, MapSymbol* end1, MapSymbol* end2,
                            int fromUserInterface) {
    *metaSymbol = nullptr;
    MapObject* object = createMetaConnObject();
    if (object == nullptr) {
        debugMessage("Map::createMetaConn: Cannot create object.\n");
        return nullptr;
    }
    MapSymbol* symbol = createMetaConnSymbol(endsSubmap, object, end1, end2, fromUserInterface);
    if (symbol == nullptr) {
        debugMessage("Map::createMetaConn: Cannot create symbol.\n");
        dropObject(this, object);
        return nullptr;
    }
    Submap* submap = createMetaConnSubmap(endsSubmap, object, symbol);
    if (submap == nullptr) {
        debugMessage("Map::createMetaConn: Cannot create submap.\n");
        // The symbol first: it still points at its object.
        dropSymbol(this, symbol);
        dropObject(this, object);
        return nullptr;
    }
    *metaSymbol = symbol;
    return submap;
}

// The object gets a generated unique selection name based on "MetaConn" and a single boolean
// field, which marks it as a meta-connection.
MapObject* Map::createMetaConnObject() {
    QZwFieldId isMeta = atlas_ != nullptr ? atlas_->isMetaConnField() : 0;
    QZwFieldId selection = atlas_ != nullptr ? atlas_->selectionNameField() : 0;
    // The library allocates the name, so it is released with free, after createMapObject and
    // whether or not that succeeded.
    char* name = QZwDbGetUniqObjectName(selection, "MetaConn");
    if (name == nullptr) return nullptr;
    QZwFieldValue value{};
    value.field_type = qzwBooleanField;
    value.un.bool_val = 1;
    value.modified = 1;
    // The binding points at a value on the stack, so the list is good only for the duration of the
    // createMapObject call.
    QZwFieldBinding binding{isMeta, &value};
    QZwFieldBindList values{1, &binding};
    MapObject* object = createMapObject(name, &values, nullptr);
    free(name);
    return object;
}

// The symbol is drawn between the original ends, not between copies, and is listed for no
// application. addIfValid puts it into the submap or deletes it.
MapSymbol* Map::createMetaConnSymbol(Submap* submap, MapObject* object, MapSymbol* end1, MapSymbol* end2,
                                     int fromUserInterface) {
    if (submap == nullptr) {
        debugMessage("Map::createMetaConnSymbol: No submap.\n");
        return nullptr;
    }
    if (object == nullptr) {
        debugMessage("Map::createMetaConnSymbol: No object.\n");
        return nullptr;
    }
    char label[600];
    metaName(label, sizeof label, end1, end2);
    auto* symbol = new (std::nothrow) ConnSymbol(submap, object, end1, end2, defaultConnSymbolType(), label, nullptr,
                                                 1, statusUnknown, sourceCompound, 1, fromUserInterface);
    return addIfValid(submap, symbol, "Map::createMetaConnSymbol: Symbol invalid.\n");
}

// Used for a new meta-connection and also to replace a missing submap of an existing one. The
// layout follows the submap that holds the ends.
Submap* Map::createMetaConnSubmap(Submap* endsSubmap, MapObject* object, MapSymbol* metaSymbol) {
    if (endsSubmap == nullptr) {
        debugMessage("Map::createMetaConnSubmap: No local submap.\n");
        return nullptr;
    }
    auto* conn = asConn(metaSymbol);
    if (conn == nullptr) {
        debugMessage("Map::createMetaConnSubmap: No connection symbol.\n");
        return nullptr;
    }
    char name[600];
    // The name is taken from the symbol's own ends and not from the caller's, so a submap made
    // again during a request for B and A is still called "A to B" if the symbol runs that way.
    metaName(name, sizeof name, conn->endpoint1_, conn->endpoint2_);
    Submap* submap = nullptr;
    // Bus and ring keep their look one level down; the other known layouts get the plain
    // ConnSubmap. For example, two connections in a star submap lead to a ConnSubmap, while in a
    // ring submap they lead to a RingSubmap.
    switch (submapStyle(endsSubmap)) {
    case layoutBus: submap = new (std::nothrow) BusSubmap(this, object, metaSymbol, name); break;
    case layoutRing: submap = new (std::nothrow) RingSubmap(this, object, metaSymbol, name); break;
    case layoutNone:
    case layoutPointToPoint:
    case layoutRow:
    case layoutStar:
    case layoutMetaConn: submap = new (std::nothrow) ConnSubmap(this, object, metaSymbol, name); break;
    default:
        debugMessage("Map::createMetaConnSubmap: Invalid layout type.\n");
        return nullptr;
    }
    // The constructor is given the map and may already have entered the submap there, so events
    // and map entry are removed before the delete.
    if (submap != nullptr && !submapValid(submap)) {
        while (eventSubmaps->isIn(submap)) removeEventSubmap(submap);
        removeSubmap(submap);
        delete submap;
        return nullptr;
    }
    return submap;
}

// Makes one pair of copies for one connection; each connection needs a call of its own. The copies
// follow the order of the meta-connection symbol, whatever order the caller of createConn used. A
// missing end gives a null copy and is no failure.
int Map::cloneConnEnds(Submap* metaSubmap, MapSymbol** shadow1, MapSymbol** shadow2) {
    *shadow1 = nullptr;
    *shadow2 = nullptr;
    if (metaSubmap == nullptr) {
        debugMessage("Map::cloneConnEnds: No submap.\n");
        return -1;
    }
    ConnSymbol* meta = asConn(metaSubmap->connSymbol_);
    if (meta == nullptr) {
        debugMessage("Map::cloneConnEnds: No meta-connection symbol.\n");
        return -1;
    }
    if (meta->endpoint1_ != nullptr) {
        *shadow1 = metaSubmap->createShadowSymbol(meta->endpoint1_, 1);
        if (*shadow1 == nullptr) {
            debugMessage("Map::cloneConnEnds: Cannot create symbol.\n");
            return -1;
        }
    }
    if (meta->endpoint2_ != nullptr) {
        *shadow2 = metaSubmap->createShadowSymbol(meta->endpoint2_, 0);
        if (*shadow2 == nullptr) {
            debugMessage("Map::cloneConnEnds: Cannot create symbol.\n");
            // If the second copy fails, the first is dropped as well, so that -1 means no copies
            // were left in the submap.
            if (*shadow1 != nullptr) {
                dropSymbol(this, *shadow1);
                *shadow1 = nullptr;
            }
            return -1;
        }
    }
    return 0;
}
