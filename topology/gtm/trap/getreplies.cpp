// The get reply builders of the vertex, graph, simple-connection, arc and
// members tables, and the disposal of replies of every table.
#include "gtmcast.h"
#include "gtmconv.h"
#include "gtmgetreply.h"
#include "gtmnotif.h"
#include "gtmtrapmethod.h"
#include "gtmtrapshared.h"
#include "replyparts.h"

#include <new>

using namespace replyparts;

namespace {

// The string slots of each table's reply that point at what the reply
// does not own: the request's strings and the model's buffers.
struct ReplySlots {
    // Slots whose pointer is just cleared, ended by END. The longest row has twelve slots and the
    // marker, which fills the array, so a thirteenth slot needs a larger bound.
    int borrowed[13];
    // Slots whose OctetString object was made for the reply by lend or share, and which
    // RestartEntry deletes. The graph row, seven slots and END, fills this array.
    int own[8];
};
// Slot numbers start at 0, so the end marker has to be negative.
constexpr int END = -1;
// Indexed by table id, so the rows must keep the order of tableIds. A slot has the number of its
// attribute bit: the vertex label has bit 0x8 and is slot 3, the graph label has 0x800 and is slot
// 11. A new string field needs an entry here, or its object is never deleted.
const ReplySlots kReplySlots[14] = {
    {{END}, {END}},
    {{END}, {END}},
    {{1, END}, {3, 5, 6, 7, 8, END}},
    {{0, 1, 6, 7, END}, {4, 8, 9, 10, END}},
    {{0, 1, 7, 8, 12, 13, END}, {15, 16, END}},
    {{0, 1, 2, 3, END}, {6, 9, 10, 11, END}},
    {{0, 1, 2, 3, 7, 8, 11, 12, 16, 17, 18, 19, END}, {21, 22, END}},
    {{0, 1, END}, {4, 5, 6, 7, 8, 9, 11, END}},
    {{0, 1, 5, 6, END}, {7, 8, END}},
    {{0, 1, 5, 6, 7, 8, END}, {10, 11, END}},
    {{0, 1, 5, 6, 7, 8, END}, {END}},
    {{0, 1, 5, 8, 9, END}, {10, 11, END}},
    {{0, 1, 9, 10, END}, {END}},
    {{1, 4, END}, {END}},
};



// A string attribute lent by its handler, held by a new object of the
// reply; false when no object could be made. An attribute the model holds
// no bytes of is left out like one whose handler fails: the reply says
// nothing rather than an empty value.
template <class Get>
bool lend(Get get, OctetString*& field, attributeBitmap bit, attributeBitmap& mask) {
    // A short-lived holder of the model's bytes. It is restarted on each way out, so that it no
    // longer refers to them when it is destroyed.
    OctetString value;
    if (get(value) != HANDLER_DONE || value.getLen() == 0) {
        value.restart();
        return true;
    }
    // On failure the field and its bit are left as they were, so the row never declares a text it
    // does not have.
    OctetString* s = new (std::nothrow) OctetString;
    if (s == nullptr) {
        value.restart();
        return false;
    }
    field = s;
    // The object points at the model's bytes; RestartEntry forgets them.
    s->copy(value);
    value.restart();
    mask |= bit;
    return true;
}

// Carries the bit and the row field of the four texts common to several tables, whose bits differ:
// the label is 0x8 for a vertex and 0x800 for a graph. The fields are references into the row, so
// lend fills it directly. Callers initialise it by position, so the member order matters.
struct CommonReply {
    attributeBitmap labelBit, extensionBit, addrBit, iconBit;
    OctetString*& label;
    OctetString*& extension;
    OctetString*& addr;
    OctetString*& icon;
};

// Stops at the first text for which no object can be made and returns false. A text the model does
// not have counts as success, so the later ones are still asked for.
bool lendCommon(Common7603* c, CommonReply r, attributeBitmap& mask) {
    return lend([&](OctetString& v) { return c->handleLabel(GET, v); }, r.label, r.labelBit, mask) &&
           lend([&](OctetString& v) { return c->handleManagementExtension(GET, v); }, r.extension, r.extensionBit,
                mask) &&
           lend([&](OctetString& v) { return c->handleManagementAddr(GET, v); }, r.addr, r.addrBit, mask) &&
           lend([&](OctetString& v) { return c->handleIcon(GET, v); }, r.icon, r.iconBit, mask);
}

// The four states of a reply; a state its handler does not give is left
// out.
struct StateReply {
    // Initialised by position as well: four bits, then the four row fields in the same order.
    attributeBitmap operationalBit, unknownBit, availabilityBit, alarmBit;
    gtmFixed& operational;
    gtmFixed& unknown;
    gtmFixed& availability;
    gtmFixed& alarm;
};

// Accepts null and then adds nothing, which lets GetVertex pass an instance that is not a vertex.
// There is no result, as a state that cannot be had is simply missing from the mask.
void replyStates(Function7603* f, StateReply r, attributeBitmap& mask) {
    if (f == nullptr) return;
    int v = 0;
    if (f->handleOperationalState(GET, v) == HANDLER_DONE) {
        r.operational = OperationalStateTypeToOperationalState7603Type(v);
        mask |= r.operationalBit;
    }
    if (f->handleUnknownStatus(GET, v) == HANDLER_DONE) {
        r.unknown = UnknownStatusTypeToUnknownStatus7603Type(v);
        mask |= r.unknownBit;
    }
    ObjectLstSet lent;
    if (f->handleAvailabilityStatus(GET, lent) == HANDLER_DONE) {
        r.availability = AvailabilityStatusTypeToAvailabilityStatus7603Type(lent);
        mask |= r.availabilityBit;
    }
    // The same set serves both status lists, so the first list is let go before the second handler
    // fills it, whether or not the first one succeeded.
    lent.restart();
    if (f->handleAlarmStatus(GET, lent) == HANDLER_DONE) {
        r.alarm = AlarmStatusTypeToAlarmStatus7603Type(lent);
        mask |= r.alarmBit;
    }
    lent.restart();
}

}  // namespace

namespace replyparts {

// Copies the identity of the request: table, notification and application variable. The table id
// also picks the row of kReplySlots when the reply is disposed of. The name binding and the valid
// attributes are left to the builder, and the caller owns the entry.
Entry* newReply(const Entry& request, const char* place) {
    Entry* e = new (std::nothrow) Entry();
    if (e == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), place);
        return nullptr;
    }
    e->setTableId(request.getTableId());
    e->setNotifId(request.getNotifId());
    e->setApplVarId(request.getApplVarId());
    return e;
}

// Takes over the reply in every case: it ends up in the returned list, or it is disposed of and
// null is returned. The caller must not use it afterwards.
EntryLst* single(Entry* reply, const char* place) {
    EntryLst* l = new (std::nothrow) EntryLst;
    if (l == nullptr || l->append(reply) != ObjectLstOk) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), place);
        // The row lets go of its strings before the entry is deleted. l may be null here, when the
        // list itself could not be made, and deleting null does nothing.
        RestartEntry(*reply);
        delete reply;
        delete l;
        return nullptr;
    }
    return l;
}

// Gives the row its own OctetString object for a text of a lent element. When none can be made,
// field and mask are unchanged and the caller decides whether the reply still goes out.
bool share(const OctetString& from, OctetString*& field, attributeBitmap bit, attributeBitmap& mask) {
    OctetString* s = new (std::nothrow) OctetString;
    if (s == nullptr) return false;
    s->copy(from);
    field = s;
    mask |= bit;
    return true;
}

bool shareTexts(const IndexElement& el, OctetString*& label, attributeBitmap labelBit, OctetString*& icon,
                attributeBitmap iconBit, attributeBitmap& mask) {
    // An element holding no bytes of one says nothing of it.
    bool ok = true;
    // share stands before ok in both lines, so the icon is tried even after the label failed; with
    // the operands the other way round the short circuit would skip it.
    if ((el.flags & INDEX_LABEL) && el.label.getLen() != 0) ok = share(el.label, label, labelBit, mask) && ok;
    if ((el.flags & INDEX_ICON) && el.icon.getLen() != 0) ok = share(el.icon, icon, iconBit, mask) && ok;
    return ok;
}

// Disposes of the reply, with any texts already lent to it, and returns null so that a builder can
// return the call itself.
EntryLst* outOfMemory(Entry* reply, const char* place) {
    GtmError(gtmCode(GTM_MEMORY_ERROR), place);
    RestartEntry(*reply);
    delete reply;
    return nullptr;
}

// The list takes the reply over on success. On failure the reply is already deleted when the code
// is returned, so callers just pass the code on.
int appendReply(EntryLst& list, Entry* reply, const char* place) {
    if (list.append(reply) == ObjectLstOk) return 0;
    outOfMemory(reply, place);
    return gtmCode(GTM_MEMORY_ERROR);
}

}  // namespace replyparts

// Must run before a reply is deleted, while its table id and name binding are still those it was
// built with, because they decide which slots hold strings. The own slots are deleted and the
// borrowed ones cleared.
void RestartEntry(Entry& reply) {
    tableIds t = reply.getTableId();
    // A table id outside the range has no row in kReplySlots, so such an entry is left untouched.
    if (t < 0 || t > sapTableId) return;
    dataType kinds[ROW_SLOTS];
    // Resolved before any slot is cleared, as the row itself is one of the inputs.
    int n = gtmResolveSlots(t, reply.getNameBinding(), reply.getRow(), kinds);
    rowType& row = reply.getRow();
    for (int i = 0; kReplySlots[t].own[i] != END; i++) {
        int s = kReplySlots[t].own[i];
        // restart() makes the object forget the model's bytes before it is deleted; the reply owns
        // the object but not the bytes.
        if (row.slot[s].str != nullptr) row.slot[s].str->restart();
        delete row.slot[s].str;
        // Clearing the pointer lets RestartEntry run twice on the same entry without a second
        // delete.
        row.slot[s].str = nullptr;
    }
    // Vertex protocols are numbers and stay as they are.
    for (int i = 0; kReplySlots[t].borrowed[i] != END; i++) {
        int s = kReplySlots[t].borrowed[i];
        // kinds is read only for the n slots that were resolved. A slot holding a number is
        // skipped, since writing a null string there would overwrite the number.
        if (s < n && gtmIsStringKind(kinds[s])) row.slot[s].str = nullptr;
    }
}

// Takes the pointer by reference and nulls it, so a builder can clean up and then return the same
// variable. A null list is accepted.
void CleanEntryLst(EntryLst*& list) {
    if (list == nullptr) return;
    ObjectLstIter it(list);
    // it++ hands out the entry and steps past it before the body deletes it, so the walk does not
    // go through a deleted entry.
    while (Entry* e = static_cast<Entry*>(it++)) {
        RestartEntry(*e);
        // Nothing of the row is the entry's any more.
        e->setValidAttributes(0);
        delete e;
    }
    // The entries are deleted first, while the list can still reach them; emptying it before the
    // loop would lose them.
    list->clearList();
    delete list;
    list = nullptr;
}

// An instance that is null or no vertex still gets a reply, with just the protocol and name from
// the request and a mask of 0x3.
EntryLst* GetVertex(Entry& request, Top* instance) {
    const char* place = "GetVertex";
    // One cast: the other parts of a vertex are its bases.
    Vertex7603* vx = instance != nullptr ? modelCast<Vertex7603>(instance) : nullptr;
    Common7603* v = vx;
    Entry* e = newReply(request, place);
    if (e == nullptr) return nullptr;
    e->setNameBinding(VERTEX_NAME_BINDING);
    vertexEntryType& r = e->getRow().vertexEntry;
    r.vertexProtocol = request.getRow().vertexEntry.vertexProtocol;
    r.vertexName = request.getRow().vertexEntry.vertexName;
    // Protocol and name, both taken from the request. A vertex that also gives its type, label and
    // operational state ends at 0x3 | 0x4 | 0x8 | 0x200 = 0x20F.
    attributeBitmap mask = 0x3;
    int type = 0;
    if (v != nullptr && v->handleType(GET, type) == HANDLER_DONE) {
        r.type = ObjectStatusTypeToVertex7603Type(type);
        mask |= 0x4;
    }
    // Without a vertex there is nothing to lend, which counts as success and not as a lack of
    // memory.
    bool ok = v == nullptr ||
              lendCommon(v, {0x8, 0x40, 0x80, 0x100, r.label, r.managementExtension, r.managementAddr, r.icon}, mask);
    if (vx != nullptr) {
        int mine = 0;
        if (vx->handleVertexMine(GET, mine) == HANDLER_DONE) {
            r.vertexMine = mine;
            mask |= 0x10;
        }
        // With ok in front, no further text is attempted once one could not be made.
        ok = ok && lend([&](OctetString& t) { return vx->handleVertexLocation(GET, t); }, r.vertexLocation, 0x20, mask);
    }
    replyStates(vx, {0x200, 0x400, 0x800, 0x1000, r.operationalState, r.unknownStatus, r.availabilityStatus,
                           r.alarmStatus},
                mask);
    e->setValidAttributes(mask);
    // The reply may hold some texts by now; outOfMemory deletes them through RestartEntry, which
    // relies on the table id and binding set at the start.
    if (!ok) return outOfMemory(e, place);
    return single(e, place);
}

// Like GetVertex, answers with protocol and name even when the instance is no graph. A graph reply
// carries no states.
EntryLst* GetGraph(Entry& request, Top* instance) {
    const char* place = "GetGraph";
    Graph7603* g = instance != nullptr ? modelCast<Graph7603>(instance) : nullptr;
    Entry* e = newReply(request, place);
    if (e == nullptr) return nullptr;
    e->setNameBinding(GRAPH_NAME_BINDING);
    graphEntryType& r = e->getRow().graphEntry;
    r.graphProtocol = request.getRow().graphEntry.graphProtocol;
    r.graphName = request.getRow().graphEntry.graphName;
    attributeBitmap mask = 0x3;
    int type = 0;
    if (g != nullptr && g->handleType(GET, type) == HANDLER_DONE) {
        r.type = ObjectStatusTypeToGraph7603Type(type);
        mask |= 0x4;
    }
    // The bits go by position as label, extension, address and icon, so the label's 0x800 comes
    // first although it is the highest.
    bool ok = g == nullptr ||
              lendCommon(g, {0x800, 0x80, 0x100, 0x200, r.label, r.managementExtension, r.managementAddr, r.icon}, mask);
    if (g != nullptr) {
        // Shared by both numeric attributes; it is read only after the handler has reported
        // HANDLER_DONE, so a value left from the first is not taken for the second.
        int n = 0;
        if (g->handleLayoutAlgorithm(GET, n) == HANDLER_DONE) {
            r.layoutAlgorithm = n;
            mask |= 0x8;
        }
        if (g->handleIsRoot(GET, n) == HANDLER_DONE) {
            r.isRoot = n;
            mask |= 0x400;
        }
        ok = ok && lend([&](OctetString& t) { return g->handleUserDefinedLayout(GET, t); }, r.userDefinedLayout, 0x10,
                        mask);
        ok = ok && lend([&](OctetString& t) { return g->handleLocation(GET, t); }, r.graphLocation, 0x20, mask);
        ok = ok && lend([&](OctetString& t) { return g->handleBackground(GET, t); }, r.backgroundMap, 0x40, mask);
    }
    // The instance is at hand: its name is not looked up again.
    mask |= PerformanceBitsOf(instance, GRAPH_NAME_BINDING);
    e->setValidAttributes(mask);
    if (!ok) return outOfMemory(e, place);
    return single(e, place);
}

EntryLst* GetSimpleConnection(Entry& request, Top* instance) {
    const char* place = "GetSimpleConnection";
    SimpleConnection7603* c = instance != nullptr ? modelCast<SimpleConnection7603>(instance) : nullptr;
    Dn* dn = c != nullptr ? GetDN(static_cast<Top*>(c)) : nullptr;
    // A connection whose name cannot be read gets no reply: its binding
    // would be a guess.
    if (dn == nullptr) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
        return nullptr;
    }
    // Made only once the name is known, so the error return above has nothing to dispose of.
    Entry* e = newReply(request, place);
    if (e == nullptr) return nullptr;
    e->setNameBinding(dn->nameBinding);
    simpleConnectionEntryType& r = e->getRow().simpleConnectionEntry;
    const simpleConnectionEntryType& q = request.getRow().simpleConnectionEntry;
    r.localEndpointProtocol = q.localEndpointProtocol;
    r.localEndpointName = q.localEndpointName;
    r.simpleConnIndexId = q.simpleConnIndexId;
    attributeBitmap mask = 0x7;
    int type = 0;
    if (c->handleType(GET, type) == HANDLER_DONE) {
        r.type = ObjectStatusTypeToSimpleConn7603Type(type);
        mask |= 0x8;
    }
    // Having no partner is no error: the reply goes out without the partner's bits, as it does
    // when the partner's name does not convert.
    Dn* partner = nullptr;
    if (c->handlePartnerEndpoint(GET, partner) == HANDLER_DONE && partner != nullptr) {
        dnConvResult rc = 1;
        // The binding decides which member of the protocol union the conversion writes, the
        // graph's or the vertex's.
        if (partner->nameBinding == GRAPH_NAME_BINDING) {
            rc = DnToIndexGraphTable(partner, &r.connectionPartnerProtocol.graph, &r.connectionPartnerName);
        } else if (partner->nameBinding == VERTEX_NAME_BINDING) {
            rc = DnToIndexVertexTable(partner, &r.connectionPartnerProtocol.vertex, &r.connectionPartnerName);
        } else {
            // A partner that is neither graph nor vertex costs the whole reply, not just its
            // partner fields. The row already borrows the request's strings, hence RestartEntry
            // before the delete.
            GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
            RestartEntry(*e);
            delete e;
            return nullptr;
        }
        if (rc == 0) {
            // The binding is stored together with protocol and name, and the three bits 0xE0 are
            // set at once, so a reader never gets a protocol without the binding that tells its
            // kind.
            r.connectionNameBinding = partner->nameBinding;
            mask |= 0xE0;
        }
    }
    bool ok = lendCommon(c, {0x10, 0x100, 0x200, 0x400, r.label, r.managementExtension, r.managementAddr, r.icon}, mask);
    replyStates(c, {0x800, 0x1000, 0x2000, 0x4000, r.operationalState, r.unknownStatus, r.availabilityStatus,
                           r.alarmStatus},
                mask);
    mask |= PerformanceBitsOf(instance, dn->nameBinding);
    e->setValidAttributes(mask);
    if (!ok) return outOfMemory(e, place);
    return single(e, place);
}

EntryLst* GetArc(Entry& request, Top* instance) {
    const char* place = "GetArc";
    Arc7603* a = instance != nullptr ? modelCast<Arc7603>(instance) : nullptr;
    Dn* dn = a != nullptr ? GetDN(static_cast<CTop*>(a)) : nullptr;
    if (dn == nullptr) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
        return nullptr;
    }
    Entry* e = newReply(request, place);
    if (e == nullptr) return nullptr;
    e->setNameBinding(dn->nameBinding);
    arcEntryType& r = e->getRow().arcEntry;
    const arcEntryType& q = request.getRow().arcEntry;
    r.aEndpointProtocol = q.aEndpointProtocol;
    r.zEndpointProtocol = q.zEndpointProtocol;
    r.aEndpointName = q.aEndpointName;
    r.zEndpointName = q.zEndpointName;
    r.arcIndexId = q.arcIndexId;
    // The five fields that name the arc, all from the request. With both details indexes and the
    // type added, the mask is 0x1F | 0x80 | 0x100 | 0x20 = 0x1BF.
    attributeBitmap mask = 0x1F;
    Dn* details = nullptr;
    long index = 0;
    // Three things must hold: the handler succeeds, it gives a name, and the name converts to an
    // index. Otherwise the field stays undeclared and the reply goes on without it.
    if (a->handleADetails(GET, details) == HANDLER_DONE && details != nullptr && DnToIndexId(details, &index) == 0) {
        r.aDetailsIndexId = index;
        mask |= 0x80;
    }
    // Cleared so that the null test for the Z end cannot be met by the name left over from the A
    // end.
    details = nullptr;
    if (a->handleZDetails(GET, details) == HANDLER_DONE && details != nullptr && DnToIndexId(details, &index) == 0) {
        r.zDetailsIndexId = index;
        mask |= 0x100;
    }
    int type = 0;
    if (a->handleType(GET, type) == HANDLER_DONE) {
        r.type = ObjectStatusTypeToArc7603Type(type);
        mask |= 0x20;
    }
    bool ok = lendCommon(a, {0x40, 0x200, 0x400, 0x800, r.label, r.managementExtension, r.managementAddr, r.icon}, mask);
    replyStates(a, {0x1000, 0x2000, 0x4000, 0x8000, r.operationalState, r.unknownStatus, r.availabilityStatus,
                           r.alarmStatus},
                mask);
    mask |= PerformanceBitsOf(instance, dn->nameBinding);
    e->setValidAttributes(mask);
    if (!ok) return outOfMemory(e, place);
    return single(e, place);
}

int InsertMemberInEntryList(EntryLst& list, Entry& request, const IndexElement& el) {
    const char* place = "InsertMemberInEntryList";
    Entry* e = newReply(request, place);
    if (e == nullptr) return gtmCode(GTM_MEMORY_ERROR);
    // The entry itself gets binding 0; the kind of the member's component goes into the row's own
    // field, memberNameBinding.
    e->setNameBinding(static_cast<nameBinding7603Type>(0));
    membersEntryType& r = e->getRow().membersEntry;
    const membersEntryType& q = request.getRow().membersEntry;
    r.memberProtocol = q.memberProtocol;
    r.memberName = q.memberName;
    // Grows by what the element gives: with index and type it is 0xF, with the component's name
    // 0x7F, and with label and icon 0x1FF.
    attributeBitmap mask = 0x3;
    if (el.flags & INDEX_ID) {
        r.memberIndexId = el.indexId;
        mask |= 0x4;
    }
    r.memberType = el.type;
    mask |= 0x8;
    // The conversion writes the kind here first, and it is copied to the row only on success,
    // along with its bits.
    long kind = 0;
    if (el.dn != nullptr && DnToComponentMembersTable(el.dn, &r.memberComponentProtocol, &r.memberComponentName,
                                                      &kind) == 0) {
        r.memberNameBinding = kind;
        mask |= 0x70;
    }
    // A text that cannot be shared is recorded as an error, but the member's reply still goes out
    // without it. This differs from appendSharing, which makes the whole request fail.
    if (!shareTexts(el, r.memberLabel, 0x80, r.memberIcon, 0x100, mask)) GtmError(gtmCode(GTM_MEMORY_ERROR), place);
    mask |= Trap_Method::SetPerformanceBits(el.dn);
    e->setValidAttributes(mask);
    return appendReply(list, e, place);
}

namespace {

// The replies of one of a graph's index lists: the element of the
// request's index, or of the object named() finds (byName), or else every
// element in list order; the walk stops at a failed reply. A single element
// not there is a note, or the current error forwarded.
template <class Named, class Insert>
int answerIndexList(const ObjectLstIndex& list, bool byIndex, gtmFixed index, bool byName, Named named,
                   const char* place, Insert insert) {
    // With neither an index nor a complete name the request is for the whole list, and an empty
    // list is then a plain success.
    if (!byIndex && !byName) {
        int rc = 0;
        for (ObjectListElement* c = list.firstCell(); c != nullptr && rc == 0; c = c->next)
            rc = insert(*static_cast<const IndexElement*>(c->elementPtr));
        return rc;
    }
    const IndexElement* one = nullptr;
    // The index takes precedence, and named() is not called in that case.
    if (byIndex) {
        one = list.findByIndex(static_cast<int32_t>(index));
    } else {
        Top* object = named();
        Dn* dn = object != nullptr ? GetDN(object) : nullptr;
        one = dn != nullptr ? list.findByDn(dn) : nullptr;
    }
    if (one != nullptr) return insert(*one);
    if (GtmGetError() != 0) GtmForwardError(place);
    else trapmethod::note(TRAP_INDEX_NOT_FOUND, place);
    // An element not found is no failure here: with 0 returned, graphListReplies hands back an
    // empty list instead of null.
    return 0;
}

// The vertex or graph a members row names, or null.
Top* memberNamed(gtmFixed kind, endpointProtocol7603Type protocol, OctetString* name) {
    // Any other kind yields null without a lookup, so a kind taken unchecked from a request is
    // never passed on as a binding.
    return kind == GRAPH_NAME_BINDING || kind == VERTEX_NAME_BINDING
               ? _rootName.getInstance(static_cast<nameBinding7603Type>(kind), protocol, name)
               : nullptr;
}

// The replies of one of a graph's lists: fetch lends the list, answer
// appends the replies; null when the list cannot be had or a reply fails.
template <class Fetch, class Answer>
EntryLst* graphListReplies(Top* instance, const char* place, Fetch fetch, Answer answer) {
    EntryLst* l = new (std::nothrow) EntryLst;
    if (l == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), place);
        return nullptr;
    }
    Graph7603* g = instance != nullptr ? modelCast<Graph7603>(instance) : nullptr;
    if (g == nullptr) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
        // Nothing has been appended yet, so a plain delete is enough.
        delete l;
        return nullptr;
    }
    ObjectLstSet lent;
    handlerReturnCode hrc = fetch(*g, lent);
    // answer runs only on a list that was really lent. A handler result that is neither
    // HANDLER_DONE nor HANDLER_CANNOT leaves rc at 0, and the caller gets an empty list.
    int rc = hrc == HANDLER_DONE ? answer(*l, lent) : 0;
    // answer reads the lent elements, so they are let go after it has finished, and on the failure
    // path too.
    lent.restart();
    if (hrc == HANDLER_CANNOT || rc != 0) {
        GtmForwardError(place);
        CleanEntryLst(l);
        return nullptr;
    }
    return l;
}

}  // namespace

EntryLst* GetMember(Entry& request, Top* instance) {
    const char* place = "GetMember";
    return graphListReplies(
        instance, place, [](Graph7603& g, ObjectLstSet& lent) { return g.handleIndexMembers(GET, lent); },
        [&](EntryLst& l, ObjectLstSet& lent) {
            // Bit 0x4 selects by index; the three bits 0x70 together select by component. A mask
            // of 0x33 has neither 0x4 nor the whole of 0x70, so it asks for all members.
            attributeBitmap mask = request.getValidAttributes();
            membersEntryType& q = request.getRow().membersEntry;
            return answerIndexList(
                static_cast<ObjectLstIndex&>(lent), (mask & 0x4) != 0, q.memberIndexId, (mask & 0x70) == 0x70,
                [&]() { return memberNamed(q.memberNameBinding, q.memberComponentProtocol, q.memberComponentName); },
                place, [&](const IndexElement& el) { return InsertMemberInEntryList(l, request, el); });
        });
}

// el is not const because the row takes the address of its description, so the element has to stay
// in place for as long as the reply is in use.
int InsertAddGraphInEntryList(EntryLst& list, Entry& request, AddInfoElement& el) {
    const char* place = "InsertAddGraphInEntryList";
    Entry* e = newReply(request, place);
    if (e == nullptr) return gtmCode(GTM_MEMORY_ERROR);
    e->setNameBinding(static_cast<nameBinding7603Type>(0));
    addGraphEntryType& r = e->getRow().addGraphEntry;
    const addGraphEntryType& q = request.getRow().addGraphEntry;
    r.addGraphProtocol = q.addGraphProtocol;
    r.addGraphName = q.addGraphName;
    r.addGraphIndexId = el.indexId;
    r.addGraphType = el.type;
    // Protocol, name, index and type. The description and its position add 0xE0 without condition;
    // with everything the element can give the mask reaches 0xFFF.
    attributeBitmap mask = 0xF;
    if (el.flags & ADDINFO_ROOT_INDEX) {
        r.graphRootIndexId = el.rootIndexId;
        mask |= 0x10;
    }
    // The description object itself is lent: RestartEntry forgets it.
    r.graphDesc1 = &el.description;
    r.graphDescrX = el.descrX;
    r.graphDescrY = el.descrY;
    mask |= 0x20 | 0x40 | 0x80;
    // Both the flag and a name are needed, and the root's two bits are set only if that name
    // converts.
    if ((el.flags & ADDINFO_ROOT_DN) && el.rootDn != nullptr &&
        DnToIndexGraphTable(el.rootDn, &r.graphRootProtocol, &r.graphRootName) == 0)
        mask |= 0x100 | 0x200;
    bool ok = true;
    if ((el.flags & ADDINFO_ROOT_LABEL) && el.rootLabel.getLen() != 0)
        ok = share(el.rootLabel, r.rootGraphLabel, 0x400, mask) && ok;
    if ((el.flags & ADDINFO_ROOT_ICON) && el.rootIcon.getLen() != 0)
        ok = share(el.rootIcon, r.rootGraphIcon, 0x800, mask) && ok;
    // As with members, a root text that cannot be made is recorded and left out, and the reply is
    // still appended.
    if (!ok) GtmError(gtmCode(GTM_MEMORY_ERROR), place);
    e->setValidAttributes(mask);
    return appendReply(list, e, place);
}

// Walks the list itself, as its elements are AddInfoElement and answerIndexList works on
// IndexElement. A request can name a graph by index only.
EntryLst* GetAddGraph(Entry& request, Top* instance) {
    const char* place = "GetAddGraph";
    return graphListReplies(
        instance, place, [](Graph7603& g, ObjectLstSet& lent) { return g.handleGraphAddInfo(GET, lent); },
        [&](EntryLst& l, ObjectLstSet& lent) {
            bool byIndex = (request.getValidAttributes() & 0x4) != 0;
            int index = static_cast<int32_t>(request.getRow().addGraphEntry.addGraphIndexId);
            bool found = false;
            int rc = 0;
            for (ObjectListElement* c = lent.firstCell(); c != nullptr && rc == 0; c = c->next) {
                auto* el = static_cast<AddInfoElement*>(c->elementPtr);
                // The walk goes on after a match, so if two elements had the same index, both
                // would get a reply.
                if (byIndex && el->indexId != index) continue;
                found = true;
                rc = InsertAddGraphInEntryList(l, request, *el);
            }
            if (byIndex && !found) {
                // A pending error is forwarded; otherwise the message is written only while
                // tracing is on. Either way rc stays 0 and the list comes back empty.
                if (GtmGetError() != 0) GtmForwardError(place);
                else if (GtmTraceFlag) GtmMsg(gtmCode(TRAP_INDEX_NOT_FOUND), place);
            }
            return rc;
        });
}

int InsertAddMemberInEntryList(EntryLst& list, Entry& request, const IndexElement& el) {
    const char* place = "InsertAddMemberInEntryList";
    Entry* e = newReply(request, place);
    if (e == nullptr) return gtmCode(GTM_MEMORY_ERROR);
    e->setNameBinding(static_cast<nameBinding7603Type>(0));
    addMembersEntryType& r = e->getRow().addMembersEntry;
    const addMembersEntryType& q = request.getRow().addMembersEntry;
    r.aMemberProtocol = q.aMemberProtocol;
    r.aMemberName = q.aMemberName;
    // Type, both coordinates and both grid values are always declared, which gives 0xFB. An index
    // makes it 0xFF and a converted component name 0x7FF.
    attributeBitmap mask = 0x3 | 0xF8;
    if (el.flags & INDEX_ID) {
        r.aMemberIndexId = el.indexId;
        mask |= 0x4;
    }
    long kind = 0;
    // The element must carry INDEX_DN as well as a name, where InsertMemberInEntryList looks at
    // the name alone.
    if ((el.flags & INDEX_DN) && el.dn != nullptr &&
        DnToComponentMembersTable(el.dn, &r.aMemberComponentProtocol, &r.aMemberComponentName, &kind) == 0) {
        r.aMemberNameBinding = kind;
        mask |= 0x700;
    }
    r.aMemberType = el.type;
    r.xCoordinate = el.xCoordinate;
    r.yCoordinate = el.yCoordinate;
    r.xGrid = el.xGrid;
    r.yGrid = el.yGrid;
    e->setValidAttributes(mask);
    return appendReply(list, e, place);
}

EntryLst* GetAddMember(Entry& request, Top* instance) {
    const char* place = "GetAddMember";
    return graphListReplies(
        instance, place, [](Graph7603& g, ObjectLstSet& lent) { return g.handleMemberAddInfo(GET, lent); },
        [&](EntryLst& l, ObjectLstSet& lent) {
            // The layout differs from the members table: the component's three bits are 0x700
            // here, not 0x70, and 0x4 is again the index.
            attributeBitmap mask = request.getValidAttributes();
            addMembersEntryType& q = request.getRow().addMembersEntry;
            return answerIndexList(
                static_cast<ObjectLstIndex&>(lent), (mask & 0x4) != 0, q.aMemberIndexId, (mask & 0x700) == 0x700,
                [&]() { return memberNamed(q.aMemberNameBinding, q.aMemberComponentProtocol, q.aMemberComponentName); },
                place, [&](const IndexElement& el) { return InsertAddMemberInEntryList(l, request, el); });
        });
}


int InsertMemberArcInEntryList(EntryLst& list, Entry& request, const IndexElement& el) {
    const char* place = "InsertMemberArcInEntryList";
    Entry* e = newReply(request, place);
    if (e == nullptr) return gtmCode(GTM_MEMORY_ERROR);
    e->setNameBinding(static_cast<nameBinding7603Type>(0));
    maGraphEntryType& r = e->getRow().maGraphEntry;
    const maGraphEntryType& q = request.getRow().maGraphEntry;
    r.maGraphProtocol = q.maGraphProtocol;
    r.maGraphName = q.maGraphName;
    // Protocol, name and type, 0xB. An index makes it 0xF, the six fields of a converted arc name
    // 0x3FF, and label and icon 0xFFF.
    attributeBitmap mask = 0x3 | 0x8;
    if (el.flags & INDEX_ID) {
        r.maIndexId = el.indexId;
        mask |= 0x4;
    }
    r.maType = el.type;
    if (el.dn != nullptr && DnToIndexArcTable(el.dn, &r.maAendpointProtocol, &r.maAendpointName, &r.maZendpointProtocol,
                                              &r.maZendpointName, &r.maArcIndexId, &r.maNameBinding) == 0)
        mask |= 0x3F0;
    if (!shareTexts(el, r.maLabel, 0x400, r.maIcon, 0x800, mask)) GtmError(gtmCode(GTM_MEMORY_ERROR), place);
    mask |= Trap_Method::SetPerformanceBits(el.dn);
    e->setValidAttributes(mask);
    return appendReply(list, e, place);
}

EntryLst* GetMemberArc(Entry& request, Top* instance) {
    const char* place = "GetMemberArc";
    return graphListReplies(
        instance, place, [](Graph7603& g, ObjectLstSet& lent) { return g.handleIndexMemberArcs(GET, lent); },
        [&](EntryLst& l, ObjectLstSet& lent) {
            attributeBitmap mask = request.getValidAttributes();
            maGraphEntryType& q = request.getRow().maGraphEntry;
            // The index counts only together with the graph's protocol and name, so a mask of 0x4
            // alone asks for the whole list, unlike in GetMember. By name, the six arc bits 0x3F0
            // and the graph's 0x3 are needed.
            return answerIndexList(
                static_cast<ObjectLstIndex&>(lent), (mask & 0x7) == 0x7, q.maIndexId, (mask & 0x3F3) == 0x3F3,
                [&]() {
                    return trapmethod::arcNamed(q.maNameBinding, q.maAendpointProtocol, q.maAendpointName,
                                                q.maZendpointProtocol, q.maZendpointName, q.maArcIndexId);
                },
                place, [&](const IndexElement& el) { return InsertMemberArcInEntryList(l, request, el); });
        });
}

int InsertAttachedArcInEntryList(EntryLst& list, Entry& request, const IndexElement& el) {
    const char* place = "InsertAttachedArcInEntryList";
    Entry* e = newReply(request, place);
    if (e == nullptr) return gtmCode(GTM_MEMORY_ERROR);
    e->setNameBinding(static_cast<nameBinding7603Type>(0));
    aaGraphEntryType& r = e->getRow().aaGraphEntry;
    const aaGraphEntryType& q = request.getRow().aaGraphEntry;
    r.aaGraphProtocol = q.aaGraphProtocol;
    r.aaGraphName = q.aaGraphName;
    // Copied without a look at INDEX_ID, unlike in InsertMemberArcInEntryList.
    r.aaIndexId = el.indexId;
    r.aaType = el.type;
    if (el.dn != nullptr)
        DnToIndexArcTable(el.dn, &r.aaAendpointProtocol, &r.aaAendpointName, &r.aaZendpointProtocol, &r.aaZendpointName,
                          &r.aaArcIndexId, &r.aaNameBinding);
    // Every field, whatever the element gives.
    e->setValidAttributes(0x3FF);
    return appendReply(list, e, place);
}

EntryLst* GetAttachedArc(Entry& request, Top* instance) {
    const char* place = "GetAttachedArc";
    return graphListReplies(
        instance, place, [](Graph7603& g, ObjectLstSet& lent) { return g.handleIndexAttachedArcs(GET, lent); },
        [&](EntryLst& l, ObjectLstSet& lent) {
            aaGraphEntryType& q = request.getRow().aaGraphEntry;
            // Attached arcs can be asked for by index or as a whole. byName is fixed to false, so
            // the lookup passed along is never called and just completes the argument list.
            return answerIndexList(
                static_cast<ObjectLstIndex&>(lent), (request.getValidAttributes() & 0x4) != 0, q.aaIndexId, false,
                []() -> Top* { return nullptr; }, place,
                [&](const IndexElement& el) { return InsertAttachedArcInEntryList(l, request, el); });
        });
}
