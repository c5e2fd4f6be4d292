// Connection symbols: the checks of their two ends, keeping the ends linked,
// drawing the line, and the connections inside a meta-connection submap,
// which pass applications, types and highlights up to the meta-connection
// and hand the last of them back to the parent submap.
#include <stdint.h>
#include <string.h>

#include "layout/MapDbRecords.h"
#include "model/ConnSymbol.h"
#include "model/Exit.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/Submap.h"
#include "model/SymbolType.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"
#include "qzwtypes.h"
#include "widgets/SubmapWin.h"

namespace {

// The connection-end refusals of the map API.
enum {
    bothEndsMissing = 182,
    endJoinedToItself = 183,
    endsOnTwoSubmaps = 184,
    endNotAnIcon = 185,
    oneEndWithoutBackbone = 186,
    endsWithoutSubmap = 108,
};

// In a record 0 stands for "none"; baseInit relies on this to tell an open end from one it has to
// look up.
QZwObjectId idOf(MapObject* object) {
    return object != nullptr && object->record_ != nullptr ? object->record_->objectId : 0;
}

unsigned int submapIdOf(Submap* submap) {
    return submap != nullptr && submap->record_ != nullptr ? submap->record_->submapId : 0;
}

unsigned int symbolIdOf(MapSymbol* symbol) {
    return symbol != nullptr && symbol->record_ != nullptr ? symbol->record_->symbolId : 0;
}

// Runs in the constructors' initializer lists, before any member exists, and so works from its
// arguments alone. A null end is stored as id 0 and a null type as a null type name.
syminfo* connRecord(Submap* submap, MapObject* object, MapSymbol* end1, MapSymbol* end2, SymbolType* type,
                    const char* label, unsigned int plane, int status, int statusSource) {
    return newConnSymInfo(0, label, idOf(object), submapIdOf(submap), plane, static_cast<unsigned int>(status),
                          statusSource, type != nullptr ? type->fullName() : nullptr, behaviorExplode, nullptr,
                          symbolIdOf(end1), symbolIdOf(end2));
}

// The symbol must not be null; checkEndpoints tests that first.
bool isIcon(MapSymbol* symbol) { return symbol->record_ != nullptr && symbol->isIconSymbol(); }

bool hiddenEnd(MapSymbol* end) { return end != nullptr && end->record_ != nullptr && end->isHidden(); }

// Answers null for a null symbol, one without a record or one of another kind, so callers can
// chain it without checks of their own.
ConnSymbol* asConn(MapSymbol* symbol) {
    return symbol != nullptr && symbol->record_ != nullptr && symbol->isConnSymbol() ? static_cast<ConnSymbol*>(symbol)
                                                                                       : nullptr;
}

bool onMetaConnSubmap(const Submap* submap) {
    return submap != nullptr && submap->record_ != nullptr && submap->isMetaConnSubmap();
}

// The submap must not be null. removeSymbol calls this when one connection is left, so the first
// found is also the last.
ConnSymbol* firstConnection(Submap* submap) {
    if (submap->symbols() == nullptr) return nullptr;
    MapSymbolListIter it(submap->symbols());
    for (MapSymbol* s = it++; s != nullptr; s = it++)
        if (ConnSymbol* c = asConn(s)) return c;
    return nullptr;
}

}  // namespace

// Restores a connection from an existing record: baseInit finds the ends by the ids stored there.
// Unlike the other constructors this one does not call init, so the record is not written again.
ConnSymbol::ConnSymbol(Submap* submap, syminfo* record) : MapSymbol(submap, record) {
    if (isValid() && baseInit() < 0) setInvalid();
}

// Creates a connection from ends already at hand. A connection that is not waiting for a position
// marks the submap as having new connections; a pending one is placed by updateSubmapWithSymbol. A
// refused connection is only marked invalid, so callers have to test isValid.
ConnSymbol::ConnSymbol(Submap* submap, MapObject* object, MapSymbol* end1, MapSymbol* end2, SymbolType* symbolType,
                       const char* label, SimpleAppList* apps, unsigned int flags, int positionPending)
    : MapSymbol(submap, object, connRecord(submap, object, end1, end2, symbolType, label, 0, 0, 0), apps, symbolType,
                flags, false),
      endpoint1_(end1),
      endpoint2_(end2) {
    if (!isValid()) return;
    if (positionPending)
        setPositionPending();
    else if (submap_ != nullptr)
        submap_->setNewConnections(true);
    if (init() < 0) setInvalid();
}

ConnSymbol::ConnSymbol(Submap* submap, MapObject* object, MapSymbol* end1, MapSymbol* end2, SymbolType* symbolType,
                       const char* label, SimpleAppList* apps, unsigned int flags, int status, int statusSource,
                       int metaConn, int positionPending)
    : MapSymbol(submap, object,
                connRecord(submap, object, end1, end2, symbolType, label, planeApplication, status, statusSource),
                apps, symbolType, flags, false),
      endpoint1_(end1),
      endpoint2_(end2) {
    if (!isValid()) return;
    // Has to come before init: baseInit ties the child submap to this symbol only when the
    // meta-connection mark is already set.
    if (metaConn) setMetaConn();
    if (positionPending)
        setPositionPending();
    else if (submap_ != nullptr)
        submap_->setNewConnections(true);
    if (init() < 0) setInvalid();
}

ConnSymbol::~ConnSymbol() {}

// The record is written only after baseInit has accepted the ends, so a refused connection is not
// written.
int ConnSymbol::init() {
    // A line to a hidden icon is hidden from the start.
    if (hiddenEnd(endpoint1_) || hiddenEnd(endpoint2_)) setHidden();
    if (baseInit() < 0) return -1;
    writeRecord();
    return 0;
}

// Fills in missing ends by id, checks the pair and links the connection to its ends. An id of 0 is
// an open end and is left null, whereas a nonzero id that finds no symbol is a failure.
int ConnSymbol::baseInit() {
    Map* m = submap_ != nullptr ? submap_->map() : nullptr;
    if (endpoint1_ == nullptr && endpoint1Id() != 0) {
        if (m != nullptr) endpoint1_ = m->findMapSymbol(endpoint1Id());
        if (endpoint1_ == nullptr) {
            debugMessage("ConnSymbol::baseInit: First endpoint not found.\n");
            return -1;
        }
    }
    if (endpoint2_ == nullptr && endpoint2Id() != 0) {
        if (m != nullptr) endpoint2_ = m->findMapSymbol(endpoint2Id());
        if (endpoint2_ == nullptr) {
            debugMessage("ConnSymbol::baseInit: Second endpoint not found.\n");
            return -1;
        }
    }
    // Checked before linking, so a refused connection is never entered in either end's list.
    // Without a submap the check is skipped.
    if (submap_ != nullptr && !checkEndpoints(endpoint1_, endpoint2_)) return -1;
    if (endpoint1_ != nullptr) endpoint1_->addConnection(this);
    if (endpoint2_ != nullptr) endpoint2_->addConnection(this);
    // The child submap's link back to this symbol is what its inner connections use to pass
    // applications and highlights up.
    if (isMetaConn() && mapObject_ != nullptr && mapObject_->childSubmap_ != nullptr)
        mapObject_->childSubmap_->setConnSymbol(this);
    return 0;
}

// Returns 1 when the ends are acceptable, otherwise 0 with the reason in _QZwError. Both ends
// missing must be tested before equal ends, because two null pointers are also equal and would be
// reported as 183 instead of 182.
int ConnSymbol::checkEndpoints(MapSymbol* end1, MapSymbol* end2) {
    _QZwError = mapErrNone;
    int code = mapErrNone;
    if (end1 == nullptr && end2 == nullptr)
        code = bothEndsMissing;
    else if (end1 == end2)
        code = endJoinedToItself;
    else if (end1 != nullptr && end2 != nullptr && end1->submap_ != end2->submap_)
        code = endsOnTwoSubmaps;
    else if ((end1 != nullptr && !isIcon(end1)) || (end2 != nullptr && !isIcon(end2)))
        code = endNotAnIcon;
    if (code != mapErrNone) {
        _QZwError = code;
        return 0;
    }
    // At least one end is known to exist here, and two ends share a submap.
    Submap* submap = end1 != nullptr ? end1->submap_ : end2->submap_;
    if (submap == nullptr) {
        _QZwError = endsWithoutSubmap;
        return 0;
    }
    // A single end is enough only where a backbone can serve as the other one. An icon with a null
    // partner passes on a submap with a backbone and gives 186 elsewhere.
    if ((end1 != nullptr && end2 != nullptr) || submap->hasBackbone()) return 1;
    _QZwError = oneEndWithoutBackbone;
    return 0;
}

// The ends forget this connection before the base class detaches it. The endpoint pointers
// themselves stay set, unlike in detachFromSubmap.
void ConnSymbol::detach() {
    if (endpoint1_ != nullptr) endpoint1_->removeConnection(this);
    if (endpoint2_ != nullptr) endpoint2_->removeConnection(this);
    MapSymbol::detach();
}

int ConnSymbol::getSymbolVarietyInfo(QZwSymbolInfo* info) {
    if (info == nullptr) return -1;
    QZwConnInfo& conn = info->var_un.conninfo;
    conn.endpoint1_id = endpoint1Id();
    conn.endpoint2_id = endpoint2Id();
    conn.is_meta_conn = isMetaConn() ? 1 : 0;
    return 0;
}

// The base class goes first, so a failure leaves the meta-connection untouched. If that symbol
// lies in a meta-connection submap itself, the same call carries the application further up.
int ConnSymbol::addSymbolApp(App* app, bool flush) {
    if (MapSymbol::addSymbolApp(app, flush) < 0) return -1;
    if (onMetaConnSubmap(submap_) && submap_->connSymbol() != nullptr) submap_->connSymbol()->addSymbolApp(app, true);
    return 0;
}

// With connections A and B both holding an application, removing it from A changes only A, because
// B still has it. Removing it from B afterwards takes it off the meta-connection too.
int ConnSymbol::removeSymbolApp(App* app, bool flush) {
    if (MapSymbol::removeSymbolApp(app, flush) < 0) return -1;
    if (!onMetaConnSubmap(submap_)) return 0;
    // The meta-connection keeps the application while any connection it
    // stands for still has it.
    if (submap_->symbols() != nullptr) {
        MapSymbolListIter it(submap_->symbols());
        for (MapSymbol* s = it++; s != nullptr; s = it++)
            if (s != this && asConn(s) != nullptr && s->hasApp(app)) return 0;
    }
    if (submap_->connSymbol() != nullptr) submap_->connSymbol()->removeSymbolApp(app, true);
    return 0;
}

int ConnSymbol::setSymbolType(SymbolType* type, unsigned int flags, bool flush) {
    if (MapSymbol::setSymbolType(type, flags, flush) < 0) return -1;
    if (onMetaConnSubmap(submap_)) submap_->updateMetaConnType(nullptr);
    return 0;
}

void ConnSymbol::highlight() {
    MapSymbol::highlight();
    if (onMetaConnSubmap(submap_) && submap_->connSymbol() != nullptr) submap_->connSymbol()->highlight();
}

void ConnSymbol::unhighlight() {
    MapSymbol::unhighlight();
    if (onMetaConnSubmap(submap_) && submap_->connSymbol() != nullptr) submap_->connSymbol()->unhighlight();
}

// Draws the line at most once: a nonzero windowHandle_ means it is already on the window. The ends
// have to be drawn first, since the line is placed by their handles. Returning early leaves the
// handle 0, so a later call can try again.
void ConnSymbol::positionSymbolOnWindow() {
    if (submap_ == nullptr) {
        debugMessage("ConnSymbol::positionSymbolOnWindow: No submap.\n");
        return;
    }
    SubmapWin* window = submap_->window();
    if (window == nullptr) {
        debugMessage("ConnSymbol::positionSymbolOnWindow: No submap window.\n");
        return;
    }
    if (isHidden() || hiddenEnd(endpoint1_) || hiddenEnd(endpoint2_)) return;
    if (windowHandle_ != 0) return;
    if (endpoint1_ == nullptr && endpoint2_ == nullptr) {
        debugMessage("ConnSymbol::positionSymbolOnWindow: Both endpoints NULL\n");
        return;
    }
    int from = 0;
    int to = 0;
    // With one end missing, the line runs from the existing end to the submap's backbone.
    if (endpoint1_ != nullptr && endpoint2_ != nullptr) {
        from = endpoint1_->windowHandle();
        to = endpoint2_->windowHandle();
    } else {
        from = (endpoint1_ != nullptr ? endpoint1_ : endpoint2_)->windowHandle();
        // The bus and ring kinds hand out their backbone's drawing handle.
        to = static_cast<int>(reinterpret_cast<intptr_t>(submap_->backboneSymbol()));
    }
    // An end that is not drawn yet: the line follows at a later update.
    if (from == 0 || to == 0) return;
    int handle = window->addConnection(symbolType_, label(), static_cast<int>(status()), state(), plane(), from, to,
                                       this);
    if (handle <= 0) {
        debugMessage("ConnSymbol::positionSymbolOnWindow: Symbol ERROR 0x%x.\n", static_cast<unsigned>(handle));
        return;
    }
    windowHandle_ = handle;
}

// A symbol with a pending position is drawn directly even when automatic layout is on. Otherwise
// layout redoes the whole submap, except for a sequence, where just this line is drawn.
void ConnSymbol::updateSubmapWithSymbol() {
    if (isHidden() || submap_ == nullptr) return;
    if (isPositionPending()) {
        positionSymbolOnWindow();
        clearPositionPending();
    } else if (submap_->isLayoutOn()) {
        if (submap_->isSequence())
            positionSymbolOnWindow();
        else
            submap_->layout();
    } else {
        positionSymbolOnWindow();
    }
}

// Hiding a hidden connection succeeds without doing anything. In a meta-connection submap the ends
// serve this connection alone, so they are hidden with it.
int ConnSymbol::hide() {
    if (isHidden()) return 0;
    if (submap_ == nullptr) return -1;
    if (MapSymbol::hide() < 0) return -1;
    if (onMetaConnSubmap(submap_)) {
        if (endpoint1_ != nullptr) endpoint1_->hide();
        if (endpoint2_ != nullptr) endpoint2_->hide();
    }
    return 0;
}

// Inside a meta-connection submap the shadow ends were hidden with the
// connection, so they come back with it: otherwise the line would stay
// undrawn between two hidden ends.
int ConnSymbol::unhide() {
    if (!isHidden()) return 0;
    if (submap_ == nullptr) return -1;
    submap_->setNewConnections(true);
    int result = MapSymbol::unhide();
    if (result == 0 && onMetaConnSubmap(submap_)) {
        if (endpoint1_ != nullptr) endpoint1_->unhide();
        if (endpoint2_ != nullptr) endpoint2_->unhide();
    }
    return result;
}

// Removes the connection and, in a meta-connection submap, its two ends. If that leaves exactly
// one connection there, it is moved up to replace the meta-connection: going from three to two
// changes nothing more, going from two to one starts the move.
int ConnSymbol::removeSymbol(int cascade) {
    if (isDeleted()) return 0;
    // Kept in locals so that the steps after the base class's removal do not depend on this
    // symbol's members.
    Submap* submap = submap_;
    MapSymbol* end1 = endpoint1_;
    MapSymbol* end2 = endpoint2_;
    MapSymbol::removeSymbol(cascade);
    if (!onMetaConnSubmap(submap)) return 0;
    if (end1 != nullptr) end1->removeSymbol(0);
    if (end2 != nullptr) end2->removeSymbol(0);
    // The last connection of a meta-connection takes its place on the parent
    // submap, unless the meta-connection itself is going away.
    if (submap->isBeingDeleted() || submap->numConnections() != 1) return 0;
    ConnSymbol* remaining = firstConnection(submap);
    Submap* parent = submap->parentSubmap();
    ConnSymbol* meta = asConn(submap->connSymbol());
    if (remaining == nullptr || remaining->mapObject_ == nullptr || parent == nullptr || meta == nullptr ||
        meta->isDeleted())
        return 0;
    // The order matters: the remaining connection leaves the inner submap, its own child submap is
    // given the new parent, and then it is attached to the meta-connection's ends. The
    // meta-connection's object is removed last, because those ends are read from it.
    remaining->detachFromSubmap();
    if (Submap* child = remaining->mapObject_->childSubmap_) child->parentSubmap(parent, true);
    remaining->attachToSubmap(parent, meta->endpoint1_, meta->endpoint2_);
    remaining->setDisplayLabelState(false, true);
    if (meta->mapObject_ != nullptr) meta->mapObject_->remove();
    return 0;
}

// Takes the symbol off its submap but keeps it alive, clearing the pointers and the matching
// record ids together. It is left without submap or ends until attachToSubmap is called.
void ConnSymbol::detachFromSubmap() {
    if (endpoint1_ != nullptr) {
        endpoint1_->removeConnection(this);
        endpoint1_ = nullptr;
        record_->end1Id = 0;
    }
    if (endpoint2_ != nullptr) {
        endpoint2_->removeConnection(this);
        endpoint2_ = nullptr;
        record_->end2Id = 0;
    }
    removeFromWindow();
    if (submap_ != nullptr) {
        submap_->removeSymbolFromSubmap(this);
        submap_->deleteSymbol(this);
    }
    // Cleared only now, since the removal calls above go through it.
    submap_ = nullptr;
    record_->submapId = 0;
    setModified();
}

// Null arguments leave the corresponding member and record id as they were. The ends are not run
// through checkEndpoints, so the caller must pass a valid pair, as removeSymbol does with those
// the meta-connection already had.
void ConnSymbol::attachToSubmap(Submap* submap, MapSymbol* end1, MapSymbol* end2) {
    if (submap != nullptr) {
        submap_ = submap;
        record_->submapId = submapIdOf(submap);
        submap->insertSymbol(this);
    }
    if (end1 != nullptr) {
        end1->addConnection(this);
        endpoint1_ = end1;
        record_->end1Id = symbolIdOf(end1);
    }
    if (end2 != nullptr) {
        end2->addConnection(this);
        endpoint2_ = end2;
        record_->end2Id = symbolIdOf(end2);
    }
    // Comes after the ends and their ids are set, so the submap receives a connection that is
    // already complete.
    if (submap_ != nullptr) submap_->addSymbol(this);
    setModified();
    // detachFromSubmap only marks the symbol as modified; this one flush covers both halves of the
    // move.
    flush();
}
