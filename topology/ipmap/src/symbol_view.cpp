// The symbol views: the application's symbols of an object or of a submap,
// as the map lists them, with the object's requests still queued.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Symbol.h"
#include "symbol_queue.h"
#include "vadodebug.h"
#include "vadoprotocol.h"

namespace {

const char* const viewClass = "Symbol::Symbol";

std::vector<int> cellsOf(const ObjectLst& cells) {
    std::vector<int> out;
    ObjectLstIter it(const_cast<ObjectLst&>(cells));
    for (void* p; (p = it++) != nullptr;) out.push_back(*static_cast<int*>(p));
    return out;
}

// The submap's type and parent, fetched once per submap and view.
struct SubmapFacts {
    bool known = false;
    int type = 0;
    QZwObjectId parent = 0;
};

// Asks the map on every call. A failed request leaves known false, which callers must test,
// because a parent of 0 also occurs on a submap that was read.
SubmapFacts factsOf(QZwSubmapId submap) {
    SubmapFacts f;
    QZwSubmapInfo* info = QZwGetSubmapInfo(Map::mapInfo, submap);
    if (info == nullptr) {
        QZwDebug(__FILE__, __LINE__);
        return f;
    }
    f.known = true;
    f.type = info->submap_type;
    f.parent = info->parent_object_id;
    QZwFreeSubmapInfo(info);
    return f;
}

// False as well for a submap that cannot be read or has no parent.
bool parentIsArc(QZwSubmapId submap) {
    SubmapFacts f = factsOf(submap);
    return f.known && f.parent != 0 && Fields::oGetBoolField(f.parent, Fields::isArc_index) == 1;
}

}  // namespace

// ---- lists the view owns ----------------------------------------------------------

char* ownCopy(const char* text) { return text != nullptr ? strdup(text) : nullptr; }

QZwSymbolList* newSymbolList() {
    // The zeroed block is already a valid empty list: count is 0, and the null array lets the
    // first realloc in appendSymbolCopy act as an allocation.
    QZwSymbolList* l = static_cast<QZwSymbolList*>(calloc(1, sizeof(QZwSymbolList)));
    return l;
}

void appendSymbolCopy(QZwSymbolList* list, const QZwSymbolInfo& info) {
    // The result goes into a separate pointer, so when memory runs out the list keeps its old
    // array and count, and just the new element is left out.
    void* grown = realloc(list->symbols, sizeof(QZwSymbolInfo) * static_cast<size_t>(list->count + 1));
    if (grown == nullptr) return;
    list->symbols = static_cast<QZwSymbolInfo*>(grown);
    QZwSymbolInfo& c = list->symbols[list->count++];
    // The plain copy still shares its texts with the source. They are replaced by own copies at
    // once, since the source list and this one are freed separately.
    c = info;
    c.symbol_label = ownCopy(info.symbol_label);
    c.symbol_type = ownCopy(info.symbol_type);
    // The view never reads the object's values or the application names
    // after the load, and owns neither.
    c.object.field_values = nullptr;
    c.apps.count = 0;
    c.apps.names = nullptr;
}

// Meant for lists from newSymbolList. Lists the map returned go to QZwFreeSymbolList instead, as
// their elements hold more than the two texts freed here.
void freeOwnSymbolList(QZwSymbolList* list) {
    if (list == nullptr) return;
    for (int i = 0; i < list->count; ++i) {
        free(list->symbols[i].symbol_label);
        free(list->symbols[i].symbol_type);
    }
    free(list->symbols);
    free(list);
}

// ---- the view's state ---------------------------------------------------------------

namespace {

void freeCells(ObjectLst& cells) {
    ObjectLstIter it(cells);
    for (void* p; (p = it++) != nullptr;) delete static_cast<int*>(p);
    cells.clearList();
}

// What every constructor starts from, and what a rejected one leaves: an
// empty view with the default status field.
void clearView(Symbol& s) {
    // The old list is freed before the pointer is reset, so symbols must be null or a list built
    // by newSymbolList when this runs.
    freeOwnSymbolList(s.symbols);
    s.symbols = nullptr;
    s.cursor = nullptr;
    s.cursorIndex = 0;
    s.objectId = 0;
    s.symbolListFieldId = 0;
    s.statusFieldId = Fields::GetFid(Fields::Status_index);
    freeCells(s.pending);
}

void addCell(ObjectLst& cells, int index) { cells.append(new int(index)); }

// Drops the cells whose request the predicate turns away.
template <class Pred>
void dropCells(ObjectLst& cells, Pred drop) {
    // The cells are collected first and removed after the walk, so the list does not change under
    // its iterator. Dropping a cell leaves the request itself in the queue.
    std::vector<int*> gone;
    ObjectLstIter it(cells);
    for (void* p; (p = it++) != nullptr;)
        if (drop(*static_cast<int*>(p))) gone.push_back(static_cast<int*>(p));
    for (int* p : gone) {
        cells.remove(p);
        delete p;
    }
}

// A new list of the elements the predicate keeps; the old one is freed.
template <class Keep>
QZwSymbolList* narrow(QZwSymbolList* from, Keep keep) {
    // Takes over the list passed in, so the caller must store the result in its place. The order
    // is kept, and null gives an empty list. A view's cursor still points into the freed array
    // until rewind is called.
    QZwSymbolList* out = newSymbolList();
    if (from != nullptr)
        for (int i = 0; i < from->count; ++i)
            if (keep(from->symbols[i])) appendSymbolCopy(out, from->symbols[i]);
    freeOwnSymbolList(from);
    return out;
}

// The elements on the submap and those on the child submaps of the
// meta-connections it holds.
QZwSymbolList* narrowOnSubmap(QZwSymbolList* from, QZwSubmapId submap) {
    if (from == nullptr || from->count == 0) return narrow(from, [](const QZwSymbolInfo&) { return false; });
    // Only a symbol elsewhere can stand inside one of the submap's
    // meta-connections: without one, the map's listing of the submap (every
    // symbol there, each time a view is narrowed) would decide nothing.
    bool elsewhere = false;
    for (int i = 0; i < from->count && !elsewhere; ++i) elsewhere = from->symbols[i].submap_id != submap;
    // The same list comes back here, not a copy, so the caller must not free the one it passed in
    // as well.
    if (!elsewhere) return from;
    std::vector<QZwSubmapId> inner;
    QZwSymbolList* meta =
        QZwListSymbolsByAttributes(Map::mapInfo, submap, 7, static_cast<char*>(XXMap::appName()), 4);
    if (meta == nullptr) {
        QZwDebug(__FILE__, __LINE__);
        // Without the listing nothing is kept, not even the symbols that stand directly on the
        // submap.
        return narrow(from, [](const QZwSymbolInfo&) { return false; });
    }
    for (int i = 0; i < meta->count; ++i)
        if (meta->symbols[i].object.child_submap_id != 0) inner.push_back(meta->symbols[i].object.child_submap_id);
    QZwFreeSymbolList(meta);
    // With submap 10 holding a meta-connection whose child submap is 25, symbols on 10 and 25 stay
    // and one on 30 goes.
    return narrow(from, [&](const QZwSymbolInfo& s) {
        if (s.submap_id == submap) return true;
        for (QZwSubmapId c : inner)
            if (s.submap_id == c) return true;
        return false;
    });
}

QZwSymbolList* narrowByField(QZwSymbolList* from, QZwObjectId obj, QZwFieldId field) {
    QZwFieldValue* v = Fields::oGetListField(obj, field);
    QZwSymbolList* out = narrow(from, [&](const QZwSymbolInfo& s) {
        // Position 0 is a hit, hence the comparison with >= 0. An object whose field cannot be
        // read keeps no symbols.
        return v != nullptr && Fields::IsInList(v, static_cast<int>(s.symbol_id)) >= 0;
    });
    // Freed after the narrowing, because the predicate reads the value through a reference.
    if (v != nullptr) QZwDbFreeFieldValue(v);
    return out;
}

}  // namespace

// Must follow each replacement of the list, since the cursor points into its array.
void Symbol::rewind() {
    cursorIndex = 0;
    cursor = symbolListEmpty() ? nullptr : &symbols->symbols[0];
}

QZwSymbolInfo* Symbol::next() {
    if (symbolListEmpty() || cursor == nullptr || cursorIndex >= symbols->count) return nullptr;
    QZwSymbolInfo* here = &symbols->symbols[cursorIndex++];
    // The cursor runs one ahead of the element returned but stays on the last one. With two
    // symbols the calls return the first, the second and then null, and the cursor ends on the
    // second.
    cursor = cursorIndex < symbols->count ? &symbols->symbols[cursorIndex] : here;
    return here;
}

namespace {

// The load every looking constructor starts with: the object's symbols of
// this application, then its live requests. A connection whose queued end
// was cancelled is cancelled here too.
void load(Symbol& s, QZwObjectId obj) {
    // Clears the view again, status field included. Constructors that take a protocol therefore
    // set its fields after this call, or they would be lost.
    clearView(s);
    s.objectId = obj;
    s.symbols = newSymbolList();
    QZwSymbolList* all = QZwGetSymbolsByObject(Map::mapInfo, obj);
    if (all == nullptr) {
        // The failure is logged and the load goes on, so the view can still hold queued requests.
        QZwDebugNF(__FILE__, __LINE__);
    } else {
        for (int i = 0; i < all->count; ++i)
            if (Symbol::hasApplication(&all->symbols[i].apps)) appendSymbolCopy(s.symbols, all->symbols[i]);
        QZwFreeSymbolList(all);
    }
    for (int i = 0; i < symbolqueue::length(); ++i) {
        QueuedRequest* r = symbolqueue::at(i);
        if (r->info.obj_un.object_id != obj || !r->live()) continue;
        if (r->isConnection()) {
            bool endGone = false;
            for (int which : {1, 2}) {
                // An end named by symbol id has index -1, for which the queue also returns null.
                // The test of the index below keeps such an end from being taken for a cancelled
                // one.
                QueuedRequest* end = symbolqueue::at(r->endIndex(which));
                if (r->endIndex(which) >= 0 && (end == nullptr || !end->live())) endGone = true;
            }
            if (endGone) {
                // Building a view can thus change the shared queue. The cancelled request keeps
                // its place, so the indexes in other views' cells stay right.
                r->cancel();
                continue;
            }
        }
        addCell(s.pending, i);
    }
}

void arcOrRootOnly(Symbol& s) {
    s.symbols = narrow(s.symbols, [](const QZwSymbolInfo& i) {
        SubmapFacts f = factsOf(i.submap_id);
        // A symbol goes when its submap cannot be read or has type 3, whatever the parent.
        // Otherwise it stays if the submap has no parent or the parent is an arc.
        if (!f.known || f.type == 3) return false;
        return f.parent == 0 || Fields::oGetBoolField(f.parent, Fields::isArc_index) == 1;
    });
    dropCells(s.pending, [](int index) {
        QueuedRequest* r = symbolqueue::at(index);
        return r == nullptr || !parentIsArc(r->submap());
    });
}

void dropOffSubmap(Symbol& s, QZwSubmapId submap) {
    dropCells(s.pending, [submap](int index) {
        QueuedRequest* r = symbolqueue::at(index);
        // A request that names no submap (0) stays. For submap 10, requests on 0 and 10 are kept
        // and one on 25 is dropped.
        return r == nullptr || (r->submap() != 0 && r->submap() != submap);
    });
}

// Compares list fields with the view, so symbolListFieldId must be set before the call.
void dropForeign(Symbol& s) {
    dropCells(s.pending, [&s](int index) {
        QueuedRequest* r = symbolqueue::at(index);
        if (r == nullptr) return true;
        // Tested before the owner, since a connection without one would be turned away below.
        if (r->isConnection()) return false;
        return r->owner == nullptr || r->owner->objectId != s.objectId ||
               r->owner->symbolListFieldId != s.symbolListFieldId;
    });
}

QZwFieldId statusFieldOf(Protocol& p) {
    return Fields::GetFid(p.StatusFieldName(), Fields::Status_index);
}

QZwFieldId symbolListFieldOf(Protocol& p) {
    const char* mapName = Map::mapInfo != nullptr ? Map::mapInfo->map_name : "";
    return Fields::GetFid(p.SymbolListFieldName(mapName), Fields::Gen_SAP_List_index);
}

// The constructors that take a protocol reject one whose text is null or empty.
bool named(Protocol& p) {
    const char* n = static_cast<char*>(p);
    return n != nullptr && *n != '\0';
}

// Kind 4 is a box without a look at the object. Kind 2 is one if the protocol's vertex value is
// not 1 and the object's box field is set; any other kind is none.
bool countsAsBox(QZwObjectId obj, Protocol& p, int kind) {
    if (kind == 4) return true;
    return kind == 2 && static_cast<int>(static_cast<vertexProtocol7603Type>(p)) != 1 &&
           Fields::oGetBoolField(obj, Fields::isBox_index) == 1;
}

}  // namespace

Symbol::Symbol(QZwObjectId obj, bool arcOrRoot) : XXMap(0), Map(0) {
    clearView(*this);
    if (obj == 0) {
        Dbg(__FILE__, __LINE__, viewClass, "ObjectId not valid.", 4);
        // A rejected view keeps a null list, unlike one that found nothing and has an empty list.
        return;
    }
    load(*this, obj);
    if (arcOrRoot) arcOrRootOnly(*this);
    rewind();
}

Symbol::Symbol(QZwObjectId obj, Protocol& p, int kind, bool arcOrRoot) : XXMap(0), Map(0) {
    clearView(*this);
    if (obj == 0 || !named(p)) {
        Dbg(__FILE__, __LINE__, viewClass, "ObjectId or Protocol not valid.", 4);
        return;
    }
    load(*this, obj);
    statusFieldId = statusFieldOf(p);
    if (arcOrRoot) arcOrRootOnly(*this);
    bool box = countsAsBox(obj, p, kind);
    // For other protocols the list field stays 0 and the view keeps the object's symbols of all
    // protocols.
    if (box || static_cast<int>(static_cast<vertexProtocol7603Type>(p)) == 1) {
        symbolListFieldId = symbolListFieldOf(p);
        dropForeign(*this);
        if (symbolListFieldId != 0 && !symbolListEmpty()) symbols = narrowByField(symbols, obj, symbolListFieldId);
    }
    rewind();
}

Symbol::Symbol(QZwObjectId obj, Protocol& p, QZwSubmapId submap, int kind, bool lookUp) : XXMap(0), Map(0) {
    (void)kind;
    clearView(*this);
    if (obj == 0 || submap == 0 || !named(p)) {
        Dbg(__FILE__, __LINE__, viewClass, "ObjectId, SubmapId, or Protocol not valid.", 4);
        return;
    }
    // Without a lookup neither the map nor the queue is read. The view still gets an empty list
    // instead of null, so it does not look rejected.
    if (!lookUp) {
        objectId = obj;
        statusFieldId = statusFieldOf(p);
        symbolListFieldId = symbolListFieldOf(p);
        symbols = newSymbolList();
        rewind();
        return;
    }
    load(*this, obj);
    statusFieldId = statusFieldOf(p);
    symbolListFieldId = symbolListFieldOf(p);
    dropOffSubmap(*this, submap);
    dropForeign(*this);
    symbols = narrowOnSubmap(symbols, submap);
    if (symbolListFieldId != 0) symbols = narrowByField(symbols, obj, symbolListFieldId);
    rewind();
}

// The kind passed on has no effect, as the constructor called ignores it.
Symbol::Symbol(QZwObjectId obj, Protocol& p, QZwSubmapId submap) : Symbol(obj, p, submap, 2, true) {}

Symbol::Symbol(const Symbol& onSubmap, Protocol& p, QZwSubmapId submap) : XXMap(0), Map(0) {
    clearView(*this);
    if (onSubmap.objectId == 0 || submap == 0 || !named(p)) {
        Dbg(__FILE__, __LINE__, viewClass, "ObjectId, SubmapId, or Protocol not valid.", 4);
        return;
    }
    objectId = onSubmap.objectId;
    symbols = newSymbolList();
    // Starts from the symbols already loaded, so the map is not asked for them again. It can just
    // narrow them: a symbol absent from the given view will not appear. The submap is checked for
    // 0 and otherwise unused, so the given view must already be limited to it.
    for (int i = 0; onSubmap.symbols != nullptr && i < onSubmap.symbols->count; ++i)
        appendSymbolCopy(symbols, onSubmap.symbols->symbols[i]);
    // New cells with the same indexes, because both views delete their own.
    for (int index : cellsOf(onSubmap.pending)) addCell(pending, index);
    statusFieldId = statusFieldOf(p);
    symbolListFieldId = symbolListFieldOf(p);
    dropForeign(*this);
    if (symbolListFieldId != 0) symbols = narrowByField(symbols, objectId, symbolListFieldId);
    rewind();
}

Symbol::Symbol(QZwObjectId obj, QZwSubmapId submap, QZwSymbolId end1, QZwSymbolId end2) : XXMap(0), Map(0) {
    clearView(*this);
    if (obj == 0 || submap == 0) {
        Dbg(__FILE__, __LINE__, viewClass, "ObjectId or SubmapId not valid.", 4);
        return;
    }
    load(*this, obj);
    dropOffSubmap(*this, submap);
    symbols = narrowOnSubmap(symbols, submap);
    // Two zeros mean no filter. If one is zero it is matched like any id: ends 5 and 0 keep
    // connections from 5 whose second endpoint is 0. Queued requests are not filtered by ends.
    if (end1 != 0 || end2 != 0)
        symbols = narrow(symbols, [=](const QZwSymbolInfo& s) {
            return s.symbol_variety == 2 && s.var_un.conninfo.endpoint1_id == end1 &&
                   s.var_un.conninfo.endpoint2_id == end2;
        });
    rewind();
}

Symbol::Symbol(QZwObjectId obj, QZwSubmapId submap, Symbol& end1, Symbol& end2, QZwSymbolId endId,
               bool singleEnded, bool lookUp)
    : XXMap(0), Map(0) {
    clearView(*this);
    if (obj == 0 || submap == 0) {
        Dbg(__FILE__, __LINE__, viewClass, "ObjectId or SubmapId not valid.", 4);
        return;
    }
    if (!lookUp) {
        objectId = obj;
        symbols = newSymbolList();
        rewind();
        return;
    }
    load(*this, obj);
    dropOffSubmap(*this, submap);
    QZwSymbolList* candidates = narrowOnSubmap(symbols, submap);
    // The old list now belongs to candidates, which may be the very same list, so symbols gets a
    // new one before the matches are copied.
    symbols = newSymbolList();
    auto ids = [](Symbol& v) {
        std::vector<QZwSymbolId> out;
        for (int i = 0; v.symbols != nullptr && i < v.symbols->count; ++i)
            out.push_back(v.symbols->symbols[i].symbol_id);
        return out;
    };
    // Here the first endpoint may come from either view while the second must be endId, and all
    // matches are kept. With symbols 5 and 7 in the views and endId 9, both 5 to 9 and 7 to 9 are
    // found. With singleEnded and endId 0, the second endpoint must be 0.
    if (endId != 0 || singleEnded) {
        for (Symbol* v : {&end1, &end2})
            for (QZwSymbolId e : ids(*v))
                for (int i = 0; i < candidates->count; ++i) {
                    const QZwSymbolInfo& c = candidates->symbols[i];
                    if (c.symbol_variety == 2 && c.var_un.conninfo.endpoint1_id == e &&
                        c.var_un.conninfo.endpoint2_id == endId)
                        appendSymbolCopy(symbols, c);
                }
    } else {
        std::vector<QZwSymbolId> a = ids(end1), b = ids(end2);
        auto in = [](const std::vector<QZwSymbolId>& v, QZwSymbolId id) {
            for (QZwSymbolId x : v)
                if (x == id) return true;
            return false;
        };
        // Direction counts, and the first match ends the search: with 5 and 6 in the first view
        // and 7 in the second, 6 to 7 matches but 7 to 5 does not.
        for (int i = 0; i < candidates->count; ++i) {
            const QZwSymbolInfo& c = candidates->symbols[i];
            if (c.symbol_variety == 2 && in(a, c.var_un.conninfo.endpoint1_id) &&
                in(b, c.var_un.conninfo.endpoint2_id)) {
                appendSymbolCopy(symbols, c);
                break;
            }
        }
    }
    freeOwnSymbolList(candidates);
    rewind();
}

Symbol::Symbol(QZwSubmapId submap) : XXMap(0), Map(0) {
    clearView(*this);
    if (submap == 0) {
        Dbg(__FILE__, __LINE__, viewClass, "SubmapId not valid.", 4);
        return;
    }
    symbols = newSymbolList();
    for (int i = 0; i < symbolqueue::length(); ++i) {
        QueuedRequest* r = symbolqueue::at(i);
        // Takes live requests of any object, as this view belongs to a submap and its objectId
        // stays 0.
        if (r->live() && r->submap() == submap) addCell(pending, i);
    }
    const char* app = XXMap::appName();
    QZwSymbolList* listed = QZwListSymbols(mapInfo, submap, 7, app);
    if (listed == nullptr) {
        QZwDebugNF(__FILE__, __LINE__);
    } else {
        for (int i = 0; i < listed->count; ++i) {
            const QZwSymbolInfo& s = listed->symbols[i];
            // A meta-connection with a child submap is replaced by the symbols inside it and does
            // not appear itself. This goes one level deep: a meta-connection found inside is
            // copied as it is.
            if (s.symbol_variety == 2 && s.var_un.conninfo.is_meta_conn && s.object.child_submap_id != 0) {
                QZwSymbolList* inner = QZwListSymbols(mapInfo, s.object.child_submap_id, 7, app);
                if (inner == nullptr) {
                    QZwDebugNF(__FILE__, __LINE__);
                    // Leaves out the inside of this one meta-connection and goes on with the rest.
                    continue;
                }
                for (int j = 0; j < inner->count; ++j) appendSymbolCopy(symbols, inner->symbols[j]);
                QZwFreeSymbolList(inner);
            } else {
                appendSymbolCopy(symbols, s);
            }
        }
        QZwFreeSymbolList(listed);
    }
    rewind();
}

Symbol::~Symbol() {
    freeOwnSymbolList(symbols);
    symbols = nullptr;
    freeCells(pending);
}

// Gives the first match in list order, or 0. A symbol on the child submap of a meta-connection
// does not match the outer submap, although narrowOnSubmap keeps it.
QZwSymbolId Symbol::symbolOnSubmap(QZwSubmapId submap) const {
    for (int i = 0; symbols != nullptr && i < symbols->count; ++i)
        if (symbols->symbols[i].submap_id == submap) return symbols->symbols[i].symbol_id;
    return 0;
}

// Searches the whole queue and not just this view's cells, and returns the lowest index. A
// connection is matched by its object, an icon by its owner's object and list field.
int Symbol::pendingIndex(QZwObjectId obj, QZwSubmapId submap) const {
    for (int i = 0; i < symbolqueue::length(); ++i) {
        QueuedRequest* r = symbolqueue::at(i);
        if (!r->live() || r->submap() != submap) continue;
        if (r->isConnection() ? r->info.obj_un.object_id == obj
                              : r->owner != nullptr && r->owner->objectId == obj &&
                                    r->owner->symbolListFieldId == symbolListFieldId)
            return i;
    }
    return -1;
}

int Symbol::pendingEndpoints(QZwObjectId obj, QZwSubmapId submap, int* id1, int* id2, int* index1,
                             int* index2) const {
    int at = pendingIndex(obj, submap);
    *id1 = *id2 = 0;
    *index1 = *index2 = -1;
    if (at == -1) return -1;
    QueuedRequest* r = symbolqueue::at(at);
    // An icon has no endpoints, so its index comes back with the ids at 0 and the end indexes at
    // -1.
    if (!r->isConnection()) return at;
    *index1 = r->endIndex(1);
    *index2 = r->endIndex(2);
    // An endpoint is held as an index or as a symbol id, so the id is read just when there is no
    // index. A first end queued at 3 and a second end with symbol 40 give index1 3, id1 0, index2
    // -1 and id2 40.
    if (*index1 == -1) *id1 = static_cast<int>(r->info.sc_var_un.endpoints.un_endpoint1.symbol_id);
    if (*index2 == -1) *id2 = static_cast<int>(r->info.sc_var_un.endpoints.un_endpoint2.symbol_id);
    return at;
}

void Symbol::parentObjects(ObjectLst* out) const {
    auto take = [out](QZwObjectId parent) {
        // The object id itself is stored as the pointer value, which lets isIn find duplicates.
        // Unlike the pending cells, these entries must not be dereferenced or deleted.
        void* p = reinterpret_cast<void*>(static_cast<uintptr_t>(parent));
        if (parent != 0 && !out->isIn(p)) out->append(p);
    };
    auto fromSubmap = [&](QZwSubmapId submap) {
        SubmapFacts f = factsOf(submap);
        if (!f.known) return;
        // When the submap lies inside a meta-connection, the parents taken are those of the
        // submaps on which the meta-connection's own symbols stand.
        if (f.parent != 0 && Fields::oGetBoolField(f.parent, Fields::QZW_isMetaConn_index) == 1) {
            QZwSymbolList* meta = QZwGetSymbolsByObject(mapInfo, f.parent);
            if (meta == nullptr) return;
            for (int i = 0; i < meta->count; ++i) {
                SubmapFacts g = factsOf(meta->symbols[i].submap_id);
                if (g.known) take(g.parent);
            }
            QZwFreeSymbolList(meta);
        } else {
            take(f.parent);
        }
    };
    // Starts at the cursor, so symbols already returned by next are left out: after one call on
    // three symbols, the last two count. Queued requests are all included.
    for (int i = cursorIndex; symbols != nullptr && i < symbols->count; ++i) fromSubmap(symbols->symbols[i].submap_id);
    for (int index : cellsOf(pending))
        if (QueuedRequest* r = symbolqueue::at(index)) fromSubmap(r->submap());
}

void Symbol::subtract(const Symbol& other) {
    if (symbols == nullptr || other.symbols == nullptr) return;
    // Taken first: subtracting a view from itself clears the ids read.
    std::vector<QZwSymbolId> gone;
    // Zero ids are skipped because 0 marks an element already subtracted.
    for (int j = 0; j < other.symbols->count; ++j)
        if (other.symbols->symbols[j].symbol_id != 0) gone.push_back(other.symbols->symbols[j].symbol_id);
    auto clearId = [this](QZwSymbolId id) {
        for (int i = 0; i < symbols->count; ++i)
            if (symbols->symbols[i].symbol_id == id) symbols->symbols[i].symbol_id = 0;
    };
    for (QZwSymbolId id : gone)
        for (int i = 0; i < symbols->count; ++i) {
            QZwSymbolInfo& s = symbols->symbols[i];
            if (s.symbol_id != id) continue;
            // The element stays in the list with id 0, so count and cursor remain valid and
            // readers must skip such ids.
            s.symbol_id = 0;
            // A subtracted connection takes its ends along: with symbols 5 and 7 and connection 9
            // between them, subtracting 9 clears all three. Subtracting 5 alone leaves 9 in place.
            if (s.symbol_variety == 2) {
                clearId(s.var_un.conninfo.endpoint1_id);
                clearId(s.var_un.conninfo.endpoint2_id);
            }
        }
}

void Symbol::addToSymbolList(QZwSymbolId id) {
    if (symbolListFieldId == 0) return;
    // Keeps an id from entering the object's list field twice.
    if (IsInList(objectId, static_cast<int>(id), symbolListFieldId) >= 0) return;
    AppendValToList(objectId, static_cast<int>(id), symbolListFieldId);
}

void Symbol::removeFromSymbolList(QZwSymbolId id) {
    if (symbolListFieldId == 0) return;
    RemoveValFromList(objectId, static_cast<int>(id), symbolListFieldId);
}

bool Symbol::hasApplication(const QZwAppList* apps) {
    const char* me = XXMap::appName();
    if (apps == nullptr || me == nullptr || *me == '\0') return false;
    // The names are compared whole and with case, and null entries are skipped because strcmp
    // cannot take them.
    for (int i = 0; i < apps->count; ++i)
        if (apps->names[i] != nullptr && strcmp(apps->names[i], me) == 0) return true;
    return false;
}

void Symbol::keepArcSubmapSymbols() {
    symbols = narrow(symbols, [](const QZwSymbolInfo& s) { return parentIsArc(s.submap_id); });
    dropCells(pending, [](int index) {
        QueuedRequest* r = symbolqueue::at(index);
        // Queued connections stay whatever their submap, while icons must be on a submap whose
        // parent is an arc.
        return r == nullptr || (!r->isConnection() && !parentIsArc(r->submap()));
    });
    rewind();
}
