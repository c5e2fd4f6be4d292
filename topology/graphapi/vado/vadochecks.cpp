// Questions to dadi under the public calls, the existence checks built on
// them, and the one order in which an arc's endpoints are named.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "vadoint.h"

namespace {

// A question entry whose strings the entry owns.
Entry question(tableIds table, int32_t binding, gtmNotification notif, attributeBitmap bits) {
    // The bitmap says which row fields form the key, using the same bit numbers as the record
    // converters. For an arc, 0x1 and 0x2 are the endpoint protocols, 0x4 and 0x8 the endpoint
    // names and 0x10 the arc index, so 0x1f asks with the full key and 0xf leaves the index number
    // out. The row is still unfilled on return; the caller must mount the key fields before
    // asking.
    Entry e;
    e.setTableId(table);
    e.setNameBinding(static_cast<nameBinding7603Type>(binding));
    e.setNotifId(notif);
    e.setValidAttributes(bits);
    return e;
}

// Null counts as the empty text, so strcmp is never handed a null pointer and a null name compares
// equal to "".
int strcmp_new(const char* a, const char* b) { return strcmp(a != nullptr ? a : "", b != nullptr ? b : ""); }

// Asks into a new list for the caller; a failed question gives 23.
vadoReturnCode listQuestion(Entry& q, EntryLst*& out) {
    // The caller owns the list on success and gets null on failure. An answer without rows is
    // still a success here and comes back as an empty list, unlike in singleQuestion.
    out = new (std::nothrow) EntryLst();
    if (out == nullptr) return vadoErrno = VADO_NO_MEMORY;
    if (GetFromGtm(q, *out) != 0) {
        delete out;
        out = nullptr;
        return vadoErrno = VADO_INVALID_RESPONSE;
    }
    return vadoErrno = 0;
}

// Asks for at most one row: moved into a new list, or null when none.
vadoReturnCode singleQuestion(Entry& q, EntryLst*& out) {
    // Callers have to test both results: a zero code with a null list means that the question
    // worked and no row matched. The code from GetFromGtm is passed on as it is, whereas
    // listQuestion turns each failure into VADO_INVALID_RESPONSE.
    out = nullptr;
    EntryLst local;
    vadoReturnCode rc = GetFromGtm(q, local);
    if (rc != 0) return vadoErrno = rc;
    if (local.length() == 0) return vadoErrno = 0;
    // The callers ask with a full index, which can name one row at most, so two or more rows mean
    // the answer cannot be relied on and none of it is handed out.
    if (local.length() > 1) return vadoErrno = VADO_INVALID_RESPONSE;
    out = new (std::nothrow) EntryLst();
    if (out == nullptr) return vadoErrno = VADO_NO_MEMORY;
    // The row's entry changes owner by pointer. Once it is appended to out, local has to let go of
    // it before leaving scope, or two lists would own one entry.
    local.reset();
    out->append(local());
    local.actualRestart();
    out->reset();
    return vadoErrno = 0;
}

// Fills the first two row slots with protocol and name. It serves the graph, members and
// member-arc tables alike, so it depends on their rows starting with those two strings in that
// order. A VADO_BAD_INDEX is replaced by the caller's own code for a missing index, while other
// codes, such as one for lack of memory, pass through unchanged.
vadoReturnCode graphIndex(Entry& q, const char* p, const char* n, vadoReturnCode missing) {
    rowType& r = q.getRow();
    if (NewIndexOctetStr(r.slot[0].str, p) != 0 || NewIndexOctetStr(r.slot[1].str, n) != 0) {
        q.freeRow();
        return vadoErrno = (vadoErrno == VADO_BAD_INDEX ? missing : vadoErrno);
    }
    return 0;
}

// Lets MountEndpoints write the four endpoint fields of the arc row under the given binding. The
// arc index number is not set here; callers that need it add it afterwards. The code is only
// returned, so the callers store it in vadoErrno themselves.
vadoReturnCode arcIndex(Entry& q, vadoNameBindingType b, vadoProtocolType ap, const char* an, vadoProtocolType zp,
                        const char* zn) {
    arcEntryType& a = q.getRow().arcEntry;
    return MountEndpoints(b, a.aEndpointProtocol, a.aEndpointName, a.zEndpointProtocol, a.zEndpointName, ap, an, zp,
                          zn);
}

}  // namespace

// Looks one graph up by its full index through singleQuestion: zero with graphs null means there
// is no such graph. A list that comes back belongs to the caller.
vadoReturnCode GetGraph(const char* graphProtocol, const char* graphName, EntryLst*& graphs) {
    graphs = nullptr;
    if (graphProtocol == nullptr || graphName == nullptr) return vadoErrno = VADO_BAD_GRAPH_INDEX;
    Entry q = question(graphTableId, _GRAPH_NAME_BINDING, gtmGet, 0x3);
    if (graphIndex(q, graphProtocol, graphName, VADO_BAD_GRAPH_INDEX) != 0) return vadoErrno;
    return singleQuestion(q, graphs);
}

// Finds one arc by both endpoints and its index number. The endpoints go in under the binding as
// given; nothing here puts them in the order that CompareAZ defines, so A and Z must already be
// the way the arc is stored.
vadoReturnCode GetArc(vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
                      const char* aEndpointName, vadoProtocolType zEndpointProtocol, const char* zEndpointName,
                      int arcIndexId, EntryLst*& arcEntryList) {
    arcEntryList = nullptr;
    Entry q = question(arcTableId, arcNameBinding, gtmGet, 0x1f);
    vadoReturnCode rc = arcIndex(q, arcNameBinding, aEndpointProtocol, aEndpointName, zEndpointProtocol, zEndpointName);
    if (rc != 0) {
        q.restart();
        return vadoErrno = rc;
    }
    // The index number is part of the key (bit 0x10 of 0x1f), so a negative one is refused before
    // the manager is asked.
    if (arcIndexId < 0) return vadoErrno = VADO_BAD_ARC_INDEX;
    q.getRow().arcEntry.arcIndexId = arcIndexId;
    return singleQuestion(q, arcEntryList);
}

// Lists the member rows of one graph. Only the container's protocol and name are in the key (0x3),
// so every member matches whatever its own kind.
vadoReturnCode GetMember(const char* graphProtocol, const char* graphName, EntryLst*& memberList) {
    memberList = nullptr;
    Entry q = question(membersTableId, _GRAPH_NAME_BINDING, gtmGet, 0x3);
    if (graphIndex(q, graphProtocol, graphName, VADO_BAD_GRAPH_INDEX) != 0) return vadoErrno;
    return listQuestion(q, memberList);
}

// Works like GetMember but asks the member-arc table, whose rows carry the graph's protocol and
// name under the same bits 0x1 and 0x2.
vadoReturnCode GetMemberArc(const char* graphProtocol, const char* graphName, EntryLst*& memberArcsList) {
    memberArcsList = nullptr;
    Entry q = question(maGraphTableId, _GRAPH_NAME_BINDING, gtmGet, 0x3);
    if (graphIndex(q, graphProtocol, graphName, VADO_BAD_GRAPH_INDEX) != 0) return vadoErrno;
    return listQuestion(q, memberArcsList);
}

// Asks the other way round: the key names the member, and gtmGetMemberOf makes the answer the
// graphs that hold it. graphType does not narrow the question; it only decides whether a bad index
// is reported as a box's or a graph's.
vadoReturnCode GetGraphsWhichGraphIsMember(const char* graphProtocol, const char* graphName,
                                           EntryLst*& graphEntryList, vadoGraphType graphType) {
    graphEntryList = nullptr;
    Entry q = question(graphTableId, _GRAPH_NAME_BINDING, gtmGetMemberOf, 0x3);
    if (graphIndex(q, graphProtocol, graphName, graphType == BOX ? VADO_BAD_BOX_INDEX : VADO_BAD_GRAPH_INDEX) != 0)
        return vadoErrno;
    return listQuestion(q, graphEntryList);
}

// The arc is the key and the answer is a list of graphs. All five key parts are marked valid with
// 0x1f, so the index number must be in the row before the question goes out.
vadoReturnCode GetGraphsWhichArcIsMember(vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
                                         const char* aEndpointName, vadoProtocolType zEndpointProtocol,
                                         const char* zEndpointName, int arcIndexId, EntryLst*& graphEntryList) {
    graphEntryList = nullptr;
    Entry q = question(arcTableId, arcNameBinding, gtmGetMemberOf, 0x1f);
    vadoReturnCode rc = arcIndex(q, arcNameBinding, aEndpointProtocol, aEndpointName, zEndpointProtocol, zEndpointName);
    if (rc != 0) {
        q.restart();
        return vadoErrno = rc;
    }
    q.getRow().arcEntry.arcIndexId = arcIndexId;
    return listQuestion(q, graphEntryList);
}

// The vertex is the key and the graphs holding it are the answer. MountVertexIndex fills both key
// fields, and its failure ends the call before anything is asked.
vadoReturnCode GetGraphsWhichVertexIsMember(vadoVertexProtocolType vertexProtocol, const char* vertexName,
                                            EntryLst*& graphEntryList) {
    graphEntryList = nullptr;
    Entry q = question(vertexTableId, _VERTEX_NAME_BINDING, gtmGetMemberOf, 0x3);
    vertexEntryType& v = q.getRow().vertexEntry;
    if (MountVertexIndex(v.vertexProtocol, v.vertexName, vertexProtocol, vertexName) != 0) return vadoErrno;
    return listQuestion(q, graphEntryList);
}

vadoReturnCode GetSaps(vadoVertexProtocolType vertexProtocol, const char* vertexName, vadoSapList*& sapList) {
    sapList = nullptr;
    if (vertexProtocol < 0 || vertexName == nullptr) return VADO_BAD_VERTEX_INDEX;
    Entry q = question(sapTableId, _VERTEX_NAME_BINDING, gtmGet, 0x3);
    sapEntryType& s = q.getRow().sapEntry;
    s.sapVertexProtocol = vertexProtocol;
    if (NewOctetString(s.sapVertexName, vertexName) != 0) return vadoErrno;
    // The entries are only needed until they are converted, so they stay in a local list and the
    // caller receives plain records instead.
    EntryLst local;
    if (GetFromGtm(q, local) != 0) return vadoErrno = VADO_INVALID_RESPONSE;
    vadoReturnCode rc = ConvertEntryLstToSapLst(local, sapList);
    if (rc != 0) {
        // A failed conversion can leave a partly filled list behind. It is released here and the
        // pointer cleared, so the caller never receives half an answer.
        vadoFreeSapList(sapList);
        sapList = nullptr;
    }
    return vadoErrno = rc;
}

// Answers 1 when a graph with this index exists and its type fits; INVALID_GRAPH as graphType
// accepts any type. With _checkOn at 0 the answer is 1 without a question, but a null protocol or
// name is refused even then.
vadoBooleanType GraphExist(const char* graphProtocol, const char* graphName, vadoGraphType graphType,
                           vadoBooleanType setEspecialError) {
    if (graphProtocol == nullptr || graphName == nullptr) {
        vadoErrno = graphType == BOX ? VADO_BAD_BOX_INDEX : VADO_BAD_GRAPH_INDEX;
        return 0;
    }
    if (_checkOn == 0) return 1;
    EntryLst* graphs = nullptr;
    vadoErrno = GetGraph(graphProtocol, graphName, graphs);
    // GetGraph hands over a raw list that the caller must delete. The holder does so on each way
    // out, and a null pointer is fine for it.
    std::unique_ptr<EntryLst> hold(graphs);
    vadoBooleanType answer = 0;
    if (vadoErrno == 0 && graphs != nullptr) {
        graphs->reset();
        long stored = (*graphs)()->getRow().graphEntry.type;
        // A graph of another type counts as not found. Asking for a BOX where a GRAPH is stored
        // gives VADO_GRAPH_EXISTS when setEspecialError is set; otherwise vadoErrno stays 0 here
        // and the block further down turns it into VADO_NO_BOX.
        if (graphType == INVALID_GRAPH || graphType == stored) {
            answer = 1;
        } else if (setEspecialError) {
            if (stored == OTHER_GRAPH || stored == INVALID_GRAPH) vadoErrno = VADO_OTHER_GRAPH_EXISTS;
            else if (stored == GRAPH) vadoErrno = VADO_GRAPH_EXISTS;
            else if (stored == BOX) vadoErrno = VADO_BOX_EXISTS;
        }
    }
    if (!answer && vadoErrno == 0) {
        if (graphType == INVALID_GRAPH || graphType == GRAPH) vadoErrno = VADO_NO_GRAPH;
        else if (graphType == BOX) vadoErrno = VADO_NO_BOX;
    }
    return answer;
}

// Unlike GraphExist this asks the manager whatever _checkOn says. A null list with a zero code is
// the "no such arc" case and becomes VADO_NO_ARC.
vadoBooleanType ArcExist(vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
                         const char* aEndpointName, vadoProtocolType zEndpointProtocol, const char* zEndpointName,
                         int arcIndexId) {
    EntryLst* arcs = nullptr;
    vadoErrno = GetArc(arcNameBinding, aEndpointProtocol, aEndpointName, zEndpointProtocol, zEndpointName, arcIndexId,
                       arcs);
    std::unique_ptr<EntryLst> hold(arcs);
    if (vadoErrno != 0) return 0;
    if (arcs == nullptr) {
        vadoErrno = VADO_NO_ARC;
        return 0;
    }
    return 1;
}

// Sets the notification itself, so the entry needs only its table, binding and key. The verdict
// travels in the application variable id of the single answer row: 1 is yes, 0 is no, and other
// values are treated as a broken answer.
vadoBooleanType IsDeletable(Entry& specialGet) {
    specialGet.setNotifId(gtmGetDeleteable);
    EntryLst local;
    if (GetFromGtm(specialGet, local) != 0) return 0;
    if (local.length() != 1) {
        vadoErrno = VADO_INVALID_RESPONSE;
        return 0;
    }
    local.reset();
    uint32_t v = local()->getApplVarId();
    if (v == 1) return 1;
    if (v != 0) vadoErrno = VADO_INVALID_RESPONSE;
    return 0;
}

// Protocol and name are mounted one at a time, and the question is dropped as soon as either is
// refused.
vadoBooleanType VertexIsDeletable(vadoVertexProtocolType vertexProtocol, const char* vertexName) {
    Entry q = question(vertexTableId, _VERTEX_NAME_BINDING, gtmGetDeleteable, 0x3);
    vertexEntryType& v = q.getRow().vertexEntry;
    if (NewVertexProtocol(v.vertexProtocol, vertexProtocol) != 0) return 0;
    if (NewIndexOctetStr(v.vertexName, vertexName) != 0) return 0;
    return IsDeletable(q);
}

// The bitmap 0xf covers the endpoint protocols and names but not the index number, so the question
// is about the arcs between these two endpoints rather than one numbered arc.
vadoBooleanType ArcIsDeletable(vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
                               const char* aEndpointName, vadoProtocolType zEndpointProtocol,
                               const char* zEndpointName) {
    Entry q = question(arcTableId, arcNameBinding, gtmGetDeleteable, 0xf);
    vadoReturnCode rc = arcIndex(q, arcNameBinding, aEndpointProtocol, aEndpointName, zEndpointProtocol, zEndpointName);
    if (rc != 0) {
        q.restart();
        vadoErrno = rc;
        return 0;
    }
    return IsDeletable(q);
}

// Passing VADO_BAD_INDEX as the missing code means graphIndex replaces it with itself, so callers
// see the general code here and not a graph-specific one.
vadoBooleanType GraphIsDeletable(const char* graphProtocol, const char* graphName) {
    Entry q = question(graphTableId, _GRAPH_NAME_BINDING, gtmGetDeleteable, 0x3);
    if (graphIndex(q, graphProtocol, graphName, VADO_BAD_INDEX) != 0) return 0;
    return IsDeletable(q);
}

vadoBooleanType IsValidProtocol(const char* graphProtocol, vadoGraphType graphType) {
    if (graphProtocol == nullptr) {
        vadoErrno = graphType == BOX ? VADO_BAD_BOX_INDEX : VADO_BAD_GRAPH_INDEX;
        return 0;
    }
    // Registration is looked up only when _syncCreation is on; otherwise a non-null protocol is
    // enough.
    if (_syncCreation && GetGraphProtocolName(graphProtocol) == nullptr) {
        vadoErrno = VADO_PROTOCOL_NOT_REGISTERED;
        return 0;
    }
    return 1;
}

vadoBooleanType IsValidProtocol(vadoVertexProtocolType vertexProtocol, vadoGraphType) {
    if (vertexProtocol < 0) {
        vadoErrno = VADO_BAD_VERTEX_INDEX;
        return 0;
    }
    if (_syncCreation) {
        // A number without a name comes back as an empty text: that is an
        // unregistered protocol as much as no text at all.
        char* name = GetVertexProtocolName(vertexProtocol);
        // The text has to be examined before it is freed, so the result is kept in named.
        bool named = name != nullptr && name[0] != '\0';
        free(name);
        if (!named) {
            vadoErrno = VADO_PROTOCOL_NOT_REGISTERED;
            return 0;
        }
    }
    return 1;
}

// Needs the graph itself, so a missing graph is reported as VADO_NO_GRAPH and only a stored graph
// with another layout as VADO_NOT_STAR. With _checkOn at 0 the answer is 1 unasked.
vadoBooleanType GraphsLayoutIsStar(const char* graphProtocol, const char* graphName) {
    if (_checkOn == 0) return 1;
    EntryLst* graphs = nullptr;
    vadoReturnCode rc = GetGraph(graphProtocol, graphName, graphs);
    std::unique_ptr<EntryLst> hold(graphs);
    if (rc != 0) return 0;
    if (graphs == nullptr) {
        vadoErrno = VADO_NO_GRAPH;
        return 0;
    }
    graphs->reset();
    if ((*graphs)()->getRow().graphEntry.layoutAlgorithm == STAR_LAYOUT) return 1;
    vadoErrno = VADO_NOT_STAR;
    return 0;
}

// Reorders the caller's variables in place so that the greater name, by strcmp, is on the A side.
// The binding has to change with a swap of unlike ends: vertex "alpha" and graph "beta" under
// ARC_VERTEX_GRAPH_NAME_BINDING become graph "beta" and vertex "alpha" under
// ARC_GRAPH_VERTEX_NAME_BINDING. Both ways of naming one arc thus end in the same key.
vadoReturnCode CompareAZ(vadoProtocolType& aEndpointProtocol, const char*& aEndpointName,
                         vadoProtocolType& zEndpointProtocol, const char*& zEndpointName,
                         vadoNameBindingType& nameBinding) {
    auto swap = [&]() {
        std::swap(aEndpointProtocol, zEndpointProtocol);
        std::swap(aEndpointName, zEndpointName);
    };
    int c = strcmp_new(aEndpointName, zEndpointName);
    if (c > 0) return 0;
    if (c < 0) {
        switch (nameBinding) {
        case ARC_GRAPH_GRAPH_NAME_BINDING:
        case ARC_VERTEX_VERTEX_NAME_BINDING: swap(); return 0;
        case ARC_GRAPH_VERTEX_NAME_BINDING: swap(); nameBinding = ARC_VERTEX_GRAPH_NAME_BINDING; return 0;
        case ARC_VERTEX_GRAPH_NAME_BINDING: swap(); nameBinding = ARC_GRAPH_VERTEX_NAME_BINDING; return 0;
        default: return vadoErrno = VADO_BAD_NAME_BINDING;
        }
    }
    // Equal names need a second rule, or the order would depend on the caller. Two graphs are
    // ordered by protocol text and two vertices by protocol number, greater first; for a mixed
    // pair the graph goes first.
    switch (nameBinding) {
    case ARC_GRAPH_GRAPH_NAME_BINDING:
        if (strcmp_new(aEndpointProtocol.graphProtocol, zEndpointProtocol.graphProtocol) < 0) swap();
        return 0;
    case ARC_GRAPH_VERTEX_NAME_BINDING: return 0;
    case ARC_VERTEX_GRAPH_NAME_BINDING: swap(); nameBinding = ARC_GRAPH_VERTEX_NAME_BINDING; return 0;
    case ARC_VERTEX_VERTEX_NAME_BINDING:
        if (aEndpointProtocol.vertexProtocol < zEndpointProtocol.vertexProtocol) swap();
        return 0;
    default: return vadoErrno = VADO_BAD_NAME_BINDING;
    }
}

// ---- endpoint, root-graph and member checks -------------------------------------------

vadoBooleanType EndpointsExist(vadoNameBindingType naming, vadoProtocolType aEndpointProtocol,
                               const char* aEndpointName, vadoProtocolType zEndpointProtocol,
                               const char* zEndpointName) {
    // Cleared first because GraphExist can answer 1 without touching vadoErrno, which would leave
    // an older code standing after a success.
    vadoErrno = 0;
    auto graph = [](vadoProtocolType p, const char* n, vadoReturnCode missing) -> bool {
        // INVALID_GRAPH accepts a graph of any type, boxes included. The general VADO_NO_GRAPH is
        // then narrowed to say which side is missing.
        if (GraphExist(p.graphProtocol, n, INVALID_GRAPH, 0)) return true;
        if (vadoErrno == VADO_NO_GRAPH) vadoErrno = missing;
        return false;
    };
    auto vertex = [](vadoProtocolType p, const char* n) -> bool {
        // A vertex endpoint is checked for form only: a name and a protocol number that is not
        // negative. The manager is not asked whether the vertex exists.
        if (n != nullptr && p.vertexProtocol >= 0) return true;
        vadoErrno = VADO_BAD_VERTEX_INDEX;
        return false;
    };
    bool ok;
    switch (naming) {
    case ARC_GRAPH_GRAPH_NAME_BINDING:
        // The A side is checked first and && stops there, so when both ends are bad the A side's
        // code is the one reported.
        ok = graph(aEndpointProtocol, aEndpointName, VADO_NO_A_GRAPH) &&
             graph(zEndpointProtocol, zEndpointName, VADO_NO_Z_GRAPH);
        break;
    case ARC_GRAPH_VERTEX_NAME_BINDING:
        ok = graph(aEndpointProtocol, aEndpointName, VADO_NO_A_GRAPH) && vertex(zEndpointProtocol, zEndpointName);
        break;
    case ARC_VERTEX_GRAPH_NAME_BINDING:
        ok = vertex(aEndpointProtocol, aEndpointName) && graph(zEndpointProtocol, zEndpointName, VADO_NO_Z_GRAPH);
        break;
    case ARC_VERTEX_VERTEX_NAME_BINDING:
        ok = vertex(aEndpointProtocol, aEndpointName) && vertex(zEndpointProtocol, zEndpointName);
        break;
    default: vadoErrno = VADO_BAD_NAME_BINDING; return 0;
    }
    if (!ok && vadoErrno == VADO_BAD_GRAPH_INDEX) vadoErrno = VADO_BAD_ENDPOINT_GRAPH_INDEX;
    return ok ? 1 : 0;
}

// Picks the "already exists" code for the first graph in the list. It returns the code without
// storing it in vadoErrno, and an empty or null list gives 0. A graph or box marked as root is
// reported as a root graph.
vadoReturnCode SetErrorGraphExist(EntryLst* graphList) {
    if (graphList == nullptr || graphList->length() == 0) return 0;
    graphList->reset();
    graphEntryType& g = (*graphList)()->getRow().graphEntry;
    bool root = g.isRoot == TRUE_7603;
    switch (g.type) {
    case GRAPH: return root ? VADO_ROOT_GRAPH_EXISTS : VADO_GRAPH_EXISTS;
    case BOX: return root ? VADO_ROOT_GRAPH_EXISTS : VADO_BOX_EXISTS;
    case OTHER_GRAPH:
    case INVALID_GRAPH: return VADO_OTHER_GRAPH_EXISTS;
    default: return 0;
    }
}

vadoBooleanType RootGraphExists(const char* graphProtocol, const char* graphName) {
    if (_checkOn == 0) {
        vadoErrno = 0;
        return 1;
    }
    EntryLst* graphs = nullptr;
    vadoReturnCode rc = GetGraph(graphProtocol, graphName, graphs);
    std::unique_ptr<EntryLst> hold(graphs);
    if (rc == 0) {
        if (graphs == nullptr) {
            rc = VADO_NO_ROOT_GRAPH;
        } else {
            graphs->reset();
            graphEntryType& g = (*graphs)()->getRow().graphEntry;
            // What is left after these tests counts as a root graph: a GRAPH whose isRoot is
            // anything but FALSE_7603. A box is refused whatever its root mark.
            if (g.type == GRAPH && g.isRoot == FALSE_7603) rc = VADO_GRAPH_EXISTS;
            else if (g.type == BOX) rc = VADO_BOX_EXISTS;
            else if (g.type == OTHER_GRAPH || g.type == INVALID_GRAPH) rc = VADO_OTHER_GRAPH_EXISTS;
        }
    }
    vadoErrno = rc;
    return rc == 0 ? 1 : 0;
}

vadoBooleanType MemberExists(const char* graphProtocol, const char* graphName, vadoNameBindingType memberNameBinding,
                             vadoProtocolType memberProtocol, const char* memberName) {
    if (_checkOn == 0) return 1;
    // The key 0x73 is 0x1 + 0x2 for the container's protocol and name, 0x10 for the member's
    // binding, and 0x20 + 0x40 for the member's own protocol and name.
    Entry q = question(membersTableId, memberNameBinding, gtmGet, 0x73);
    membersEntryType& m = q.getRow().membersEntry;
    if (NewIndexOctetStr(m.memberProtocol, graphProtocol) != 0 || NewIndexOctetStr(m.memberName, graphName) != 0) {
        q.freeRow();
        vadoErrno = VADO_BAD_INDEX;
        return 0;
    }
    m.memberNameBinding = memberNameBinding;
    vadoReturnCode rc = 0;
    if (memberNameBinding == GRAPH_NAME_BINDING) {
        // The text is made through a local pointer and stored in the row before rc is looked at,
        // so the later freeRow sees whatever was created.
        OctetString* p = nullptr;
        rc = NewIndexOctetStr(p, memberProtocol.graphProtocol);
        m.memberComponentProtocol.graph = p;
        if (rc == 0) rc = NewIndexOctetStr(m.memberComponentName, memberName);
    } else if (memberNameBinding == VERTEX_NAME_BINDING) {
        if (memberProtocol.vertexProtocol < 0) rc = VADO_BAD_VERTEX_INDEX;
        else m.memberComponentProtocol.vertex = memberProtocol.vertexProtocol;
        if (rc == 0) rc = NewIndexOctetStr(m.memberComponentName, memberName);
    } else {
        rc = VADO_BAD_NAME_BINDING;
    }
    if (rc != 0) {
        q.freeRow();
        vadoErrno = rc;
        return 0;
    }
    EntryLst answer;
    if (GetFromGtm(q, answer) != 0) return 0;
    if (answer.length() > 0) return 1;
    vadoErrno = memberNameBinding == VERTEX_NAME_BINDING ? VADO_VERTEX_NOT_MEMBER : VADO_GRAPH_NOT_MEMBER;
    return 0;
}
