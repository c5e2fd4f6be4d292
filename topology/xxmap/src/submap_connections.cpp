// Connections on a submap: a connection of the manager's tables drawn as a
// connection symbol between two end symbols that exist or are queued, a
// duplicate refused, and the connection deleted again with its ends.
#include "Submap.h"
#include "Symbol.h"
#include "vadodebug.h"
#include "vadoprotocol.h"
#include "zrotentry.h"
#include "zrotsession.h"

namespace {

const char* const fn = "Submap::connections";

// Queued requests count as much as drawn symbols, so an object whose symbol is still waiting for
// the flush is treated as already present.
bool shown(const Symbol& v) { return !v.symbolListEmpty() || v.pendingCount() > 0; }

// The first queued request the view holds, -1 for none.
int firstPending(const Symbol& v) {
    // The const_cast is there because getFirst is called on the view's own list through a const
    // reference. The cell holds the request's index as an int.
    void* cell = const_cast<ObjectLst&>(v.pending).getFirst();
    return cell != nullptr ? *static_cast<int*>(cell) : -1;
}

// The end's icon queued from the manager's row of it, the flush held back
// so that the index stays good for the connection; -1 when the manager
// does not know the end.
int queueIconFromTopology(QZwSubmapId submap, Symbol* end, Protocol& p, OctetString* name) {
    // Without a table session, a name or an object there is nothing to ask for, and -1 reads as
    // "no icon queued" to the caller, the same as an empty answer.
    if (XXMap::topoTable == nullptr || name == nullptr || end->objectId == 0) return -1;
    EntryLst rows;
    p.QueryEntry(rows, name, XXMap::topoTable);
    rows.reset();
    // Only the first row of the answer is used.
    Entry* row = rows();
    return row != nullptr ? end->createIconFromEntry(submap, row, nullptr, 1) : -1;
}

// Takes over views that a create call has been given: the caller must not delete them afterwards.
// The third view is left out when the ends were prepared but no connection view was built.
void keepUntilFlush(Symbol* a, Symbol* b, Symbol* c = nullptr) {
    Symbol::deleteAfterFlush(a);
    Symbol::deleteAfterFlush(b);
    Symbol::deleteAfterFlush(c);
}

}  // namespace

// Both obj and field are in-out: they are replaced together or left alone. With *obj at 5 and
// FindBogus answering 9, the result becomes 9 only if 5 has nothing on the submap and 9 has a
// symbol or a queued request there.
void Submap::resolveEndObject(Protocol& p, const char* name, QZwObjectId* obj, QZwFieldId* field,
                              QZwSubmapId submap) {
    if (name == nullptr || *name == '\0' || submap == 0) return;
    QZwObjectId other = FindBogus(p, name);
    if (other == 0 || other == *obj) return;
    // An object id of 0 has nothing that could be shown, so only the other object is tested.
    if (*obj != 0) {
        Symbol mine(*obj, p, submap);
        if (shown(mine)) return;
    }
    Symbol theirs(other, p, submap);
    if (!shown(theirs)) return;
    *obj = other;
    *field = GetFid(p.BogusFieldName());
}

void Submap::deleteConnectionSymbol(QZwSubmapId submap, Protocol& p1, Protocol& p2, QZwObjectId conn,
                                    QZwObjectId end1, QZwObjectId end2, int withEnds) {
    if (submap == 0 || conn == 0 || end1 == 0 || end2 == 0) return;
    Symbol v1(end1, p1, submap);
    Symbol v2(end2, p2, submap);
    Symbol c(conn, submap, v1, v2, 0, false, true);
    // Only a withEnds of exactly 1 passes true; any other nonzero value counts as no.
    c.deleteConnection(withEnds == 1);
}

// Joins two ends that must already be drawn or queued on the submap. Returns 1 when the connection
// was accepted, and 0 for a zero id, a missing end, a refusal or a failed create.
int Submap::addConnection(QZwSubmapId submap, int layout, Protocol& p1, Protocol& p2, QZwObjectId conn,
                          QZwObjectId end1, QZwObjectId end2, const char* label, const char* type,
                          int placeInSequence) {
    if (submap == 0 || conn == 0 || end1 == 0 || end2 == 0) return 0;
    Symbol* v1 = new Symbol(end1, p1, submap);
    Symbol* v2 = new Symbol(end2, p2, submap);
    const QZwSymbolId s1 = v1->symbolOnSubmap(submap), s2 = v2->symbolOnSubmap(submap);
    // Each end is named either by symbol id or by queue index, the symbol winning. If the first
    // end is drawn as 40 and the second is queued at 3, the values are s1 = 40, i1 = -1, s2 = 0,
    // i2 = 3.
    const int i1 = s1 != 0 ? -1 : v1->pendingIndex(end1, submap);
    const int i2 = s2 != 0 ? -1 : v2->pendingIndex(end2, submap);
    // No create call has seen the views yet, so they are deleted here directly instead of being
    // kept for the flush.
    if ((s1 == 0 && i1 < 0) || (s2 == 0 && i2 < 0)) {
        delete v1;
        delete v2;
        return 0;
    }
    const bool single = layout == 6 || layout == 4;
    Symbol* c = new Symbol(conn, submap, *v1, *v2, 0, single, true);
    const char* refusal = nullptr;
    unsigned int cls = 2;
    if (shown(*c)) {
        refusal = "Symbol already exists.";
    } else if (s1 != 0 && s1 == s2 && !single) {
        // The test for s1 being nonzero matters: two queued ends both have symbol id 0 and would
        // otherwise look like the same symbol.
        refusal = "A symbol cannot create a connection to itself unless there is a backbone.";
        cls = 4;
    }
    if (refusal != nullptr) {
        Dbg(__FILE__, __LINE__, fn, refusal, cls);
        // The connection view was built on the two end views, so it goes before them.
        delete c;
        delete v1;
        delete v2;
        return 0;
    }
    // The request for a place in the sequence is honoured only for layouts 4, 6, 7 and 8, and
    // dropped silently for others.
    const bool inSequence = placeInSequence != 0 && (single || layout == 7 || layout == 8);
    int at = c->createConnection(label, type, s1, s2, i1, i2, v1, v2, single ? 1 : 0, inSequence ? 1 : 0);
    keepUntilFlush(v1, v2, c);
    // Index 0 is a valid result; only a negative one means failure.
    return at >= 0 ? 1 : 0;
}

// Draws conn between the same end symbols as the guide connection. The ends' symbol ids or queue
// indexes are read from the guide, while end1 and end2 only supply the views passed along.
int Submap::addConnectionAlong(QZwSubmapId submap, Protocol& p1, Protocol& p2, QZwObjectId conn, QZwObjectId guide,
                               QZwObjectId end1, QZwObjectId end2, const char* label, const char* type) {
    if (submap == 0 || conn == 0 || guide == 0 || end1 == 0 || end2 == 0) return 0;
    Symbol along(guide, submap);
    const int count = along.symbols != nullptr ? along.symbols->count : 0;
    // The guide must be unambiguous: exactly one symbol, or no symbol and exactly one queued
    // request. One symbol with three requests passes and the symbol is used; no symbol with two
    // requests returns 0.
    if (!(count == 1 || (count == 0 && along.pendingCount() == 1))) return 0;
    QZwSymbolId e1 = 0, e2 = 0;
    int i1 = -1, i2 = -1;
    QZwSubmapId drawOn = submap;
    if (count == 1) {
        const QZwSymbolInfo& s = along.symbols->symbols[0];
        e1 = s.var_un.conninfo.endpoint1_id;
        e2 = s.var_un.conninfo.endpoint2_id;
        QZwSubmapInfo* info = QZwGetSubmapInfo(mapInfo, s.submap_id);
        if (info == nullptr) {
            QZwDebug(__FILE__, __LINE__);
            return 0;
        }
        // The parent id is copied out before the submap info is freed.
        const QZwObjectId parent = info->parent_object_id;
        QZwFreeSubmapInfo(info);
        // The guide already shares its ends with another connection: the
        // map moved it into a meta-connection, whose own ends are the ones
        // to join.
        if (parent != 0 && oGetBoolField(parent, QZW_isMetaConn_index) == 1) {
            QZwSymbolList* meta = QZwGetSymbolsByObject(mapInfo, parent);
            // With several symbols of the meta-connection there would be no telling which ends and
            // which submap to use.
            if (meta == nullptr || meta->count != 1) {
                QZwDebug(__FILE__, __LINE__);
                if (meta != nullptr) QZwFreeSymbolList(meta);
                return 0;
            }
            e1 = meta->symbols[0].var_un.conninfo.endpoint1_id;
            e2 = meta->symbols[0].var_un.conninfo.endpoint2_id;
            // The new connection moves to the submap that holds the meta-connection's symbol, so
            // the duplicate check and the views below must use drawOn, not submap.
            drawOn = meta->symbols[0].submap_id;
            QZwFreeSymbolList(meta);
        }
    } else {
        int id1 = 0, id2 = 0;
        if (along.pendingEndpoints(guide, submap, &id1, &id2, &i1, &i2) < 0) return 0;
        e1 = static_cast<QZwSymbolId>(id1);
        e2 = static_cast<QZwSymbolId>(id2);
    }
    // Once drawn along its guide the connection may sit in the guide's
    // meta-connection, between copies of the ends: any symbol of it here
    // counts.
    Symbol existing(conn, drawOn);
    if (shown(existing)) {
        Dbg(__FILE__, __LINE__, fn, "Symbol already exists.", 2);
        return 0;
    }
    // The views are allocated only after the last early return, so none of those paths has
    // anything to release.
    Symbol* v1 = new Symbol(end1, p1, drawOn);
    Symbol* v2 = new Symbol(end2, p2, drawOn);
    Symbol* c = new Symbol(conn, drawOn, *v1, *v2, 0, false, false);
    int at = c->createConnection(label, type, e1, e2, i1, i2, v1, v2, 0, 0);
    keepUntilFlush(v1, v2, c);
    return at >= 0 ? 1 : 0;
}

// Brings its own ends: with lookUp at 1 an end already present is reused and a missing one is
// queued from its table row; with any other value both icons are queued anew.
int Submap::addConnectionWithEnds(QZwSubmapId submap, Protocol& p1, Protocol& p2, QZwObjectId conn,
                                  QZwObjectId end1, QZwObjectId end2, const char* label, const char* type,
                                  OctetString* name1, OctetString* name2, int lookUp) {
    if (submap == 0 || conn == 0 || end1 == 0 || end2 == 0) return 0;
    Symbol* views[2] = {new Symbol(end1, p1, submap, 2, lookUp == 1), new Symbol(end2, p2, submap, 2, lookUp == 1)};
    Protocol* protocols[2] = {&p1, &p2};
    OctetString* names[2] = {name1, name2};
    QZwSymbolId ids[2] = {0, 0};
    int indexes[2] = {-1, -1};
    for (int k = 0; k < 2; ++k) {
        Symbol& v = *views[k];
        if (lookUp != 1 || !shown(v)) {
            indexes[k] = queueIconFromTopology(submap, &v, *protocols[k], names[k]);
        } else if (v.pendingCount() > 0) {
            // A queued request is preferred even if the end also has a drawn symbol.
            indexes[k] = firstPending(v);
        } else {
            ids[k] = v.symbolOnSubmap(submap);
            // Reaching this branch means the view is shown with nothing queued, so its symbol list
            // has a first element to fall back on.
            if (ids[k] == 0) ids[k] = v.symbols->symbols[0].symbol_id;
        }
    }
    // An end with neither a symbol nor a queued icon would make a
    // connection to nothing.
    if ((ids[0] == 0 && indexes[0] < 0) || (ids[1] == 0 && indexes[1] < 0)) {
        Dbg(__FILE__, __LINE__, fn, "Cannot create endpoint symbol(s).", 4);
        // One end's icon may already be queued through its view, so the views are kept for the
        // flush rather than deleted.
        keepUntilFlush(views[0], views[1]);
        return 0;
    }
    Symbol* c = new Symbol(conn, submap, *views[0], *views[1], 0, false, false);
    // Past the check above, a lookUp other than 1 implies two queue indexes, as ids are filled
    // only when looking up. A looked-up pair may be mixed, such as ids 40 and 0 with indexes -1
    // and 2, and takes the general call.
    int at = indexes[0] >= 0 && indexes[1] >= 0 && lookUp != 1
                 ? c->createPendingConnection(label, type, indexes[0], indexes[1], views[0], views[1])
                 : c->createConnection(label, type, ids[0], ids[1], indexes[0], indexes[1], views[0], views[1], 0, 0);
    keepUntilFlush(views[0], views[1], c);
    return at >= 0 ? 1 : 0;
}
