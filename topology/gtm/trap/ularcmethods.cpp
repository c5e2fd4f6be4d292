// The underlying-arc table's trap methods: a row says that an arc (the
// father) is made of another arc, which the father keeps as an element of
// its component index; a component may name the next one of a serial
// chain.
#include "gtmcast.h"
#include "gtmtrapmethod.h"
#include "gtmtrapshared.h"

using namespace trapmethod;

namespace {

enum : attributeBitmap {
    UA_INDEX = 0x20, UA_TYPE = 0x200, UA_KIND = 0x400, UA_NEXT_INDEX = 0x4000, UA_NEXT_NAME = 0x1F8000,
    UA_LABEL = 0x200000, UA_ICON = 0x400000,
    UA_UNDERLYING = 0x80 | 0x100 | 0x800 | 0x1000 | 0x2000,
};

void dropEnds(nameBinding7603Type binding, endpointProtocol7603Type& aProtocol, OctetString*& aName,
              endpointProtocol7603Type& zProtocol, OctetString*& zName) {
    int aKind, zKind;
    if (!arcEndKinds(binding, aKind, zKind)) return;
    dropString(aName);
    dropString(zName);
    dropProtocol(aProtocol, aKind);
    dropProtocol(zProtocol, zKind);
}

void dropFatherEnds(ulArcEntryType& row, nameBinding7603Type binding) {
    dropEnds(binding, row.ulaAendpointProtocol, row.ulaAendpointName, row.ulaZendpointProtocol, row.ulaZendpointName);
}

Top* underlyingNamed(const ulArcEntryType& row) {
    return arcNamed(row.uconnNameBinding, row.uconnAendpointProtocol, row.uconnAendpointName,
                    row.uconnZendpointProtocol, row.uconnZendpointName, row.uconnArcIndexId);
}

Dn* dnOf(Arc7603* arc) { return arc != nullptr ? GetDN(static_cast<CTop*>(arc)) : nullptr; }
Dn* dnOf(Top* t) { return t != nullptr ? GetDN(t) : nullptr; }
Arc7603* asArc(Top* t) { return t != nullptr ? modelCast<Arc7603>(t) : nullptr; }

// A replace of the component of that arc, the row's label and icon taken
// over; the element keeps the stored component's index, so the index does
// not take the change for a component moving to none. 0, or 0xE0000002.
int replaceTexts(ulArcEntryType& row, attributeBitmap mask, Arc7603* father, Dn* dn, const char* place) {
    IndexElement* el = newIndexElement(place);
    if (el == nullptr) return gtmCode(GTM_MEMORY_ERROR);
    el->indexId = -1;
    el->dn = dn;
    el->flags = INDEX_DN;
    ObjectLstSet lent;
    if (father->handleIndexComponentNames(GET, lent) == HANDLER_DONE) {
        const IndexElement* stored = static_cast<ObjectLstIndex&>(lent).findByDn(dn);
        if (stored != nullptr && (stored->flags & INDEX_ID)) {
            el->indexId = stored->indexId;
            el->flags |= INDEX_ID;
        }
    }
    lent.restart();
    OctetString* none = nullptr;
    int unread = 0;
    rowOrOwnTexts((mask & UA_LABEL) ? row.ulaLabel : none, (mask & UA_ICON) ? row.ulaIcon : none, *el, 0, nullptr,
                  unread);
    int rc = applyElement(el, [&](ObjectLstSet& one) { return father->handleIndexComponentNames(LOCAL_REPLACE, one); },
                          checkIndexList, place);
    return rc == gtmCode(GTM_MEMORY_ERROR) ? rc : 0;
}

}  // namespace

int FindOrCreateFatherArc(ulArcEntryType& row, nameBinding7603Type binding, Arc7603*& arc) {
    int rc = findOrCreateArc(binding, row.ulaAendpointProtocol, row.ulaAendpointName, row.ulaZendpointProtocol,
                             row.ulaZendpointName, row.ulaArcIndexId, arc, "FindOrCreateFatherArc");
    if (rc != 5) dropFatherEnds(row, binding);
    return rc;
}

int FindOrCreateUnderlyingArc(ulArcEntryType& row, Arc7603*& arc) {
    auto binding = static_cast<nameBinding7603Type>(row.uconnNameBinding);
    int rc = findOrCreateArc(binding, row.uconnAendpointProtocol, row.uconnAendpointName, row.uconnZendpointProtocol,
                             row.uconnZendpointName, row.uconnArcIndexId, arc, "FindOrCreateUnderlyingArc");
    if (rc != 5)
        dropEnds(binding, row.uconnAendpointProtocol, row.uconnAendpointName, row.uconnZendpointProtocol,
                 row.uconnZendpointName);
    return rc;
}

int NewUnderlyingArc(Entry& trap) {
    const char* place = "NewUnderlyingArc";
    ulArcEntryType& row = trap.getRow().ulArcEntry;
    attributeBitmap mask = trap.getValidAttributes();
    Arc7603* father = nullptr;
    if (FindOrCreateFatherArc(row, trap.getNameBinding(), father) == 5) return currentFailure();
    if ((mask & UA_UNDERLYING) != UA_UNDERLYING || static_cast<int32_t>(row.uconnArcIndexId) < 0) {
        GtmError(gtmCode(TRAP_INVALID), place);
        return 0;
    }
    Dn* fatherDn = dnOf(father);
    // An arc cannot be made of itself: its component index would name the
    // arc that holds it.
    if (fatherDn != nullptr && fatherDn == dnOf(underlyingNamed(row))) {
        GtmError(gtmCode(TRAP_INVALID), place);
        return 0;
    }
    Arc7603* under = nullptr;
    int urc = FindOrCreateUnderlyingArc(row, under);
    if (urc == 5) return currentFailure();
    Dn* underDn = dnOf(under);
    ObjectLstSet lent;
    if (father->handleIndexComponentNames(GET, lent) != HANDLER_DONE) {
        lent.restart();
        GtmForwardError(place);
        return currentFailure();
    }
    auto& components = static_cast<ObjectLstIndex&>(lent);
    const IndexElement* existing = (mask & UA_INDEX) ? components.findByIndex(static_cast<int32_t>(row.ulaIndexId))
                                                     : components.findByDn(underDn);
    if (existing != nullptr) {
        lent.restart();
        return replaceTexts(row, mask, father, underDn, place);
    }
    if (GtmGetError() != 0) {
        lent.restart();
        GtmForwardError(place);
        return 0;
    }
    IndexElement* el = rowElement(mask & UA_INDEX, row.ulaIndexId, mask & UA_TYPE, row.ulaType, nullptr, place);
    if (el == nullptr) {
        lent.restart();
        return gtmCode(GTM_MEMORY_ERROR);
    }
    int result = 0;
    if (!(mask & UA_TYPE)) note(TRAP_CREATE_INCOMPLETE, place);
    if (mask & UA_KIND) {
        el->kind = static_cast<int>(row.underlyingArcKind);
        el->flags |= INDEX_KIND;
    } else {
        note(TRAP_CREATE_INCOMPLETE, place);
    }
    int nrc = chainNext(
        (mask & UA_NEXT_INDEX) != 0, static_cast<int32_t>(row.nextSerialUlaIndexId), (mask & UA_NEXT_NAME) != 0,
        [&] {
            return arcNamed(row.nextSerialNameBinding, row.nextSerialAendpointProtocol, row.nextSerialAendpointName,
                            row.nextSerialZendpointProtocol, row.nextSerialZendpointName, row.nextSerialArcIndexId);
        },
        components, *el, place);
    if (nrc != 0) result = nrc;
    lent.restart();
    // An indexed component shows its arc's own texts the row does not give.
    Top* from = nullptr;
    if (under != nullptr && (el->flags & INDEX_ID)) from = under;
    OctetString* none = nullptr;
    rowOrOwnTexts((mask & UA_LABEL) ? row.ulaLabel : none, (mask & UA_ICON) ? row.ulaIcon : none, *el,
                  static_cast<int>(row.uconnNameBinding), from, result);
    el->dn = underDn;
    el->flags |= INDEX_DN;
    int rc = applyElement(el, [&](ObjectLstSet& one) { return father->handleIndexComponentNames(LOCAL_ADD, one); },
                          checkIndexList, place);
    if (rc == gtmCode(GTM_MEMORY_ERROR)) result = rc;
    return result;
}

int UnderlyingArcVariableValueChange(Entry& trap) {
    const char* place = "UnderlyingArcVariableValueChange";
    ulArcEntryType& row = trap.getRow().ulArcEntry;
    Arc7603* father = nullptr;
    Arc7603* under = nullptr;
    if (FindOrCreateFatherArc(row, trap.getNameBinding(), father) == 5 || FindOrCreateUnderlyingArc(row, under) == 5) {
        GtmForwardError(place);
        return currentFailure();
    }
    return replaceTexts(row, trap.getValidAttributes(), father, dnOf(under), place);
}

int DeleteUnderlyingArc(Entry& trap) {
    const char* place = "DeleteUnderlyingArc";
    ulArcEntryType& row = trap.getRow().ulArcEntry;
    attributeBitmap mask = trap.getValidAttributes();
    nameBinding7603Type binding = trap.getNameBinding();
    bool indexed = (mask & UA_INDEX) != 0;
    Arc7603* father = asArc(arcNamed(binding, row.ulaAendpointProtocol, row.ulaAendpointName, row.ulaZendpointProtocol,
                                     row.ulaZendpointName, row.ulaArcIndexId));
    Top* under = indexed ? nullptr : underlyingNamed(row);
    int result = 0;
    if (father != nullptr && (indexed || under != nullptr)) {
        if (IndexElement* key = newIndexElement(place)) {
            key->indexId = -1;
            Dn* gone = dnOf(under);
            if (indexed) {
                key->indexId = static_cast<int32_t>(row.ulaIndexId);
                key->flags = INDEX_ID;
            } else {
                key->dn = gone;
                key->flags = INDEX_DN;
            }
            // No row of the chain may go on naming the one removed.
            ObjectLstSet lent;
            if (father->handleIndexComponentNames(GET, lent) == HANDLER_DONE)
                forgetChainLink(static_cast<ObjectLstIndex&>(lent), gone, indexed, key->indexId);
            lent.restart();
            int rc = applyElement(
                key, [&](ObjectLstSet& one) { return father->handleIndexComponentNames(LOCAL_REMOVE, one); },
                checkIndexList, place);
            if (rc == gtmCode(GTM_MEMORY_ERROR)) result = rc;
        } else {
            result = gtmCode(GTM_MEMORY_ERROR);
        }
    } else {
        note(TRAP_DELETE_INEXISTENT, place);
    }
    int aKind, zKind;
    if (!arcEndKinds(binding, aKind, zKind)) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
        return gtmCode(GTM_INTERNAL_ERROR);
    }
    dropFatherEnds(row, binding);
    return result;
}
