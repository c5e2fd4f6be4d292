/*
 * Answers queries about model objects that several tables share, and carries label, icon and
 * root-name changes into the rows that mention an object. The queries build a new entry list: one
 * walks the graphs holding an instance and joins the replies of GetGraph or GetMember, the other
 * runs emptiness checks and puts 1, 0 or -1 in a single entry. The changes find the affected rows
 * with a GET, then send one small element per row through the same handler with LOCAL_REPLACE or
 * LOCAL_ADD. Lists and strings got by GET belong to the model, so they are let go with restart
 * once read.
 */
#include <new>

#include "gtmcast.h"
#include "gtmconv.h"
#include "gtmgetreply.h"
#include "gtmnametree.h"
#include "gtmnotif.h"
#include "gtmtrapmethod.h"
#include "gtmtrapshared.h"

namespace {

// Null for a kind outside graph, vertex and the arc bindings, for a null instance, or when the
// cast fails. The arc test is a range check, so it relies on the arc bindings being consecutive in
// the enumeration.
Common7603* commonOf(int kind, Top* instance) {
    bool known = kind == GRAPH_NAME_BINDING || kind == VERTEX_NAME_BINDING ||
                 (kind >= ARC_GRAPH_GRAPH_NAME_BINDING && kind <= ARC_VERTEX_VERTEX_NAME_BINDING);
    return known && instance != nullptr ? modelCast<Common7603>(instance) : nullptr;
}

// Runs one GET handler and copies its text into out, which the caller then owns. Text that is
// present gives 0; empty text gives GTM_MSG_NO_SUCH_ATTRIBUTE without an error report, since a
// missing label or icon is an ordinary answer. Another nonzero code of the handler is passed
// through unchanged.
template <class Get>
int copyOut(int kind, Top* instance, OctetString& out, const char* place, Get get) {
    Common7603* c = commonOf(kind, instance);
    if (c == nullptr) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
        return gtmCode(GTM_INTERNAL_ERROR);
    }
    OctetString lent;
    int rc = get(*c, lent);
    if (rc == 0 && lent.getLen() == 0) rc = gtmCode(GTM_MSG_NO_SUCH_ATTRIBUTE);
    // Copied while lent still points at the model's bytes; after the restart below there is
    // nothing left to copy from.
    if (rc == 0 && out.setOct(lent.getStrPtr(), lent.getLen()) != 0) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), place);
        rc = gtmCode(GTM_MEMORY_ERROR);
    }
    // Reached on success and on failure alike, so that lent's destructor finds no model string to
    // release.
    lent.restart();
    return rc;
}

// A new result list and each graph that holds the instance, in the
// instance's member-of list's order; visit appends the graph's replies and
// says whether to go on. Null only when no list can be made.
template <class Visit>
EntryLst* eachHoldingGraph(Top* instance, const char* place, Visit visit) {
    EntryLst* result = new (std::nothrow) EntryLst;
    if (result == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), place);
        return nullptr;
    }
    // A vertex or graph is held as a member, an arc as a member arc.
    Vertex* v = instance != nullptr ? modelCast<Vertex>(instance) : nullptr;
    // The arc cast is tried only after the vertex cast has failed, so at most one of v and a is
    // set and one member-of list is read.
    Arc7603* a = v == nullptr && instance != nullptr ? modelCast<Arc7603>(instance) : nullptr;
    ObjectLstSet graphs;
    // Starting from HANDLER_CANNOT sends a null instance, or one that is neither vertex nor arc,
    // into the same error branch as a handler that fails.
    handlerReturnCode rc = HANDLER_CANNOT;
    if (v != nullptr) rc = v->handleLocalIsVertexOf(GET, graphs);
    else if (a != nullptr) rc = a->handleLocalIsArcMemberOf(GET, graphs);
    if (rc != HANDLER_DONE) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
        graphs.restart();
        // An unreadable member-of list gives an empty result, not null; the caller can tell it
        // from "held by no graph" only through the reported error.
        return result;
    }
    for (ObjectListElement* c = graphs.firstCell(); c != nullptr; c = c->next) {
        const Dn* dn = static_cast<const Dn*>(c->elementPtr);
        Top* graph = _rootName.getInstance(dn);
        // The member-of list holds names, not instances. A name with no instance behind it is
        // traced and skipped, so one absent graph does not cost the replies of the others.
        if (graph == nullptr) {
            if (GtmTraceFlag) GtmMsg(gtmCode(GTM_MSG_INSTANCE_NOT_FOUND), place);
            continue;
        }
        // A visit that returns false ends the walk, but the replies gathered up to then are still
        // returned.
        if (!visit(*result, dn, graph)) break;
    }
    graphs.restart();
    return result;
}

// Takes over replies: the list object is deleted here, so the caller must not touch it afterwards.
// Null means the graph contributed nothing.
void appendReplies(EntryLst& result, EntryLst* replies) {
    if (replies == nullptr) return;
    result.appendLst(*replies);
    delete replies;
}

// The replies of the graphs whose names the instance's member-of list
// holds, in that list's order.
EntryLst* holdingGraphs(Top* instance, const char* place) {
    return eachHoldingGraph(instance, place, [&](EntryLst& result, const Dn* dn, Top* graph) {
        Entry request;
        request.setTableId(graphTableId);
        request.setNotifId(gtmGet);
        graphEntryType& r = request.getRow().graphEntry;
        // Splits the graph's name into the protocol and name columns that GetGraph takes as its
        // key.
        if (DnToIndexGraphTable(dn, &r.graphProtocol, &r.graphName) != 0) {
            GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
            request.restart();
            return false;
        }
        // 0x3 is graphProtocol (0x1) plus graphName (0x2), the same pair graphOk demands of a
        // graph entry.
        request.setValidAttributes(0x3);
        appendReplies(result, GetGraph(request, graph));
        // The request's strings are the graph's name's.
        request.restart();
        return true;
    });
}

}  // namespace

namespace Trap_Method {

// Answers with member rows, one query per holding graph, where the three functions below answer
// with the rows of the graphs themselves. The request must be a vertex or a graph entry: whatever
// is not of the vertex table is read through graphEntry.
EntryLst* GetMemberOf(Entry& request, Top* instance) {
    const char* place = "Trap_Method: GetMemberOf";
    bool ofVertex = request.getTableId() == vertexTableId;
    return eachHoldingGraph(instance, place, [&](EntryLst& result, const Dn* dn, Top* graph) {
        // Every string of the members request is borrowed (the graph's
        // name, the request's component) and forgotten after the answer.
        Entry members;
        members.setTableId(membersTableId);
        members.setNotifId(gtmGet);
        membersEntryType& m = members.getRow().membersEntry;
        if (DnToIndexGraphTable(dn, &m.memberProtocol, &m.memberName) != 0) {
            GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
            members.restart();
            return false;
        }
        if (ofVertex) {
            m.memberNameBinding = VERTEX_NAME_BINDING;
            m.memberComponentProtocol.vertex = request.getRow().vertexEntry.vertexProtocol;
            m.memberComponentName = request.getRow().vertexEntry.vertexName;
        } else {
            m.memberNameBinding = GRAPH_NAME_BINDING;
            m.memberComponentProtocol.graph = request.getRow().graphEntry.graphProtocol;
            m.memberComponentName = request.getRow().graphEntry.graphName;
        }
        // 0x73 in all: the graph's key (0x3) and the component's binding, protocol and name
        // (0x70). The bit of memberIndexId, 0x4, stays off because the index is not known here;
        // membersOk accepts the same combination in place of an index.
        members.setValidAttributes(0x3 | 0x70);
        appendReplies(result, GetMember(members, graph));
        // Must follow GetMember, which still reads the borrowed strings, and come before members
        // goes out of scope.
        members.restart();
        return true;
    });
}

EntryLst* GetVertexMemberOf(Entry&, Top* vertex) { return holdingGraphs(vertex, "Trap_Method: GetVertexMemberOf"); }

EntryLst* GetGraphMemberOf(Entry&, Top* graph) { return holdingGraphs(graph, "Trap_Method: GetGraphMemberOf"); }

EntryLst* GetArcMemberOf(Entry&, Top* arc) { return holdingGraphs(arc, "Trap_Method: GetArcMemberOf"); }

// kind must be the binding that fits instance; out is written only when the model has a label that
// is not empty.
int GetLabel(int kind, Top* instance, OctetString& out) {
    return copyOut(kind, instance, out, "Trap_Method: GetLabel",
                   [](Common7603& c, OctetString& v) { return c.handleLabel(GET, v); });
}

int GetIcon(int kind, Top* instance, OctetString& out) {
    return copyOut(kind, instance, out, "Trap_Method: GetIcon",
                   [](Common7603& c, OctetString& v) { return c.handleIcon(GET, v); });
}

namespace {

// One deleteable answer: 1 when every list the check reads is empty, 0
// when one holds something, -1 (reported) when one cannot be read.
template <class Check>
EntryLst* deleteable(tableIds table, nameBinding7603Type binding, const char* place, Check check) {
    EntryLst* l = new (std::nothrow) EntryLst;
    Entry* e = new (std::nothrow) Entry();
    // The tests run left to right, so append is reached only with both objects made. When it fails
    // the entry is not in the list, and each of the two is deleted once.
    if (l == nullptr || e == nullptr || l->append(e) != ObjectLstOk) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), place);
        delete e;
        delete l;
        return nullptr;
    }
    e->setTableId(table);
    e->setNotifId(gtmGetDeleteable);
    e->setNameBinding(binding);
    // No column of the row is filled in; the answer travels in the application variable id alone.
    e->setValidAttributes(0);
    int answer = check();
    if (answer < 0) GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
    // That field is unsigned, so -1 arrives as 4294967295. A reader has to compare it as a signed
    // value, or with that number, to tell "could not be read" from 1 and 0.
    e->setApplVarId(static_cast<uint32_t>(answer));
    return l;
}

// 1 when the lent list is empty, 0 when not, -1 when it cannot be read;
// the model's list is forgotten, never freed.
template <class Get>
int emptyList(Get get) {
    ObjectLstSet lent;
    // The length is looked at only after HANDLER_DONE; otherwise an unread list would pass for an
    // empty one and the object would be called deleteable.
    int answer = get(lent) != HANDLER_DONE ? -1 : lent.length() == 0 ? 1 : 0;
    lent.restart();
    return answer;
}

}  // namespace

// A vertex may go when no graph holds it. A null instance or one that is not a vertex yields an
// entry with -1, not a null list.
EntryLst* GetVertexDeleteable(Entry&, Top* instance) {
    Vertex* v = instance != nullptr ? modelCast<Vertex>(instance) : nullptr;
    return deleteable(vertexTableId, VERTEX_NAME_BINDING, "Trap_Method: GetVertexDeleteable", [&] {
        return v == nullptr ? -1 : emptyList([&](ObjectLstSet& s) { return v->handleLocalIsVertexOf(GET, s); });
    });
}

namespace {

// A new label (icon) carried into the element naming dn in one list of
// every graph of graphs (names the model lends): list is the graph's
// member or member-arc index handler.
int changeHeldText(Dn* dn, ObjectLstSet& graphs, handlerReturnCode (Graph7603::*list)(operationType, ObjectLstSet&),
                   const OctetString& value, uint32_t flag, const char* place) {
    // Lack of memory for one graph is remembered here while the loop goes on to the rest, so an
    // error return can mean that some graphs already have the new text.
    int result = 0;
    for (ObjectListElement* c = graphs.firstCell(); c != nullptr; c = c->next) {
        Top* t = _rootName.getInstance(static_cast<const Dn*>(c->elementPtr));
        Graph7603* g = t != nullptr ? modelCast<Graph7603>(t) : nullptr;
        if (g == nullptr) {
            if (GtmTraceFlag) GtmMsg(gtmCode(GTM_MSG_INSTANCE_NOT_FOUND), place);
            continue;
        }
        ObjectLstSet lent;
        const IndexElement* found = nullptr;
        if ((g->*list)(GET, lent) == HANDLER_DONE) found = static_cast<ObjectLstIndex&>(lent).findByDn(dn);
        // Flag and index are copied out before the restart, because found points into the lent
        // list. After it, found is only compared with null.
        bool indexed = found != nullptr && (found->flags & INDEX_ID);
        int index = found != nullptr ? found->indexId : 0;
        lent.restart();
        // The graph's list has no element for dn, so there is no row to change; this does not
        // count as an error.
        if (found == nullptr) continue;
        IndexElement* el = new (std::nothrow) IndexElement;
        ObjectLstSet one;
        if (el == nullptr || one.append(el) != ObjectLstOk ||
            (flag == INDEX_LABEL ? el->label : el->icon).setOct(value.getStrPtr(), value.getLen()) != 0) {
            // The list is emptied before the element is deleted, so it never refers to freed
            // memory.
            one.clearList();
            delete el;
            GtmError(gtmCode(GTM_MEMORY_ERROR), place);
            result = gtmCode(GTM_MEMORY_ERROR);
            continue;
        }
        el->dn = dn;
        // Only the flagged fields are meant to be replaced. For a member with index 7 and a new
        // label the element carries INDEX_LABEL, INDEX_DN and INDEX_ID with indexId 7; without a
        // known index, the name alone identifies it.
        el->flags = flag | INDEX_DN;
        if (indexed) {
            el->indexId = index;
            el->flags |= INDEX_ID;
        }
        // What the handler answers goes to the check and does not alter this function's return
        // value, which speaks of memory only.
        trapmethod::checkIndexList((g->*list)(LOCAL_REPLACE, one), one, place);
    }
    graphs.restart();
    return result;
}

// The label (icon) of a vertex or graph carried into its member element in
// every graph that holds it.
int changeMemberText(int kind, Top* instance, const OctetString& value, uint32_t flag, const char* place) {
    // Other kinds, arcs included, leave dn null and end in the error branch below; arcs have their
    // own function.
    Dn* dn = (kind == GRAPH_NAME_BINDING || kind == VERTEX_NAME_BINDING) && instance != nullptr
                 ? _rootName.GetDN(static_cast<nameBinding7603Type>(kind), instance)
                 : nullptr;
    Vertex* v = dn != nullptr ? modelCast<Vertex>(instance) : nullptr;
    ObjectLstSet graphs;
    if (v == nullptr || v->handleLocalIsVertexOf(GET, graphs) != HANDLER_DONE) {
        graphs.restart();
        GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
        return gtmCode(GTM_INTERNAL_ERROR);
    }
    return changeHeldText(dn, graphs, &Graph7603::handleIndexMembers, value, flag, place);
}

// The same of an arc, in the member-arc rows of the graphs it is drawn in.
int changeMemberArcText(Top* arc, const OctetString& value, uint32_t flag, const char* place) {
    Arc7603* a = arc != nullptr ? modelCast<Arc7603>(arc) : nullptr;
    Dn* dn = a != nullptr ? GetDN(static_cast<CTop*>(a)) : nullptr;
    ObjectLstSet graphs;
    // A null dn also covers a null a, so the test order keeps a from being used when the cast
    // failed.
    if (dn == nullptr || a->handleLocalIsArcMemberOf(GET, graphs) != HANDLER_DONE) {
        graphs.restart();
        GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
        return gtmCode(GTM_INTERNAL_ERROR);
    }
    return changeHeldText(dn, graphs, &Graph7603::handleIndexMemberArcs, value, flag, place);
}

// The root label (icon) of each additional-graph row of the graph, or of a
// first row when it has none.
int changeRootText(Top* graph, const OctetString& value, uint32_t flag, const char* place) {
    Graph7603* g = graph != nullptr ? modelCast<Graph7603>(graph) : nullptr;
    if (g == nullptr) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
        return gtmCode(GTM_INTERNAL_ERROR);
    }
    ObjectLstSet indexes;
    ObjectLstSet lent;
    // Turns false when a row could not be copied or an element could not be made. Rows already
    // handled stay changed, and the memory error is returned at the end.
    bool whole = true;
    if (g->handleGraphAddInfo(GET, lent) == HANDLER_DONE)
        for (ObjectListElement* c = lent.firstCell(); c != nullptr; c = c->next)
            if (indexes.append(c->elementPtr) != ObjectLstOk) whole = false;
    lent.restart();
    // Requires whole as well as an empty list: when copying failed, an empty list does not prove
    // that the graph has no rows, and adding one would be wrong.
    bool first = indexes.length() == 0 && whole;
    // With rows indexed 4 and 7 this runs twice, sending a LOCAL_REPLACE for 4 and one for 7. With
    // none, c stays null and first lets the body run once, sending a LOCAL_ADD for index 0; the
    // breaks on first end it there.
    for (ObjectListElement* c = indexes.firstCell(); c != nullptr || first; c = c != nullptr ? c->next : nullptr) {
        AddInfoElement* el = new (std::nothrow) AddInfoElement;
        ObjectLstSet one;
        if (el == nullptr || one.append(el) != ObjectLstOk ||
            (flag == ADDINFO_ROOT_LABEL ? el->rootLabel : el->rootIcon).setOct(value.getStrPtr(), value.getLen()) != 0) {
            one.clearList();
            delete el;
            whole = false;
            if (first) break;
            continue;
        }
        el->indexId = c != nullptr ? static_cast<AddInfoElement*>(c->elementPtr)->indexId : 0;
        el->flags = flag | ADDINFO_INDEX;
        trapmethod::checkAddInfoList(g->handleGraphAddInfo(first ? LOCAL_ADD : LOCAL_REPLACE, one), one, place);
        if (first) break;
    }
    // Drops the cells only; the elements they point to are the model's.
    indexes.clearList();
    if (!whole) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), place);
        return gtmCode(GTM_MEMORY_ERROR);
    }
    return 0;
}

}  // namespace

int ChangeMemberLabel(int kind, Top* instance, const OctetString& label) {
    return changeMemberText(kind, instance, label, INDEX_LABEL, "Trap_Method: ChangeMemberLabel");
}

int ChangeMemberIcon(int kind, Top* instance, const OctetString& icon) {
    return changeMemberText(kind, instance, icon, INDEX_ICON, "Trap_Method: ChangeMemberIcon");
}

int ChangeMemberArcLabel(Top* arc, const OctetString& label) {
    return changeMemberArcText(arc, label, INDEX_LABEL, "Trap_Method: ChangeMemberArcLabel");
}

int ChangeMemberArcIcon(Top* arc, const OctetString& icon) {
    return changeMemberArcText(arc, icon, INDEX_ICON, "Trap_Method: ChangeMemberArcIcon");
}

// Reaches the graph's own additional-graph rows, not the member rows of the graphs that hold it,
// which ChangeMemberLabel serves.
int ChangeRootLabel(Top* graph, const OctetString& label) {
    return changeRootText(graph, label, ADDINFO_ROOT_LABEL, "Trap_Method: ChangeRootLabel");
}

int ChangeRootIcon(Top* graph, const OctetString& icon) {
    return changeRootText(graph, icon, ADDINFO_ROOT_ICON, "Trap_Method: ChangeRootIcon");
}

// Null, without an error report, for a negative index, an instance that is not a graph, an
// unreadable list, an unknown index or an element with no name set. The name returned is the one
// the member element points to, so the caller must not free it.
Dn* GetMemberDnByIndex(Top* graph, int index) {
    Graph7603* g = graph != nullptr && index >= 0 ? modelCast<Graph7603>(graph) : nullptr;
    if (g == nullptr) return nullptr;
    ObjectLstSet lent;
    Dn* dn = nullptr;
    if (g->handleIndexMembers(GET, lent) == HANDLER_DONE) {
        const IndexElement* el = static_cast<ObjectLstIndex&>(lent).findByIndex(index);
        if (el != nullptr && (el->flags & INDEX_DN)) dn = el->dn;
    }
    lent.restart();
    return dn;
}

// Gives dn as root name to each additional-graph row whose root index is rootIndex. If rows 0 and
// 2 have root index 5 and row 1 has 9, a call with 5 changes rows 0 and 2. No matching row, or an
// instance that is not a graph, returns 0.
int SetRootGraphCenter(Top* graph, int rootIndex, Dn* dn) {
    const char* place = "Trap_Method: SetRootGraphCenter";
    Graph7603* g = graph != nullptr ? modelCast<Graph7603>(graph) : nullptr;
    if (g == nullptr) return 0;
    // The indexes first: a replace must not change the list being walked.
    ObjectLstSet rows;
    ObjectLstSet lent;
    bool whole = true;
    if (g->handleGraphAddInfo(GET, lent) == HANDLER_DONE)
        for (ObjectListElement* c = lent.firstCell(); c != nullptr; c = c->next) {
            auto* el = static_cast<AddInfoElement*>(c->elementPtr);
            // The flag is tested first because rootIndexId means something only when
            // ADDINFO_ROOT_INDEX is set; a row without it never matches.
            if ((el->flags & ADDINFO_ROOT_INDEX) && el->rootIndexId == rootIndex && rows.append(el) != ObjectLstOk)
                whole = false;
        }
    lent.restart();
    int result = 0;
    for (ObjectListElement* c = rows.firstCell(); c != nullptr; c = c->next) {
        AddInfoElement* el = new (std::nothrow) AddInfoElement;
        ObjectLstSet one;
        if (el == nullptr || one.append(el) != ObjectLstOk) {
            delete el;
            whole = false;
            continue;
        }
        el->indexId = static_cast<AddInfoElement*>(c->elementPtr)->indexId;
        // Index and root name only: the row is found by its index, and its other fields are not
        // flagged for replacement.
        el->flags = ADDINFO_INDEX | ADDINFO_ROOT_DN;
        el->rootDn = dn;
        trapmethod::checkAddInfoList(g->handleGraphAddInfo(LOCAL_REPLACE, one), one, place);
    }
    rows.clearList();
    if (!whole) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), place);
        result = gtmCode(GTM_MEMORY_ERROR);
    }
    return result;
}

// One answer for the replies and the builders: the model's.
attributeBitmap SetPerformanceBits(const Dn* dn) { return ::SetPerformanceBits(dn); }

}  // namespace Trap_Method

EntryLst* GetGraphDeleteable(Entry&, Top* instance) {
    Graph7603* g = instance != nullptr ? modelCast<Graph7603>(instance) : nullptr;
    // The helpers sit in an unnamed namespace inside Trap_Method, so they are reached through that
    // name although this function lies outside it.
    return Trap_Method::deleteable(graphTableId, GRAPH_NAME_BINDING, "trapGraph: GetGraphDeleteable.", [&] {
        if (g == nullptr) return -1;
        // A graph may go when it is held by no graph and has no attached arcs, member arcs or
        // members. Each further list is read only while the answer is still 1, so the first 0 or
        // -1 stands.
        int answer = Trap_Method::emptyList([&](ObjectLstSet& s) { return g->handleLocalIsVertexOf(GET, s); });
        if (answer == 1) answer = Trap_Method::emptyList([&](ObjectLstSet& s) { return g->handleAttachedArcs(GET, s); });
        if (answer == 1) answer = Trap_Method::emptyList([&](ObjectLstSet& s) { return g->handleMemberArcs(GET, s); });
        if (answer == 1) answer = Trap_Method::emptyList([&](ObjectLstSet& s) { return g->handleMember(GET, s); });
        return answer;
    });
}

EntryLst* GetArcDeleteable(Entry&, Top* instance) {
    Arc7603* a = instance != nullptr ? modelCast<Arc7603>(instance) : nullptr;
    return Trap_Method::deleteable(arcTableId, DONT_CARE_NAME_BINDING, "trapArc: GetArcDeleteable.", [&] {
        if (a == nullptr) return -1;
        int held = Trap_Method::emptyList([&](ObjectLstSet& s) { return a->handleLocalIsArcMemberOf(GET, s); });
        if (held == 1)
            held = Trap_Method::emptyList([&](ObjectLstSet& s) { return a->handleLocalIsArcAttachedGraphOf(GET, s); });
        // Passes on both 0 and -1; the component names matter only for an arc that no graph holds
        // or has attached.
        if (held != 1) return held;
        componentNamesType components;
        handlerReturnCode rc = a->handleComponentNames(GET, components);
        int answer = rc != HANDLER_DONE ? -1 : components.names.length() == 0 ? 1 : 0;
        // The names are the model's, so they are let go after counting, also when the handler
        // failed.
        components.names.restart();
        return answer;
    });
}
