// Graphs and boxes on the open map: the child submap with the layout, name
// and background the manager's row asks for, the root graphs' icons on the
// root submap, and the members placed in the child submap. The walk into
// member graphs keeps the graphs it is inside and stops at a repeat, so a
// graph among its own members cannot recurse without end.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GraphMap.h"
#include "Member.h"
#include "MemberArcMap.h"
#include "MemberMap.h"
#include "Symbol.h"
#include "aGraphMap.h"
#include "aMemberMap.h"
#include "symbol_index.h"
#include "vadodebug.h"
#include "vadoprotocol.h"
#include "walk_rows.h"
#include "zrotsession.h"

namespace {

enum : attributeBitmap {
    TYPE_BIT = 0x4, LAYOUT_BIT = 0x8, BACKGROUND_BIT = 0x40, ICON_BIT = 0x200, ROOT_BIT = 0x400, LABEL_BIT = 0x800,
    BOX_BIT = 0x4000000, MEMBER_LABEL_BIT = 0x80, MEMBER_ARCS_BIT = 0x8000000,
    ROOT_MEMBER_BITS = 0x300, ROOT_LABEL_BIT = 0x400, ROOT_ICON_BIT = 0x800
};
enum { NONE_LAYOUT = 1, STAR_LAYOUT = 5 };
const char* const kKeepObjectLabel = "COLLMAP_REMOVED";

bool nonEmpty(OctetString* s) { return s != nullptr && s->getLen() > 0; }

// The graph objects the current walk is inside.
std::set<QZwObjectId>& walking() {
    static std::set<QZwObjectId> inside;
    return inside;
}

class Inside {
public:
    explicit Inside(QZwObjectId obj) : obj_(obj), repeat_(!walking().insert(obj).second) {}
    ~Inside() {
        if (!repeat_) walking().erase(obj_);
    }
    bool repeat() const { return repeat_; }

private:
    QZwObjectId obj_;
    bool repeat_;
};

// A queued icon's view lives until the queue is sent; one that queued
// nothing goes now.
void keepIfQueued(Symbol* view) {
    if (view->pendingCount() > 0) Symbol::deleteAfterFlush(view);
    else delete view;
}

// The protocols a box's object lists, in list order.
std::vector<std::string> boxProtocols(QZwObjectId obj) {
    std::vector<std::string> out;
    QZwFieldValue* list = Fields::oGetListField(obj, Fields::Protocol_List_index);
    if (list == nullptr) return out;
    for (int i = 0; list->is_list && i < list->un.list_val->count; ++i)
        if (const char* name = list->un.list_val->list[i].un.string_val) out.emplace_back(name);
    QZwDbFreeFieldValue(list);
    return out;
}

// The manager's row of the graph an object stands for under a protocol;
// null when the object names no graph there or the manager does not know
// it. `named` tells the two apart.
Entry* graphRow(QZwObjectId obj, const char* protocolName, EntryLst& rows, bool* named = nullptr) {
    if (named != nullptr) *named = false;
    Protocol p(static_cast<nameBinding7603Type>(0), protocolName);
    char* name = Fields::oGetStringField(obj, Fields::null_index, p.ProtocolFieldName());
    if (name == nullptr) {
        Dbg(__FILE__, __LINE__, "GraphMap::synchGraphObject", "Cannot determine the name of the object.", 4);
        return nullptr;
    }
    if (named != nullptr) *named = true;
    OctetString text(name);
    free(name);
    p.QueryEntry(rows, &text, XXMap::topoTable);
    rows.reset();
    return rows();
}

}  // namespace

GraphMap::GraphMap(Entry* e) : Graph(e), Submap(refused(e) ? 0 : objectId) {}

GraphMap::~GraphMap() = default;

void GraphMap::setupSubmapFromRow() {
    graphEntryType& g = entry->getRow().graphEntry;
    const attributeBitmap mask = entry->getValidAttributes();
    // A copy: the printable form of an octet string is shared, and the
    // background's would take the label's place.
    const bool labelled = (mask & LABEL_BIT) && nonEmpty(g.label);
    SString labelText = labelled ? static_cast<char*>(*g.label) : "";
    const char* label = labelled ? static_cast<char*>(labelText) : nullptr;
    if (submapId == 0) {
        if (!(mask & LAYOUT_BIT)) return;
        const char* name = label != nullptr ? label : octetStringText(g.graphName, "", 1);
        create(objectId, name, Submap::layoutStyle(static_cast<int>(g.layoutAlgorithm)));
        if (mask & BACKGROUND_BIT) setBackground(octetStringText(g.backgroundMap, "", 1));
        return;
    }
    if (mask & BACKGROUND_BIT) setBackground(octetStringText(g.backgroundMap, "", 1));
    const bool iconed = (mask & ICON_BIT) && nonEmpty(g.icon);
    if (label == nullptr && !iconed) return;
    Symbol view(objectId, false);
    if (label != nullptr) {
        Submap::setName(label);
        view.setLabel(label);
    }
    // The graph's own icon names its symbols' type wherever they stand; one
    // the table does not know gives a graph's or a box's default.
    if (iconed) {
        const bool box = (mask & BOX_BIT) != 0 ||
                         ((mask & TYPE_BIT) ? g.type == 4 : getBoolField(isBox_index) == 1);
        view.setSymbolType(octetStringSymbolType(g.icon, box ? "Computer:Generic" : "Network:Generic", 1));
    }
}

void GraphMap::placeIn(QZwSubmapId submap, Symbol* stale) {
    if (submap == 0) return;
    const bool root = submap == mapInfo->root_submap_id;
    // A box's symbols are kept per protocol, in its symbol-list field.
    const bool box = (entry->getValidAttributes() & TYPE_BIT) ? entry->getRow().graphEntry.type == 4
                                                              : getBoolField(isBox_index) == 1;
    Symbol* view = box ? new Symbol(objectId, protocol, submap, 4, true) : new Symbol(objectId, submap);
    if (root && (!(entry->getValidAttributes() & ROOT_BIT) || entry->getRow().graphEntry.isRoot != TRUE_7603)) {
        // The map takes an object with its last symbol, and the graph
        // with its submap and members would be lost to a later return to
        // the root: a symbol so labelled leaves the object behind.
        Symbol all(objectId, false);
        if (!view->symbolListEmpty() && all.symbols != nullptr && all.symbols->count == view->symbols->count)
            view->setLabel(kKeepObjectLabel);
        view->deleteSymbols();
        delete view;
        return;
    }
    if (stale != nullptr) stale->subtract(*view);
    const bool fresh = view->symbolListEmpty() && view->pendingCount() == 0;
    if (fresh) {
        // The manager's rows do not always carry the box bit beside the
        // row's own type; the symbol type goes by it.
        if (box) entry->setValidAttributes(entry->getValidAttributes() | BOX_BIT);
        view->createIconFromEntry(submap, entry, nullptr, 0);
    } else if (!root) {
        view->setLabel(entryLabel(entry));
    }
    if (root) showAsRoot(*view, fresh);
    keepIfQueued(view);
}

// A root graph's icon takes the label and icon of the graph's first
// additional row of index 0 (or its first row), its own where there is none.
void GraphMap::showAsRoot(Symbol& view, bool fresh) {
    graphEntryType& g = entry->getRow().graphEntry;
    EntryLst rows;
    aGraphMap::queryAddGraph(&rows, g.graphProtocol, g.graphName);
    Entry* chosen = nullptr;
    for (Entry* e; (e = rows++) != nullptr;) {
        if (chosen == nullptr) chosen = e;
        if (e->getRow().addGraphEntry.addGraphIndexId == 0) {
            chosen = e;
            break;
        }
    }
    if (chosen == nullptr) {
        if (!fresh) view.setLabel(entryLabel(entry));
        return;
    }
    const addGraphEntryType& a = chosen->getRow().addGraphEntry;
    const attributeBitmap mask = chosen->getValidAttributes();
    if ((mask & ROOT_LABEL_BIT) && nonEmpty(a.rootGraphLabel)) view.setLabel(static_cast<char*>(*a.rootGraphLabel));
    else if (!fresh) view.setLabel(entryLabel(entry));
    if (mask & ROOT_ICON_BIT) view.setSymbolType(octetStringSymbolType(a.rootGraphIcon, "Network:Generic", 1));
}

int GraphMap::layoutAlgorithm() {
    if (entry->getValidAttributes() & LAYOUT_BIT) return static_cast<int>(entry->getRow().graphEntry.layoutAlgorithm);
    return getEnumField(XXMAP_Layout_Algorithm_index);
}

// A star's centre is the root member its first additional row names.
void GraphMap::setStarCentre() {
    if (layoutAlgorithm() != STAR_LAYOUT) return;
    graphEntryType& g = entry->getRow().graphEntry;
    EntryLst rows;
    aGraphMap::queryAddGraph(&rows, g.graphProtocol, g.graphName);
    Entry* first = rows();
    if (first == nullptr || (first->getValidAttributes() & ROOT_MEMBER_BITS) != ROOT_MEMBER_BITS) return;
    aGraphMap centre(first);
    if (!refused(first)) centre.setCentre(false);
}

void GraphMap::fillMemberArcs(SymbolIndex& stale, int flags) {
    graphEntryType& g = entry->getRow().graphEntry;
    EntryLst rows;
    if (MemberArcMap::queryMemberArcs(&rows, g.graphProtocol, g.graphName) != 0) return;
    // The ends first: every member queued above is a symbol before the
    // arcs between them are queued.
    Symbol::flushNow();
    for (Entry* e; (e = rows++) != nullptr;) {
        MemberArcMap arc(e, objectId, submapId);
        if (!refused(e)) arc.placeArc(&stale, flags);
    }
}

void GraphMap::fillMembers(int flags) {
    if (submapId == 0) return;
    Symbol stale(submapId);
    SymbolIndex index(stale);
    if (!placeMembers(stale, index, flags)) return;
    // Only what the map shows: the creations queued here, by this walk or
    // an earlier one, are members.
    if (mapInfo->permissions != 2) return;
    stale.deleteMapSymbols();
    setStarCentre();
}

bool GraphMap::placeMembers(Symbol& stale, SymbolIndex& index, int flags) {
    if (submapId == 0 || entry->getRow().graphEntry.graphName == nullptr) return false;
    EntryLst members;
    const char* protocolName = protocol;
    SString graphName = octetStringText(entry->getRow().graphEntry.graphName, "", 1);
    int rc = MemberMap::membersOf(&members, protocolName, static_cast<char*>(graphName));
    if (rc != 0) return false;
    const bool stored = layoutAlgorithm() == NONE_LAYOUT;
    std::vector<Entry*> placed;
    while (Entry* e = members++) {
        Member m(e);
        if (refused(e) || m.componentId == 0) continue;
        if (placeMember(e, m, submapId, false, &index, &stale, flags, true)) placed.push_back(e);
    }
    // In a graph without a layout each member then moves where the manager
    // keeps it: its creation, queued above, is sent first, since a symbol
    // still queued has no place on the map to be moved from.
    if (stored && !placed.empty() && mapInfo->permissions == 2) {
        Symbol::flushNow();
        for (Entry* e : placed) {
            Member m(e);
            int at[4];
            if (!aMemberMap::queryPosition(e, at)) continue;
            Symbol member(m.componentId, submapId);
            member.setPosition(at[0], at[1], at[2], at[3]);
        }
    }
    if (entry->getValidAttributes() & MEMBER_ARCS_BIT) fillMemberArcs(index, flags);
    return true;
}

bool GraphMap::placeMember(Entry* e, Member& m, QZwSubmapId submap, bool stored, SymbolIndex* index, Symbol* stale,
                           int flags, bool refresh) {
    if (submap == 0 || m.componentId == 0) return false;
    // Whatever the protocol it was placed under, a symbol of the member here
    // is the member's.
    Symbol here(m.componentId, submap);
    const bool queuedBefore = here.pendingIndex(m.componentId, submap) >= 0;
    const bool vertex = static_cast<int>(e->getRow().membersEntry.memberNameBinding) == 1;
    if (vertex && index != nullptr) index->keep(here);
    if (!refresh && (!here.symbolListEmpty() || queuedBefore)) return false;
    if (vertex) {
        Symbol* view = new Symbol(here, m.componentProtocol, submap);
        if (here.symbolListEmpty() && !queuedBefore && view->pendingCount() == 0) {
            EntryLst own;
            if (Entry* row = WalkRows::vertex(m.componentProtocol, e->getRow().membersEntry.memberComponentName, own))
                view->createIconFromEntry(submap, row, nullptr, 0);
        }
        // The member's label in this graph over the vertex's own: on the
        // queued creation, or on the symbols when the queue went already.
        OctetString* label = e->getRow().membersEntry.memberLabel;
        if ((e->getValidAttributes() & MEMBER_LABEL_BIT) && nonEmpty(label)) {
            if (view->pendingCount() > 0) {
                view->setLabel(static_cast<char*>(*label));
            } else {
                Symbol now(m.componentId, submap);
                now.setLabel(static_cast<char*>(*label));
            }
        }
        keepIfQueued(view);
    } else {
        synchGraphObject(m.componentId, submap, stale, flags);
    }
    // In a graph without a layout a member sits where the manager keeps it.
    int at[4];
    if (stored && mapInfo->permissions == 2 && aMemberMap::queryPosition(e, at)) {
        Symbol placed(m.componentId, submap);
        placed.setPosition(at[0], at[1], at[2], at[3]);
    }
    return true;
}

void GraphMap::addMap() {
    setupSubmapFromRow();
    if (entry->getValidAttributes() & ROOT_BIT) placeIn(mapInfo->root_submap_id, nullptr);
}

void GraphMap::changeMap() {
    if (submapId != 0) {
        addMap();
        return;
    }
    beginMapSync();
    synchGraphObject(objectId, 0, nullptr, 3);
    endMapSync();
}

void GraphMap::removeMap() {
    if (objectId == 0) return;
    // The submap first: a killed object's child submap goes with it.
    Submap::remove();
    removeObject(objectId);
}

void GraphMap::synchGraphObject(QZwObjectId obj, QZwSubmapId submap, Symbol* stale, int flags) {
    if (obj == 0 || flags == 0) return;
    char* protocolName = Fields::oGetStringField(obj, Fields::XXMAP_Protocol_index);
    if (protocolName == nullptr && Fields::oGetBoolField(obj, Fields::isBox_index) == 1) {
        synchBox(obj, submap, stale, flags);
        return;
    }
    if (protocolName == nullptr) {
        Dbg(__FILE__, __LINE__, "GraphMap::synchGraphObject", "Cannot determine the protocol of the object.", 4);
        return;
    }
    EntryLst rows;
    Entry* row = graphRow(obj, protocolName, rows);
    free(protocolName);
    if (row == nullptr) return;
    std::unique_ptr<GraphMap> g(new GraphMap(row));
    if (refused(row)) return;
    Inside guard(obj);
    if (!guard.repeat()) g->setupSubmapFromRow();
    g->placeIn(submap, stale);
    // Shown where it is a member, but not walked into again from inside
    // itself.
    if (guard.repeat()) {
        Dbg(__FILE__, __LINE__, "GraphMap::synchGraphObject", "The graph is among its own members; not filled again.", 2);
        return;
    }
    g->fillMembers(flags);
}

// A box is one computer with one graph per protocol: the first protocol's
// row gives its submap and its icon, and every protocol's members share the
// submap, so none of them takes another's members for stale ones.
void GraphMap::synchBox(QZwObjectId obj, QZwSubmapId submap, Symbol* stale, int flags) {
    if (Fields::oGetBoolField(obj, Fields::XXMAP_isMerged_index) == 1) return;
    const std::vector<std::string> protocols = boxProtocols(obj);
    if (protocols.empty()) {
        Dbg(__FILE__, __LINE__, "GraphMap::synchGraphObject", "Cannot determine the protocol of the object.", 4);
        return;
    }
    Inside guard(obj);
    // The rows outlive the graphs built on them.
    std::vector<std::unique_ptr<EntryLst>> rows;
    std::vector<std::unique_ptr<GraphMap>> graphs;
    for (const std::string& protocolName : protocols) {
        rows.emplace_back(new EntryLst);
        bool named = false;
        Entry* row = graphRow(obj, protocolName.c_str(), *rows.back(), &named);
        if (!named) break;
        if (row == nullptr) continue;
        std::unique_ptr<GraphMap> g(new GraphMap(row));
        if (refused(row)) continue;
        if (!guard.repeat() && (graphs.empty() || g->submapId == 0)) g->setupSubmapFromRow();
        if (graphs.empty()) g->placeIn(submap, stale);
        graphs.push_back(std::move(g));
    }
    if (graphs.empty()) return;
    if (guard.repeat()) {
        Dbg(__FILE__, __LINE__, "GraphMap::synchGraphObject", "The graph is among its own members; not filled again.", 2);
        return;
    }
    // The submap the first protocol's row made or found is every protocol's.
    const QZwSubmapId box = graphs.front()->submapId;
    if (box == 0) return;
    Symbol shown(box);
    SymbolIndex index(shown);
    bool all = true;
    for (auto& g : graphs) {
        g->submapId = box;
        if (!g->placeMembers(shown, index, flags)) all = false;
    }
    // Kept per protocol, the computer's status is no compound the map makes:
    // each protocol's symbols take the worst of that protocol's members.
    if (PropagatePerProtocol) {
        for (auto& g : graphs) {
            EntryLst members;
            SString graphName = octetStringText(g->entry->getRow().graphEntry.graphName, "", 1);
            if (MemberMap::membersOf(&members, g->protocol, static_cast<char*>(graphName)) != 0) continue;
            Symbol view(obj, g->protocol, 4, false);
            view.setStatusFromMembers(&members);
        }
    }
    if (mapInfo->permissions != 2) return;
    if (all) shown.deleteMapSymbols();
    for (auto& g : graphs) g->setStarCentre();
}
