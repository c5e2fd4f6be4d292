// The get reply builders of the rows a vertex, a simple connection or an
// arc keeps in an index: its SAPs, its underlying connections and its
// components.
#include <new>

#include "gtmcast.h"
#include "gtmconv.h"
#include "gtmgetreply.h"
#include "gtmtrapmethod.h"
#include "gtmtrapshared.h"
#include "replyparts.h"

using namespace replyparts;

namespace {

// Allocation failure is recorded against place and comes back as null, not as an exception, so
// callers test the result before use. The caller owns the list.
EntryLst* newList(const char* place) {
    EntryLst* l = new (std::nothrow) EntryLst;
    if (l == nullptr) GtmError(gtmCode(GTM_MEMORY_ERROR), place);
    return l;
}

// A single element asked for and not there: the current error forwarded,
// or else a note.
void notFound(const char* place) {
    // An error already pending, say from looking up the object's name, is passed on in preference
    // to the note. Neither branch returns a code, so indexReplies still ends with 0 after a
    // missing element.
    if (GtmGetError() != 0) GtmForwardError(place);
    else trapmethod::note(TRAP_INDEX_NOT_FOUND, place);
}

// The element of an index a request names: by its index, or by the name of
// the object it refers to (found by named(), which may find none); null
// when it names no element there.
template <class Named>
const IndexElement* requested(const ObjectLstIndex& list, bool byIndex, gtmFixed index, Named named) {
    // The index wins: named() is not called when byIndex is set, so the name fields of the request
    // need not be filled in then.
    if (byIndex) return list.findByIndex(static_cast<int32_t>(index));
    Top* t = named();
    Dn* dn = t != nullptr ? GetDN(t) : nullptr;
    return dn != nullptr ? list.findByDn(dn) : nullptr;
}

// What reading an index for its replies came to.
enum : int { REPLIES_MADE = 0, INDEX_REFUSED = -1, INDEX_FAILED = -2 };

// The replies of an index appended to l: fetch lends the index, insert
// appends one element's reply. one says whether the request names one
// element (which find finds) or asks for all. REPLIES_MADE, INDEX_FAILED
// (forwarded) or INDEX_REFUSED when the index cannot be read, or the code
// of a reply that failed (forwarded).
template <class Fetch, class Find, class Insert>
int indexReplies(EntryLst& l, const char* place, Fetch fetch, bool one, Find find, Insert insert) {
    // The elements are only lent. Each way out of this function calls restart() on the set first,
    // and a new early return has to do the same.
    ObjectLstSet lent;
    handlerReturnCode hrc = fetch(lent);
    // HANDLER_CANNOT is the failure worth forwarding; any other result short of HANDLER_DONE is a
    // refusal and is returned without forwarding an error. The callers treat the two differently.
    if (hrc != HANDLER_DONE) {
        lent.restart();
        if (hrc != HANDLER_CANNOT) return INDEX_REFUSED;
        GtmForwardError(place);
        return INDEX_FAILED;
    }
    // The cast holds only if fetch fills the set with IndexElement objects, since the walk below
    // casts each elementPtr the same way.
    auto& list = static_cast<ObjectLstIndex&>(lent);
    int rc = 0;
    if (one) {
        const IndexElement* el = find(list);
        if (el == nullptr) notFound(place);
        else rc = insert(l, *el);
    } else {
        // The walk ends at the first failed reply. Replies appended before it stay in l, and the
        // caller has to clean them up.
        for (ObjectListElement* c = list.firstCell(); c != nullptr && rc == 0; c = c->next)
            rc = insert(l, *static_cast<const IndexElement*>(c->elementPtr));
    }
    // find and insert read elements of the lent set, so it is let go only after the last reply is
    // built. The two negative constants cannot be mistaken for a memory error: 0xE0000002 in a
    // 32-bit int is -536870910.
    lent.restart();
    if (rc != 0) GtmForwardError(place);
    return rc;
}

// The reply appended; a text it could not share makes the result
// 0xE0000002 all the same.
int appendSharing(EntryLst& list, Entry* reply, bool shared, const char* place) {
    // appendReply takes the reply over and deletes it on failure, so it must not be touched
    // afterwards. When only a text is lacking, the reply is already in the list, and the code
    // returned makes the caller discard the whole list.
    int rc = appendReply(list, reply, place);
    if (rc == 0 && !shared) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), place);
        rc = gtmCode(GTM_MEMORY_ERROR);
    }
    return rc;
}

}  // namespace

// Appends one reply per SAP of the vertex, or just the first one with the requested index. Returns
// 0 also when nothing was appended; on a failure the replies already appended stay in the list for
// GetSap to deal with.
int FillEntry(Entry& request, bool indexGiven, EntryLst& list, Top* instance) {
    const char* place = "FillEntry";
    Vertex7603* v = instance != nullptr ? modelCast<Vertex7603>(instance) : nullptr;
    if (v == nullptr || GetDN(static_cast<Top*>(v)) == nullptr) {
        GtmForwardError("GetSap");
        return trapmethod::currentFailure();
    }
    ObjectLstSet lent;
    // Any result other than HANDLER_DONE counts as a vertex without SAPs: success, no replies and
    // no note, even when an index was given.
    if (v->handleIndexLocalSapNames(GET, lent) != HANDLER_DONE) {
        lent.restart();
        return 0;
    }
    const sapEntryType& q = request.getRow().sapEntry;
    int index = static_cast<int32_t>(q.sapVertexIndexId);
    bool found = false;
    int rc = 0;
    for (ObjectListElement* c = lent.firstCell(); c != nullptr && rc == 0; c = c->next) {
        const auto* el = static_cast<const IndexElement*>(c->elementPtr);
        // An element without INDEX_ID never matches a requested index, whatever number its indexId
        // holds.
        if (indexGiven && (!(el->flags & INDEX_ID) || el->indexId != index)) continue;
        // Set before the SAP is looked up, so an element that is present but has no instance ends
        // as a failure and not as an index that was not found.
        found = true;
        // The instance serves only as proof that the SAP exists; the reply is filled from the
        // element and its name.
        Top* sap = el->dn != nullptr ? _rootName.getInstance(el->dn) : nullptr;
        if (sap == nullptr) {
            GtmForwardError("GetSap");
            rc = trapmethod::currentFailure();
            break;
        }
        Entry* e = newReply(request, place);
        if (e == nullptr) {
            rc = gtmCode(GTM_MEMORY_ERROR);
            break;
        }
        e->setNameBinding(VERTEX_NAME_BINDING);
        sapEntryType& r = e->getRow().sapEntry;
        r.sapVertexProtocol = q.sapVertexProtocol;
        r.sapVertexName = q.sapVertexName;
        // The bits of the fields that are always filled, 0x63 together. An element with an index
        // makes it 0x67, and a name that converts to protocol and address makes it 0x7F.
        attributeBitmap mask = 0x3 | 0x20 | 0x40;
        if (el->flags & INDEX_ID) {
            r.sapVertexIndexId = el->indexId;
            mask |= 0x4;
        }
        r.sapServiceType = el->serviceType;
        r.sapType = el->type;
        // The conversion writes straight into the row, and its two bits are set only when it
        // succeeds, so a failed conversion leaves the fields undeclared.
        if (DnToIndexSapTable(el->dn, &r.sapProtocol, &r.sapAddress) == 0) mask |= 0x8 | 0x10;
        e->setValidAttributes(mask);
        rc = appendReply(list, e, place);
        if (indexGiven) break;
    }
    lent.restart();
    if (rc == 0 && indexGiven && !found) trapmethod::note(TRAP_INDEX_NOT_FOUND, "GetSap");
    return rc;
}

EntryLst* GetSap(Entry& request, Top* vertex) {
    const char* place = "GetSap";
    EntryLst* l = newList(place);
    if (l == nullptr) return nullptr;
    int rc = FillEntry(request, (request.getValidAttributes() & 0x4) != 0, *l, vertex);
    // Lack of memory is the one failure that costs the caller the list. After any other failure
    // the error is forwarded and the replies built so far are still returned.
    if (rc == gtmCode(GTM_MEMORY_ERROR)) {
        GtmForwardError(place);
        CleanEntryLst(l);
        return nullptr;
    }
    if (rc != 0) GtmForwardError(place);
    return l;
}

// binding is the name binding of the connection that owns the index, not that of the element.
// Returns 0 or the memory error code.
int InsertUlcInEntryList(EntryLst& list, Entry& request, nameBinding7603Type binding, const IndexElement& el) {
    const char* place = "InsertUlcInEntryList";
    Entry* e = newReply(request, place);
    if (e == nullptr) return gtmCode(GTM_MEMORY_ERROR);
    e->setNameBinding(binding);
    ulConnectionEntryType& r = e->getRow().ulConnectionEntry;
    const ulConnectionEntryType& q = request.getRow().ulConnectionEntry;
    // The request's pointers are copied, not its strings. RestartEntry later clears such slots
    // without deleting them, so the request has to outlive the reply.
    r.ulcEndpointProtocol = q.ulcEndpointProtocol;
    r.ulcEndpointName = q.ulcEndpointName;
    r.ulcEndpointId = q.ulcEndpointId;
    r.ulcIndexId = el.indexId;
    r.ulcType = el.type;
    r.underlyingConnectionKind = el.kind;
    r.nextSerialulcIndexId = el.nextSerialIndexId;
    // The fields set without condition, 0x43F. A converted connection name adds four bits for
    // 0x7FF, a converted next serial name four more for 0x7FFF, and label and icon bring it to
    // 0x1FFFF.
    attributeBitmap mask = 0x7 | 0x8 | 0x10 | 0x20 | 0x400;
    if (el.dn != nullptr && DnToIndexSimpleConnTable(el.dn, &r.uconnEndpointProtocol, &r.uconnEndpointName,
                                                     &r.uconnSimpleConnId, &r.uconnNameBinding) == 0)
        mask |= 0x3C0;
    if ((el.flags & INDEX_NEXT_SERIAL_DN) && el.nextSerialDn != nullptr &&
        DnToIndexSimpleConnTable(el.nextSerialDn, &r.nextSerialEndpointProtocol, &r.nextSerialEndpointName,
                                 &r.nextSerialSimpleConnId, &r.nextSerialNameBinding) == 0)
        mask |= 0x7800;
    bool ok = shareTexts(el, r.ulcLabel, 0x8000, r.ulcIcon, 0x10000, mask);
    e->setValidAttributes(mask);
    return appendSharing(list, e, ok, place);
}

EntryLst* GetUnderlyingConnection(Entry& request, Top* instance) {
    const char* place = "GetUnderlyingConnection";
    SimpleConnection7603* c = instance != nullptr ? modelCast<SimpleConnection7603>(instance) : nullptr;
    Dn* dn = c != nullptr ? GetDN(static_cast<Top*>(c)) : nullptr;
    if (dn == nullptr) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
        return nullptr;
    }
    attributeBitmap mask = request.getValidAttributes();
    ulConnectionEntryType& q = request.getRow().ulConnectionEntry;
    bool byIndex = (mask & 0x8) != 0;
    // A request by name needs the three endpoint bits (0x7) and the four of the connection's name
    // (0x3C0). With one missing, as in 0x3C5, and no 0x8 either, the request counts as one for the
    // whole index.
    bool byName = !byIndex && (mask & 0x3C7) == 0x3C7;
    nameBinding7603Type binding = dn->nameBinding;
    EntryLst* l = newList(place);
    if (l == nullptr) return nullptr;
    int rc = indexReplies(
        *l, place, [&](ObjectLstSet& lent) { return c->handleIndexUnderlyingConnection(GET, lent); },
        byIndex || byName,
        [&](const ObjectLstIndex& list) {
            return requested(list, byIndex, q.ulcIndexId, [&]() -> Top* {
                // The kind of end tells how the protocol is held: for a graph it is a pointer and
                // must not be null, for a vertex there is no pointer to test. An unusable name
                // yields null and is treated as an element not found.
                int kind = trapmethod::simpleConnEndKind(static_cast<nameBinding7603Type>(q.uconnNameBinding));
                if (kind == INVALID_NAME_BINDING || q.uconnEndpointName == nullptr ||
                    (kind == GRAPH_NAME_BINDING && q.uconnEndpointProtocol.graph == nullptr))
                    return nullptr;
                return _rootName.getInstance(static_cast<nameBinding7603Type>(q.uconnNameBinding),
                                             q.uconnEndpointProtocol, q.uconnEndpointName, q.uconnSimpleConnId);
            });
        },
        [&](EntryLst& into, const IndexElement& el) { return InsertUlcInEntryList(into, request, binding, el); });
    // A single row that is not there gets no list.
    if (rc != REPLIES_MADE || ((byIndex || byName) && l->length() == 0)) CleanEntryLst(l);
    // CleanEntryLst nulls the pointer, so a failed, refused or unmatched single request returns
    // null here. A request for the whole of an empty index returns an empty list.
    return l;
}

int InsertUlaInEntryList(EntryLst& list, Entry& request, nameBinding7603Type binding, const IndexElement& el) {
    const char* place = "InsertUlaInEntryList";
    Entry* e = newReply(request, place);
    if (e == nullptr) return gtmCode(GTM_MEMORY_ERROR);
    e->setNameBinding(binding);
    ulArcEntryType& r = e->getRow().ulArcEntry;
    const ulArcEntryType& q = request.getRow().ulArcEntry;
    r.ulaAendpointProtocol = q.ulaAendpointProtocol;
    r.ulaZendpointProtocol = q.ulaZendpointProtocol;
    r.ulaAendpointName = q.ulaAendpointName;
    r.ulaZendpointName = q.ulaZendpointName;
    r.ulaArcIndexId = q.ulaArcIndexId;
    r.ulaIndexId = el.indexId;
    r.ulaType = el.type;
    r.underlyingArcKind = el.kind;
    r.nextSerialUlaIndexId = el.nextSerialIndexId;
    // The unconditional fields, 0x463F. The component's name adds 0x39C0, which steps over 0x200
    // and 0x400 because those are already set here, giving 0x7FFF; the next serial name then fills
    // 0x8000 to 0x100000, giving 0x1FFFFF.
    attributeBitmap mask = 0x1F | 0x20 | 0x200 | 0x400 | 0x4000;
    if ((el.flags & INDEX_NEXT_SERIAL_DN) && el.nextSerialDn != nullptr &&
        DnToIndexArcTable(el.nextSerialDn, &r.nextSerialAendpointProtocol, &r.nextSerialAendpointName,
                          &r.nextSerialZendpointProtocol, &r.nextSerialZendpointName, &r.nextSerialArcIndexId,
                          &r.nextSerialNameBinding) == 0)
        mask |= 0x1F8000;
    if (el.dn != nullptr && DnToIndexArcTable(el.dn, &r.uconnAendpointProtocol, &r.uconnAendpointName,
                                              &r.uconnZendpointProtocol, &r.uconnZendpointName, &r.uconnArcIndexId,
                                              &r.uconnNameBinding) == 0)
        mask |= 0x39C0;
    bool ok = shareTexts(el, r.ulaLabel, 0x200000, r.ulaIcon, 0x400000, mask);
    // Looked up by the component's own name, not by the arc whose index is being read.
    mask |= Trap_Method::SetPerformanceBits(el.dn);
    e->setValidAttributes(mask);
    return appendSharing(list, e, ok, place);
}

EntryLst* GetUlArc(Entry& request, Top* instance) {
    const char* place = "GetUlArc";
    EntryLst* l = newList(place);
    if (l == nullptr) return nullptr;
    Arc7603* a = instance != nullptr ? modelCast<Arc7603>(instance) : nullptr;
    Dn* dn = a != nullptr ? GetDN(static_cast<CTop*>(a)) : nullptr;
    // The list was made before this check, so it has to be cleaned up here, unlike in
    // GetUnderlyingConnection, which checks the name first.
    if (dn == nullptr) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
        CleanEntryLst(l);
        return nullptr;
    }
    attributeBitmap mask = request.getValidAttributes();
    ulArcEntryType& q = request.getRow().ulArcEntry;
    bool byIndex = (mask & 0x20) != 0;
    // 0x1F for the arc's own name together with 0x39C0 for the component's. A request with only
    // part of these bits and without 0x20 asks for every component.
    bool byName = !byIndex && (mask & 0x39DF) == 0x39DF;
    nameBinding7603Type binding = dn->nameBinding;
    int rc = indexReplies(
        *l, place, [&](ObjectLstSet& lent) { return a->handleIndexComponentNames(GET, lent); }, byIndex || byName,
        [&](const ObjectLstIndex& list) {
            return requested(list, byIndex, q.ulaIndexId, [&]() {
                return trapmethod::arcNamed(q.uconnNameBinding, q.uconnAendpointProtocol, q.uconnAendpointName,
                                            q.uconnZendpointProtocol, q.uconnZendpointName, q.uconnArcIndexId);
            });
        },
        [&](EntryLst& into, const IndexElement& el) { return InsertUlaInEntryList(into, request, binding, el); });
    // An index the arc refuses to show leaves the list empty.
    if (rc != REPLIES_MADE && rc != INDEX_REFUSED) CleanEntryLst(l);
    // Null after a failure, as CleanEntryLst nulls l. A single component that is not there gives
    // an empty list, where GetUnderlyingConnection gives null.
    return l;
}
