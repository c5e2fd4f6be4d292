// The member-arc and attached-arc tables' trap methods: a row says that an
// arc is drawn inside a graph (a member arc) or attached to it, which the
// graph (the father) keeps as an element of its member-arc or attached-arc
// index, numbered by the row's index.
#include "gtmcast.h"
#include "gtmtrapmethod.h"
#include "gtmtrapshared.h"

using namespace trapmethod;

namespace {

// G_ARC_ENDS is 0x1F0 and G_ARC is 0x3F0. Both tables share the bits up to G_ARC_INDEX; the label
// and icon bits are used for member arcs only.
enum : attributeBitmap {
    G_INDEX = 0x4, G_TYPE = 0x8, G_ARC_ENDS = 0x10 | 0x20 | 0x40 | 0x80 | 0x100, G_ARC_INDEX = 0x200,
    G_ARC = G_ARC_ENDS | G_ARC_INDEX, MA_LABEL = 0x400, MA_ICON = 0x800,
};

Graph7603* asGraph(Top* t) { return t != nullptr ? modelCast<Graph7603>(t) : nullptr; }
Dn* dnOf(Arc7603* arc) { return arc != nullptr ? GetDN(static_cast<CTop*>(arc)) : nullptr; }

// The arc a row names, found or made with its ends; the row's end names
// and graph-end protocols are deleted unless the binding is no arc's.
int findOrCreateRowArc(gtmFixed binding, endpointProtocol7603Type& aProtocol, OctetString*& aName,
                       endpointProtocol7603Type& zProtocol, OctetString*& zName, gtmFixed index, Arc7603*& arc,
                       const char* place) {
    auto b = static_cast<nameBinding7603Type>(binding);
    int rc = findOrCreateArc(b, aProtocol, aName, zProtocol, zName, index, arc, place);
    int aKind, zKind;
    // The deletion follows the lookup, which reads these strings, and happens whatever rc is. A
    // caller must therefore not use the row's end names again, even after a failure.
    if (arcEndKinds(b, aKind, zKind)) {
        dropString(aName);
        dropString(zName);
        dropProtocol(aProtocol, aKind);
        dropProtocol(zProtocol, zKind);
    }
    return rc;
}

// A member arc's label and icon: the row's when it gives them, else (an
// indexed element whose arc is at hand) the arc's own; each result of a
// read, when not 0, becomes the method's.
void memberArcTexts(maGraphEntryType& row, attributeBitmap mask, IndexElement& el, Arc7603* arc, int& result) {
    Top* from = nullptr;
    // Without an arc, as when a change row was resolved through its index, there is no source for
    // the arc's own texts and only the row's can apply.
    if (arc != nullptr && (el.flags & INDEX_ID)) from = arc;
    OctetString* none = nullptr;
    // A text whose mask bit is clear is passed as null, so a leftover pointer in the row is not
    // taken for a given value.
    rowOrOwnTexts((mask & MA_LABEL) ? row.maLabel : none, (mask & MA_ICON) ? row.maIcon : none, el,
                  static_cast<int>(row.maNameBinding), from, result);
}

// An element given to one of the father's arc indexes: 0, or 0xE0000002.
template <class Handle>
int toFather(IndexElement* el, Handle handle, const char* place) {
    // Codes other than the memory error do not reach the caller, so a trap method's result does
    // not show them. Callers do not touch the element after this call, so anything to be set on it
    // has to be set before.
    int rc = applyElement(el, handle, checkIndexList, place);
    return rc == gtmCode(GTM_MEMORY_ERROR) ? rc : 0;
}

}  // namespace

// Here and in the three functions below, 5 is the failure result, which the trap methods turn into
// currentFailure().
int FindOrCreateFatherGraph(maGraphEntryType& row, Top*& graph) {
    return findOrCreateGraph(row.maGraphProtocol, row.maGraphName, graph, "FindOrCreateFatherGraph");
}

int FindOrCreateFatherGraph(aaGraphEntryType& row, Top*& graph) {
    return findOrCreateGraph(row.aaGraphProtocol, row.aaGraphName, graph, "FindOrCreateFatherGraph");
}

int FindOrCreateMemberArc(maGraphEntryType& row, Arc7603*& arc) {
    return findOrCreateRowArc(row.maNameBinding, row.maAendpointProtocol, row.maAendpointName, row.maZendpointProtocol,
                              row.maZendpointName, row.maArcIndexId, arc, "FindOrCreateMemberArc");
}

int FindOrCreateAttachedArc(aaGraphEntryType& row, Arc7603*& arc) {
    return findOrCreateRowArc(row.aaNameBinding, row.aaAendpointProtocol, row.aaAendpointName, row.aaZendpointProtocol,
                              row.aaZendpointName, row.aaArcIndexId, arc, "FindOrCreateAttachedArc");
}

// Adds an arc to the father's member-arc index, making the graph and the arc first if they are not
// there. The father is resolved before the mask is checked, so a row refused for missing ends may
// already have created its graph.
int NewMemberArc(Entry& trap) {
    const char* place = "NewMemberArc";
    maGraphEntryType& row = trap.getRow().maGraphEntry;
    attributeBitmap mask = trap.getValidAttributes();
    Top* t = nullptr;
    if (FindOrCreateFatherGraph(row, t) == 5) return currentFailure();
    Graph7603* father = asGraph(t);
    // All five end bits are required: mask 0x1F3 passes, while 0x1B3 lacks 0x40 and is reported as
    // TRAP_INVALID with result 0. Unlike an attached arc, a member arc may come without the
    // G_ARC_INDEX bit.
    if ((mask & G_ARC_ENDS) != G_ARC_ENDS) {
        GtmError(gtmCode(TRAP_INVALID), place);
        return 0;
    }
    Arc7603* arc = nullptr;
    if (FindOrCreateMemberArc(row, arc) == 5) return currentFailure();
    Dn* dn = dnOf(arc);
    if (dn == nullptr) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
        return gtmCode(GTM_INTERNAL_ERROR);
    }
    IndexElement* el = rowElement(mask & G_INDEX, row.maIndexId, mask & G_TYPE, row.maType, dn, place);
    if (el == nullptr) return gtmCode(GTM_MEMORY_ERROR);
    // A missing type is only noted; the element is added all the same.
    if (!(mask & G_TYPE)) note(TRAP_CREATE_INCOMPLETE, place);
    int result = 0;
    // The texts go first, while the element is still this method's to use.
    memberArcTexts(row, mask, *el, arc, result);
    int rc = toFather(el, [&](ObjectLstSet& one) { return father->handleIndexMemberArcs(LOCAL_ADD, one); }, place);
    // A memory error from the father's index outranks a failure of the texts.
    return rc != 0 ? rc : result;
}

// Replaces an element of the member-arc index. The arc's name comes from the row when all the end
// bits are set, which may create the arc, and otherwise from the element the father already holds
// at the row's index.
int MemberArcVariableValueChange(Entry& trap) {
    const char* place = "MemberArcVariableValueChange";
    maGraphEntryType& row = trap.getRow().maGraphEntry;
    attributeBitmap mask = trap.getValidAttributes();
    Top* t = nullptr;
    if (FindOrCreateFatherGraph(row, t) == 5) return currentFailure();
    Graph7603* father = asGraph(t);
    bool indexed = (mask & G_INDEX) != 0;
    // The index word is read as a signed 32-bit number; -1 stands in when the row gives none.
    int index = indexed ? static_cast<int32_t>(row.maIndexId) : -1;
    Arc7603* arc = nullptr;
    Dn* dn = nullptr;
    if ((mask & G_ARC_ENDS) == G_ARC_ENDS) {
        if (FindOrCreateMemberArc(row, arc) == 5) return currentFailure();
        if ((dn = dnOf(arc)) == nullptr) {
            GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
            return gtmCode(GTM_INTERNAL_ERROR);
        }
    } else {
        // On this path arc stays null, so memberArcTexts() has only the row's own label and icon
        // to work with.
        dn = dnAtIndex([&](ObjectLstSet& lent) { return father->handleIndexMemberArcs(GET, lent); }, indexed, index,
                       place);
        if (dn == nullptr) return noSuchRow(place);
    }
    IndexElement* el = rowElement(indexed, index, mask & G_TYPE, row.maType, dn, place);
    if (el == nullptr) return gtmCode(GTM_MEMORY_ERROR);
    int result = 0;
    memberArcTexts(row, mask, *el, arc, result);
    int rc = toFather(el, [&](ObjectLstSet& one) { return father->handleIndexMemberArcs(LOCAL_REPLACE, one); }, place);
    return rc != 0 ? rc : result;
}

// Removes an element by index or, failing that, by the arc's name. Nothing missing is treated as a
// failure: an unknown graph or arc is noted and the result stays 0.
int DeleteMemberArc(Entry& trap) {
    const char* place = "DeleteMemberArc";
    maGraphEntryType& row = trap.getRow().maGraphEntry;
    attributeBitmap mask = trap.getValidAttributes();
    if (mask & G_TYPE) note(TRAP_DELETE_EXTRA, place);
    Graph7603* father = asGraph(graphNamed(row.maGraphProtocol, row.maGraphName));
    // 0x3F3 is G_ARC plus the two low bits, which the index key's 0x7 also needs beside G_INDEX.
    bool byName = (mask & 0x3F3) == 0x3F3;
    int result = 0;
    if (father == nullptr) {
        note(TRAP_DELETE_INEXISTENT, place);
    } else if (IndexElement* key = newIndexElement(place)) {
        // The index wins when both keys are given: mask 0x3F7 satisfies both tests and takes this
        // branch. The flags then tell the father which field of the key to compare.
        if ((mask & 0x7) == 0x7) {
            key->indexId = static_cast<int32_t>(row.maIndexId);
            key->flags = INDEX_ID;
        } else if (byName) {
            Arc7603* arc = nullptr;
            Top* found = arcNamed(row.maNameBinding, row.maAendpointProtocol, row.maAendpointName,
                                  row.maZendpointProtocol, row.maZendpointName, row.maArcIndexId);
            if (found != nullptr && (arc = modelCast<Arc7603>(found)) != nullptr) {
                if ((key->dn = dnOf(arc)) == nullptr) {
                    delete key;
                    GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
                    return gtmCode(GTM_INTERNAL_ERROR);
                }
                key->flags = INDEX_DN;
            } else {
                note(TRAP_DELETE_INEXISTENT, place);
            }
        }
        // Flags still 0 mean that no usable key was formed; such an element is not handed to the
        // father, so it is deleted here.
        if (key->flags != 0)
            result = toFather(key, [&](ObjectLstSet& one) { return father->handleIndexMemberArcs(LOCAL_REMOVE, one); },
                              place);
        else
            delete key;
    } else {
        result = gtmCode(GTM_MEMORY_ERROR);
    }
    // The row's strings are dropped only now because graphNamed() and arcNamed() read them above.
    // The end names go only when the mask held the full arc name; for mask 0x7 those fields are
    // left alone.
    dropString(row.maGraphProtocol);
    dropString(row.maGraphName);
    if (byName) {
        int aKind, zKind;
        if (!arcEndKinds(static_cast<nameBinding7603Type>(row.maNameBinding), aKind, zKind)) {
            GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
            return gtmCode(GTM_INTERNAL_ERROR);
        }
        dropString(row.maAendpointName);
        dropString(row.maZendpointName);
        dropProtocol(row.maAendpointProtocol, aKind);
        dropProtocol(row.maZendpointProtocol, zKind);
    }
    return result;
}

// Adds an arc to the father's attached-arc index. There are no label or icon bits in this table,
// so the result depends on the element alone.
int NewAttachedArc(Entry& trap) {
    const char* place = "NewAttachedArc";
    aaGraphEntryType& row = trap.getRow().aaGraphEntry;
    attributeBitmap mask = trap.getValidAttributes();
    Top* t = nullptr;
    if (FindOrCreateFatherGraph(row, t) == 5) return currentFailure();
    Graph7603* father = asGraph(t);
    // The arc index must be present and not negative as a signed 32-bit number: a word of
    // 0xFFFFFFFF reads as -1 and is refused. As with member arcs, the refusal is reported but the
    // method returns 0.
    if ((mask & G_ARC) != G_ARC || static_cast<int32_t>(row.aaArcIndexId) < 0) {
        GtmError(gtmCode(TRAP_INVALID), place);
        return 0;
    }
    Arc7603* arc = nullptr;
    if (FindOrCreateAttachedArc(row, arc) == 5) return currentFailure();
    Dn* dn = dnOf(arc);
    if (dn == nullptr) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
        return gtmCode(GTM_INTERNAL_ERROR);
    }
    // The row's index word names the element even when the mask leaves
    // it out.
    IndexElement* el = rowElement(true, row.aaIndexId, mask & G_TYPE, row.aaType, dn, place);
    if (el == nullptr) return gtmCode(GTM_MEMORY_ERROR);
    if (!(mask & G_TYPE)) note(TRAP_CREATE_INCOMPLETE, place);
    return toFather(el, [&](ObjectLstSet& one) { return father->handleIndexAttachedArcs(LOCAL_ADD, one); }, place);
}

// Replaces an attached-arc element, found through the arc it names or through its place in the
// father's index.
int AttachedArcVariableValueChange(Entry& trap) {
    const char* place = "AttachedArcVariableValueChange";
    aaGraphEntryType& row = trap.getRow().aaGraphEntry;
    attributeBitmap mask = trap.getValidAttributes();
    Top* t = nullptr;
    if (FindOrCreateFatherGraph(row, t) == 5) return currentFailure();
    Graph7603* father = asGraph(t);
    Dn* dn = nullptr;
    // An incomplete arc name or a negative arc index is not an error here, as it is in
    // NewAttachedArc(); the row then falls back to its index.
    if ((mask & G_ARC) == G_ARC && static_cast<int32_t>(row.aaArcIndexId) >= 0) {
        Arc7603* arc = nullptr;
        if (FindOrCreateAttachedArc(row, arc) == 5) return currentFailure();
        if ((dn = dnOf(arc)) == nullptr) {
            GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
            return gtmCode(GTM_INTERNAL_ERROR);
        }
    } else {
        // The lookup is told that an index is given whatever the mask says, so the row's index
        // word has to hold a meaningful value on this path.
        dn = dnAtIndex([&](ObjectLstSet& lent) { return father->handleIndexAttachedArcs(GET, lent); }, true,
                       static_cast<int32_t>(row.aaIndexId), place);
        if (dn == nullptr) return noSuchRow(place);
    }
    IndexElement* el = rowElement(mask & G_INDEX, row.aaIndexId, mask & G_TYPE, row.aaType, dn, place);
    if (el == nullptr) return gtmCode(GTM_MEMORY_ERROR);
    return toFather(el, [&](ObjectLstSet& one) { return father->handleIndexAttachedArcs(LOCAL_REPLACE, one); }, place);
}

// Removes an attached arc by its index alone. Type and arc attributes do not help to find it and
// are only noted as extra.
int DeleteAttachedArc(Entry& trap) {
    const char* place = "DeleteAttachedArc";
    aaGraphEntryType& row = trap.getRow().aaGraphEntry;
    if (trap.getValidAttributes() & (G_TYPE | G_ARC)) note(TRAP_DELETE_EXTRA, place);
    Graph7603* father = asGraph(graphNamed(row.aaGraphProtocol, row.aaGraphName));
    int result = 0;
    if (father == nullptr) {
        note(TRAP_DELETE_INEXISTENT, place);
    } else if (IndexElement* key = newIndexElement(place)) {
        key->indexId = static_cast<int32_t>(row.aaIndexId);
        key->flags = INDEX_ID;
        result =
            toFather(key, [&](ObjectLstSet& one) { return father->handleIndexAttachedArcs(LOCAL_REMOVE, one); }, place);
    } else {
        // Reached when the father exists but no key element could be made.
        result = gtmCode(GTM_MEMORY_ERROR);
    }
    // Both strings were needed for graphNamed() above, so they are dropped last.
    dropString(row.aaGraphProtocol);
    dropString(row.aaGraphName);
    return result;
}
