// The low-level interface: one handler per table that sends a filled record
// as one row, and the generic query over any table.
#include <cstring>
#include <memory>

#include "vadoint.h"

namespace {

// Common path of the handlers: check the session and the record, convert the record to a row, send
// it. indexCode is the table's own code for a rejected index. The record stays with the caller and
// is not freed.
template <typename Rec>
vadoReturnCode handle(Rec* rec, vadoReturnCode (*convert)(Rec&, Entry*&), vadoReturnCode indexCode) {
    if (vadoNotInitialized()) return vadoErrno;
    if (rec == nullptr) return VADO_NULL_RECORD;
    // A send brings back no rows, so questions are refused here; they go through vadoGet.
    if (rec->operation == GET_OPERATION) return VADO_GET_NOT_SUPPORTED;
    Entry* e = nullptr;
    vadoReturnCode rc = convert(*rec, e);
    // The conversions report a bad index with the general VADO_BAD_INDEX. For a sap this becomes
    // VADO_BAD_SAP_INDEX, while handlers that pass VADO_BAD_INDEX itself leave it as it is. Other
    // codes go through unchanged.
    if (rc != 0) return rc == VADO_BAD_INDEX ? indexCode : rc;
    rc = SendTrapToGtm(*e);
    // The row belongs to this function once the conversion succeeds, and it is deleted whether or
    // not the send worked.
    delete e;
    return rc;
}

}  // namespace

vadoReturnCode vadoVertexHandler(vadoVertex* r) { return handle(r, ConvertVertexToEntry, VADO_BAD_VERTEX_INDEX); }
vadoReturnCode vadoGraphHandler(vadoGraph* r) { return handle(r, ConvertGraphToEntry, VADO_BAD_GRAPH_INDEX); }
// An arc is identified by its endpoints, so a rejected index is reported as a bad endpoint.
vadoReturnCode vadoArcHandler(vadoArc* r) { return handle(r, ConvertArcToEntry, VADO_BAD_ENDPOINT); }
vadoReturnCode vadoSapHandler(vadoSap* r) { return handle(r, ConvertSapToEntry, VADO_BAD_SAP_INDEX); }
vadoReturnCode vadoSimpleConnectionHandler(vadoSimpleConnection* r) {
    return handle(r, ConvertSimpleConnToEntry, VADO_BAD_INDEX);
}
vadoReturnCode vadoUnderlyingConnectionHandler(vadoUnderlyingConnection* r) {
    return handle(r, ConvertUnderlyingConnToEntry, VADO_BAD_INDEX);
}
vadoReturnCode vadoUnderlyingArcHandler(vadoUnderlyingArc* r) {
    return handle(r, ConvertUnderlyingArcToEntry, VADO_BAD_INDEX);
}
vadoReturnCode vadoMembersHandler(vadoMembers* r) { return handle(r, ConvertMemberToEntry, VADO_BAD_INDEX); }
vadoReturnCode vadoMemberArcsHandler(vadoMemberArcs* r) { return handle(r, ConvertMemberArcToEntry, VADO_BAD_INDEX); }
vadoReturnCode vadoAttachedArcsHandler(vadoAttachedArcs* r) {
    return handle(r, ConvertAttachedArcToEntry, VADO_BAD_INDEX);
}
vadoReturnCode vadoAdditionalMembersHandler(vadoAdditionalMembers* r) {
    return handle(r, ConvertAdditionalMemberToEntry, VADO_BAD_INDEX);
}
vadoReturnCode vadoAdditionalGraphHandler(vadoAdditionalGraph* r) {
    return handle(r, ConvertAdditionalGraphToEntry, VADO_BAD_INDEX);
}

namespace {

// Keeps a parameter out of template deduction. The binding argument of question may be a plain
// nullptr, from which Rec could not be deduced; Rec is taken from the other arguments instead.
template <typename T>
struct NotDeduced {
    using type = T;
};

// The scope read as one table's record, converted into the question.
template <typename Rec, typename Attr>
vadoReturnCode question(vadoGeneric& scope, Attr Rec::*attr, Attr vadoGenericAttrType::*gattr,
                        vadoReturnCode (*convert)(Rec&, Entry*&),
                        typename NotDeduced<vadoNameBindingType Rec::*>::type binding, Entry*& e) {
    Rec rec;
    // Fields that the scope does not supply must be zero when the conversion reads them, since rec
    // is a plain local with no initial values.
    memset(&rec, 0, sizeof rec);
    rec.operation = GET_OPERATION;
    rec.validAttributes = scope.validAttributes;
    // This copies the attributes with their pointers, not the texts behind them. The texts still
    // belong to the caller's scope, so rec is never given to a vadoFree routine.
    rec.*attr = scope.genericAttr.*gattr;
    // The binding is null for the vertex, graph, additional graph and sap tables, whose questions
    // are built without one.
    if (binding != nullptr) rec.*binding = scope.nameBinding;
    return convert(rec, e);
}

}  // namespace

// Turns the scope into a row, asks dadi and converts the rows of the answer. A null result means
// failure, with the reason in vadoErrno. A returned list belongs to the caller and is released
// with vadoFreeGenericList.
vadoGenericList* vadoGet(vadoGeneric* getScope) {
    if (vadoNotInitialized()) return nullptr;
    vadoErrno = 0;
    if (getScope == nullptr) {
        vadoErrno = VADO_NULL_RECORD;
        return nullptr;
    }
    vadoGeneric& s = *getScope;
    Entry* e = nullptr;
    vadoReturnCode rc;
    typedef vadoGenericAttrType G;
    // Each case ties a table to its record type, attribute member and conversion. These have to
    // agree with the cases in freeGenericAttr, which releases the records that come back.
    switch (s.table) {
    case VERTEX_TABLE: rc = question(s, &vadoVertex::vertexAttr, &G::vertexAttr, ConvertVertexToEntry, nullptr, e); break;
    case SIMPLE_CONNECTION_TABLE:
        rc = question(s, &vadoSimpleConnection::scAttr, &G::scAttr, ConvertSimpleConnToEntry, &vadoSimpleConnection::nameBinding, e);
        break;
    case UNDERLYING_CONNECTION_TABLE:
        rc = question(s, &vadoUnderlyingConnection::ulcAttr, &G::ulcAttr, ConvertUnderlyingConnToEntry, &vadoUnderlyingConnection::nameBinding, e);
        break;
    case ARC_TABLE: rc = question(s, &vadoArc::arcAttr, &G::arcAttr, ConvertArcToEntry, &vadoArc::nameBinding, e); break;
    case UNDERLYING_ARC_TABLE:
        rc = question(s, &vadoUnderlyingArc::ulaAttr, &G::ulaAttr, ConvertUnderlyingArcToEntry, &vadoUnderlyingArc::nameBinding, e);
        break;
    case GRAPH_TABLE: rc = question(s, &vadoGraph::graphAttr, &G::graphAttr, ConvertGraphToEntry, nullptr, e); break;
    case MEMBERS_TABLE:
        rc = question(s, &vadoMembers::membersAttr, &G::membersAttr, ConvertMemberToEntry, &vadoMembers::nameBinding, e);
        break;
    case MEMBER_ARC_TABLE:
        rc = question(s, &vadoMemberArcs::maAttr, &G::maAttr, ConvertMemberArcToEntry, &vadoMemberArcs::nameBinding, e);
        break;
    case ATTACHED_ARCS_TABLE:
        rc = question(s, &vadoAttachedArcs::aaAttr, &G::aaAttr, ConvertAttachedArcToEntry, &vadoAttachedArcs::nameBinding, e);
        break;
    case ADDITIONAL_GRAPH_TABLE:
        rc = question(s, &vadoAdditionalGraph::addGraphAttr, &G::addGraphAttr, ConvertAdditionalGraphToEntry, nullptr, e);
        break;
    case ADDITIONAL_MEMBERS_TABLE:
        rc = question(s, &vadoAdditionalMembers::addMembersAttr, &G::addMembersAttr, ConvertAdditionalMemberToEntry,
                      &vadoAdditionalMembers::nameBinding, e);
        break;
    case SAP_TABLE: rc = question(s, &vadoSap::sapAttr, &G::sapAttr, ConvertSapToEntry, nullptr, e); break;
    default:
        vadoErrno = VADO_GET_NOT_SUPPORTED;
        return nullptr;
    }
    if (rc != 0) {
        // Unlike the handlers, this keeps VADO_BAD_INDEX as it is and does not turn it into the
        // table's own code.
        vadoErrno = rc;
        return nullptr;
    }
    // From here the row is deleted on every way out, including the early returns.
    std::unique_ptr<Entry> q(e);
    EntryLst answer;
    if (GetFromGtm(*q, answer) != 0) return nullptr;
    vadoGenericList* list = nullptr;
    vadoErrno = ConvertEntryLstToGenericLst(answer, list);
    if (vadoErrno != 0) {
        // The conversion may stop with part of the list built. Starting list at null covers a
        // failure before anything was allocated, as the free routine accepts null.
        vadoFreeGenericList(list);
        return nullptr;
    }
    return list;
}
