// The public questions: what a graph holds, what holds an object, the SAPs
// and status of a vertex, and the map object ids of topology objects.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "vadoint.h"

namespace {


// One question entry reused for every member, its index pointing at the
// member rows' strings; restarted before it goes so they are freed once.
struct Borrowing {
    Entry q;
    Borrowing(tableIds t, int32_t binding, attributeBitmap bits) {
        q.setTableId(t);
        q.setNameBinding(static_cast<nameBinding7603Type>(binding));
        q.setNotifId(gtmGet);
        q.setValidAttributes(bits);
    }
    ~Borrowing() { q.restart(); }
};

vadoVertexList* vertices(const char* gp, const char* gn, vadoGraphType type) {
    if (vadoNotInitialized()) return nullptr;
    vadoErrno = 0;
    if (gp == nullptr || gn == nullptr) {
        vadoErrno = type == BOX ? VADO_BAD_BOX_INDEX : VADO_BAD_GRAPH_INDEX;
        return nullptr;
    }
    if (!GraphExist(gp, gn, type, 0)) return nullptr;
    EntryLst* members = nullptr;
    if (GetMember(gp, gn, members) != 0) return nullptr;
    std::unique_ptr<EntryLst> hold(members);
    EntryLst result;
    {
        Borrowing b(vertexTableId, _VERTEX_NAME_BINDING, 0x3);
        members->reset();
        for (Entry* m; (m = (*members)++) != nullptr;) {
            membersEntryType& r = m->getRow().membersEntry;
            if (r.memberNameBinding != VERTEX_NAME_BINDING) continue;
            b.q.getRow().vertexEntry.vertexProtocol = r.memberComponentProtocol.vertex;
            b.q.getRow().vertexEntry.vertexName = r.memberComponentName;
            EntryLst answer;
            if (GetFromGtm(b.q, answer) != 0) return nullptr;
            result.appendLst(answer);
        }
    }
    vadoVertexList* list = nullptr;
    vadoErrno = ConvertEntryLstToVertexLst(result, list);
    if (vadoErrno != 0) {
        vadoFreeVertexList(list);
        return nullptr;
    }
    return list;
}

// The child graphs (or boxes) of a graph, told apart by their own rows.
bool children(const char* gp, const char* gn, vadoGraphType type, EntryLst& result) {
    if (vadoNotInitialized()) return false;
    vadoErrno = 0;
    if (gp == nullptr || gn == nullptr) {
        vadoErrno = VADO_BAD_GRAPH_INDEX;
        return false;
    }
    if (!GraphExist(gp, gn, GRAPH, 0)) return false;
    EntryLst* members = nullptr;
    if (GetMember(gp, gn, members) != 0) return false;
    std::unique_ptr<EntryLst> hold(members);
    Borrowing b(graphTableId, _GRAPH_NAME_BINDING, 0x3);
    members->reset();
    for (Entry* m; (m = (*members)++) != nullptr;) {
        membersEntryType& r = m->getRow().membersEntry;
        if (r.memberNameBinding != GRAPH_NAME_BINDING) continue;
        b.q.getRow().graphEntry.graphProtocol = r.memberComponentProtocol.graph;
        b.q.getRow().graphEntry.graphName = r.memberComponentName;
        EntryLst answer;
        if (GetFromGtm(b.q, answer) != 0) return false;
        if (answer.length() == 0) continue;
        answer.reset();
        if (answer()->getRow().graphEntry.type == type) result.appendLst(answer);
    }
    return true;
}

// Keeps only the graph rows of the type asked for.
void keepType(EntryLst& graphs, vadoGraphType type) {
    EntryLst kept;
    graphs.reset();
    for (Entry* e; (e = graphs++) != nullptr;) {
        if (e->getRow().graphEntry.type == type) kept.append(new Entry(*e));
    }
    graphs.freeUp();
    graphs.appendLst(kept);
}

// A box's record has a graph's fields in a graph's order: boxes are listed
// by the graph conversion and moved over into box records.
static_assert(sizeof(vadoBox) == sizeof(vadoGraph), "a box record is a graph record");
vadoBoxList* asBoxList(vadoGraphList* graphs) {
    if (graphs == nullptr) return nullptr;
    vadoBoxList* boxes = static_cast<vadoBoxList*>(calloc(1, sizeof(vadoBoxList)));
    vadoBox* array = static_cast<vadoBox*>(calloc(graphs->count > 0 ? static_cast<size_t>(graphs->count) : 1,
                                                  sizeof(vadoBox)));
    if (boxes == nullptr || array == nullptr) {
        free(boxes);
        free(array);
        vadoFreeGraphList(graphs);
        vadoErrno = VADO_NO_MEMORY;
        return nullptr;
    }
    for (int i = 0; i < graphs->count; i++) {
        array[i].operation = graphs->graph[i].operation;
        array[i].validAttributes = graphs->graph[i].validAttributes;
        array[i].boxAttr = graphs->graph[i].graphAttr;
    }
    boxes->count = graphs->count;
    boxes->box = array;
    // The strings moved with the records; only the shells go.
    free(graphs->graph);
    free(graphs);
    return boxes;
}

vadoGraphList* toGraphList(EntryLst* answer) {
    std::unique_ptr<EntryLst> hold(answer);
    vadoGraphList* list = nullptr;
    vadoErrno = ConvertEntryLstToGraphLst(*answer, list);
    if (vadoErrno != 0) {
        vadoFreeGraphList(list);
        return nullptr;
    }
    return list;
}

}  // namespace

vadoVertexList* vadoGetVerticesInGraph(vadoGraphProtocolType gp, const char* gn) { return vertices(gp, gn, GRAPH); }
vadoVertexList* vadoGetVerticesInBox(vadoGraphProtocolType bp, const char* bn) { return vertices(bp, bn, BOX); }

vadoArcList* vadoGetArcsInGraph(vadoGraphProtocolType gp, const char* gn) {
    if (vadoNotInitialized()) return nullptr;
    vadoErrno = 0;
    if (gp == nullptr || gn == nullptr) {
        vadoErrno = VADO_BAD_GRAPH_INDEX;
        return nullptr;
    }
    if (!GraphExist(gp, gn, GRAPH, 0)) return nullptr;
    EntryLst* memberArcs = nullptr;
    if (GetMemberArc(gp, gn, memberArcs) != 0) return nullptr;
    std::unique_ptr<EntryLst> hold(memberArcs);
    EntryLst result;
    {
        Borrowing b(arcTableId, _ARC_VERTEX_VERTEX_NAME_BINDING, 0x1f);
        memberArcs->reset();
        for (Entry* m; (m = (*memberArcs)++) != nullptr;) {
            maGraphEntryType& r = m->getRow().maGraphEntry;
            if (r.maNameBinding < ARC_GRAPH_GRAPH_NAME_BINDING || r.maNameBinding > ARC_VERTEX_VERTEX_NAME_BINDING)
                continue;
            b.q.setNameBinding(static_cast<nameBinding7603Type>(r.maNameBinding));
            arcEntryType& a = b.q.getRow().arcEntry;
            a.aEndpointProtocol = r.maAendpointProtocol;
            a.zEndpointProtocol = r.maZendpointProtocol;
            a.aEndpointName = r.maAendpointName;
            a.zEndpointName = r.maZendpointName;
            a.arcIndexId = r.maArcIndexId;
            EntryLst answer;
            if (GetFromGtm(b.q, answer) != 0) return nullptr;
            result.appendLst(answer);
        }
    }
    vadoArcList* list = nullptr;
    vadoErrno = ConvertEntryLstToArcLst(result, list);
    if (vadoErrno != 0) {
        vadoFreeArcList(list);
        return nullptr;
    }
    return list;
}

vadoGraphList* vadoGetGraphsInGraph(vadoGraphProtocolType gp, const char* gn) {
    EntryLst result;
    if (!children(gp, gn, GRAPH, result)) return nullptr;
    vadoGraphList* list = nullptr;
    vadoErrno = ConvertEntryLstToGraphLst(result, list);
    if (vadoErrno != 0) {
        vadoFreeGraphList(list);
        return nullptr;
    }
    return list;
}

vadoBoxList* vadoGetBoxesInGraph(vadoGraphProtocolType gp, const char* gn) {
    EntryLst result;
    if (!children(gp, gn, BOX, result)) return nullptr;
    vadoGraphList* list = nullptr;
    vadoErrno = ConvertEntryLstToGraphLst(result, list);
    if (vadoErrno != 0) {
        vadoFreeGraphList(list);
        return nullptr;
    }
    return asBoxList(list);
}

vadoSapList* vadoGetSapsOnVertex(vadoVertexProtocolType vp, const char* vn) {
    if (vadoNotInitialized()) return nullptr;
    vadoErrno = 0;
    vadoSapList* list = nullptr;
    vadoReturnCode rc = GetSaps(vp, vn, list);
    if (rc != 0) {
        vadoErrno = rc;
        return nullptr;
    }
    return list;
}

vadoGraphList* vadoGetGraphsWhichVertexIsMemberOf(vadoVertexProtocolType vp, const char* vn) {
    if (vadoNotInitialized()) return nullptr;
    vadoErrno = 0;
    EntryLst* answer = nullptr;
    if (GetGraphsWhichVertexIsMember(vp, vn, answer) != 0) return nullptr;
    keepType(*answer, GRAPH);
    return toGraphList(answer);
}

vadoBoxList* vadoGetBoxesWhichVertexIsMemberOf(vadoVertexProtocolType vp, const char* vn) {
    if (vadoNotInitialized()) return nullptr;
    vadoErrno = 0;
    EntryLst* answer = nullptr;
    if (GetGraphsWhichVertexIsMember(vp, vn, answer) != 0) return nullptr;
    keepType(*answer, BOX);
    return asBoxList(toGraphList(answer));
}

vadoGraphList* vadoGetGraphsWhichGraphIsMemberOf(vadoGraphProtocolType gp, const char* gn) {
    if (vadoNotInitialized()) return nullptr;
    vadoErrno = 0;
    EntryLst* answer = nullptr;
    if (GetGraphsWhichGraphIsMember(gp, gn, answer, GRAPH) != 0) return nullptr;
    return toGraphList(answer);
}

vadoGraphList* vadoGetGraphsWhichBoxIsMemberOf(vadoGraphProtocolType gp, const char* gn) {
    if (vadoNotInitialized()) return nullptr;
    vadoErrno = 0;
    EntryLst* answer = nullptr;
    if (GetGraphsWhichGraphIsMember(gp, gn, answer, BOX) != 0) return nullptr;
    return toGraphList(answer);
}

vadoGraphList* vadoGetGraphsWhichArcIsMemberOf(vadoNameBindingType b, vadoProtocolType ap, const char* an,
                                               vadoProtocolType zp, const char* zn, int index) {
    EntryLst* answer = nullptr;
    if (GetGraphsWhichArcIsMember(b, ap, an, zp, zn, index, answer) != 0) return nullptr;
    return toGraphList(answer);
}

QZwObjectId vadoGetVertexObjectId(vadoVertexProtocolType vp, const char* vn) {
    if (vadoNotInitialized()) return 0;
    vadoErrno = 0;
    return GetQZwObjectId(vadoVertexProt(vp), vn, VERTEX_NAME_BINDING, vadoVertexProt(0), nullptr, 0);
}

QZwObjectId vadoGetArcObjectId(vadoNameBindingType b, vadoProtocolType ap, const char* an, vadoProtocolType zp,
                               const char* zn, int index) {
    if (vadoNotInitialized()) return 0;
    vadoErrno = 0;
    return GetQZwObjectId(ap, an, b, zp, zn, index);
}

QZwObjectId vadoGetGraphObjectId(vadoGraphProtocolType gp, const char* gn) {
    if (vadoNotInitialized()) return 0;
    vadoErrno = 0;
    return GetQZwObjectId(vadoGraphProt(gp), gn, GRAPH_NAME_BINDING, vadoGraphProt(nullptr), nullptr, 0);
}

QZwObjectId vadoGetBoxObjectId(vadoGraphProtocolType bp, const char* bn) { return vadoGetGraphObjectId(bp, bn); }

vadoStatusType vadoGetVertexStatus(vadoVertexProtocolType vp, const char* vn) {
    if (vadoNotInitialized()) return STATUS_ERROR;
    if (vp <= 0 || vn == nullptr) {
        vadoErrno = VADO_BAD_VERTEX_INDEX;
        return STATUS_ERROR;
    }
    Entry q;
    q.setTableId(vertexTableId);
    q.setNameBinding(_VERTEX_NAME_BINDING);
    q.setNotifId(gtmGet);
    q.setValidAttributes(0x3);
    vertexEntryType& v = q.getRow().vertexEntry;
    if (MountVertexIndex(v.vertexProtocol, v.vertexName, vp, vn) != 0) return STATUS_ERROR;
    EntryLst answer;
    if (GetFromGtm(q, answer) != 0 || answer.length() == 0) {
        vadoErrno = VADO_GET_NOT_SUPPORTED;
        return STATUS_ERROR;
    }
    if (answer.length() > 1) {
        vadoErrno = VADO_INVALID_RESPONSE;
        return STATUS_ERROR;
    }
    answer.reset();
    vertexEntryType& r = answer()->getRow().vertexEntry;
    return gtmToVADOStatus(r.operationalState, r.unknownStatus, r.availabilityStatus, r.alarmStatus);
}
