// The underlying-connection table's trap methods: a row says that a simple
// connection runs over another one, which it keeps as an element of its
// underlying-connection index; an element may name the next connection of
// a serial chain.
#include "gtmcast.h"
#include "gtmtrapmethod.h"

using namespace trapmethod;

namespace {

enum : attributeBitmap {
    U_INDEX = 0x8, U_TYPE = 0x10, U_KIND = 0x20, U_PROTOCOL = 0x80, U_NAME = 0x100, U_ID = 0x200,
    U_NEXT_INDEX = 0x400, U_NEXT_NAME = 0x800 | 0x1000 | 0x2000 | 0x4000, U_LABEL = 0x8000, U_ICON = 0x10000,
};

// A connection named by its binding, end protocol, end name and index; a
// name that cannot name one (another binding, a missing string) names none.
bool connNameUsable(gtmFixed binding, const endpointProtocol7603Type& protocol, const OctetString* name) {
    int kind = simpleConnEndKind(static_cast<nameBinding7603Type>(binding));
    return kind != INVALID_NAME_BINDING && name != nullptr && (kind != GRAPH_NAME_BINDING || protocol.graph != nullptr);
}

Top* connNamed(gtmFixed binding, endpointProtocol7603Type protocol, OctetString* name, gtmFixed index) {
    if (!connNameUsable(binding, protocol, name)) return nullptr;
    return _rootName.getInstance(static_cast<nameBinding7603Type>(binding), protocol, name, index);
}

// The end and then the connection, each found or made (a note when made):
// the connection, or null after the failure forwarded.
Top* findOrCreateConn(gtmFixed binding, endpointProtocol7603Type protocol, OctetString* name, gtmFixed index,
                      const char* place) {
    if (!connNameUsable(binding, protocol, name)) {
        GtmError(gtmCode(TRAP_INVALID), place);
        return nullptr;
    }
    auto b = static_cast<nameBinding7603Type>(binding);
    Top* end = nullptr;
    int rc = _rootName.createOrGetInstance(static_cast<nameBinding7603Type>(simpleConnEndKind(b)), protocol, name, end);
    if (rc == 5) {
        GtmForwardError(place);
        return nullptr;
    }
    if (rc == 2) note(TRAP_NEW_ELEMENT, place);
    Top* conn = nullptr;
    rc = _rootName.createOrGetInstance(b, protocol, name, index, conn);
    if (rc == 5 || conn == nullptr) {
        GtmForwardError(place);
        return nullptr;
    }
    if (rc == 2) note(TRAP_NEW_ELEMENT, place);
    return conn;
}

// The row's strings of both connections' ends go; the chain's stay for the
// entry.
void dropEnds(Entry& trap) {
    ulConnectionEntryType& row = trap.getRow().ulConnectionEntry;
    dropString(row.ulcEndpointName);
    dropString(row.uconnEndpointName);
    if (simpleConnEndKind(trap.getNameBinding()) == GRAPH_NAME_BINDING) dropString(row.ulcEndpointProtocol.graph);
    if (simpleConnEndKind(static_cast<nameBinding7603Type>(row.uconnNameBinding)) == GRAPH_NAME_BINDING)
        dropString(row.uconnEndpointProtocol.graph);
}

SimpleConnection7603* asConn(Top* t) { return t != nullptr ? modelCast<SimpleConnection7603>(t) : nullptr; }

}  // namespace

int NewUnderlyingConnection(Entry& trap) {
    const char* place = "NewUnderlyingConnection";
    ulConnectionEntryType& row = trap.getRow().ulConnectionEntry;
    attributeBitmap mask = trap.getValidAttributes();
    SimpleConnection7603* conn =
        asConn(findOrCreateConn(trap.getNameBinding(), row.ulcEndpointProtocol, row.ulcEndpointName, row.ulcEndpointId,
                                place));
    if (conn == nullptr) return currentFailure();
    if ((mask & (U_PROTOCOL | U_NAME)) != (U_PROTOCOL | U_NAME) || !(mask & U_ID) ||
        static_cast<int32_t>(row.uconnSimpleConnId) < 0 ||
        !connNameUsable(row.uconnNameBinding, row.uconnEndpointProtocol, row.uconnEndpointName)) {
        GtmError(gtmCode(TRAP_INVALID), place);
        return gtmCode(TRAP_INVALID);
    }
    Top* under = findOrCreateConn(row.uconnNameBinding, row.uconnEndpointProtocol, row.uconnEndpointName,
                                  row.uconnSimpleConnId, place);
    if (under == nullptr) return currentFailure();
    Dn* dn = GetDN(under);
    ObjectLstSet lent;
    handlerReturnCode hrc = conn->handleIndexUnderlyingConnection(GET, lent);
    checkPlain(hrc, place);
    auto& list = static_cast<ObjectLstIndex&>(lent);
    IndexElement* el = newIndexElement(place);
    if (el == nullptr) {
        lent.restart();
        return gtmCode(GTM_MEMORY_ERROR);
    }
    if (dn != nullptr) {
        el->dn = dn;
        el->flags |= INDEX_DN;
    }
    bool indexed = (mask & U_INDEX) != 0;
    const IndexElement* same =
        indexed ? list.findByIndex(static_cast<int32_t>(row.ulcIndexId)) : dn != nullptr ? list.findByDn(dn) : nullptr;
    if (same != nullptr) {
        lent.restart();
        delete el;
        GtmError(gtmCode(TRAP_ELEMENT_EXISTS), place);
        return gtmCode(TRAP_ELEMENT_EXISTS);
    }
    el->indexId = -1;
    if (indexed) {
        el->indexId = static_cast<int32_t>(row.ulcIndexId);
        el->flags |= INDEX_ID;
    }
    if (mask & U_TYPE) {
        el->type = static_cast<int>(row.ulcType);
        el->flags |= INDEX_TYPE;
    } else {
        el->type = VALID_7603;
        note(TRAP_CREATE_INCOMPLETE, place);
    }
    if (mask & U_KIND) {
        el->kind = static_cast<int>(row.underlyingConnectionKind);
        el->flags |= INDEX_KIND;
    } else {
        note(TRAP_CREATE_INCOMPLETE, place);
    }
    int result = chainNext(
        (mask & U_NEXT_INDEX) != 0, static_cast<int32_t>(row.nextSerialulcIndexId), (mask & U_NEXT_NAME) != 0,
        [&] {
            return connNamed(row.nextSerialNameBinding, row.nextSerialEndpointProtocol, row.nextSerialEndpointName,
                             row.nextSerialSimpleConnId);
        },
        list, *el, place);
    lent.restart();
    OctetString* none = nullptr;
    rowOrOwnTexts((mask & U_LABEL) ? row.ulcLabel : none, (mask & U_ICON) ? row.ulcIcon : none, *el, 0, nullptr, result);
    int rc = applyElement(el, [&](ObjectLstSet& one) { return conn->handleIndexUnderlyingConnection(LOCAL_ADD, one); },
                          checkIndexList, place);
    if (rc == gtmCode(GTM_MEMORY_ERROR)) result = rc;
    dropEnds(trap);
    return result;
}

int DeleteUnderlyingConnection(Entry& trap) {
    const char* place = "DeleteUnderlyingConnection";
    ulConnectionEntryType& row = trap.getRow().ulConnectionEntry;
    attributeBitmap mask = trap.getValidAttributes();
    bool indexed = (mask & U_INDEX) != 0;
    SimpleConnection7603* conn =
        asConn(connNamed(trap.getNameBinding(), row.ulcEndpointProtocol, row.ulcEndpointName, row.ulcEndpointId));
    Top* under = !indexed ? connNamed(row.uconnNameBinding, row.uconnEndpointProtocol, row.uconnEndpointName,
                                      row.uconnSimpleConnId)
                          : nullptr;
    int result = 0;
    if (conn != nullptr && (indexed || under != nullptr)) {
        IndexElement* key = newIndexElement(place);
        if (key == nullptr) {
            result = gtmCode(GTM_MEMORY_ERROR);
        } else {
            key->indexId = -1;
            Dn* gone = under != nullptr ? GetDN(under) : nullptr;
            if (gone != nullptr) {
                key->dn = gone;
                key->flags |= INDEX_DN;
            }
            if (indexed) {
                key->indexId = static_cast<int32_t>(row.ulcIndexId);
                key->flags |= INDEX_ID;
            }
            // No row of the chain may go on naming the one removed.
            ObjectLstSet lent;
            if (conn->handleIndexUnderlyingConnection(GET, lent) == HANDLER_DONE)
                forgetChainLink(static_cast<ObjectLstIndex&>(lent), gone, indexed, key->indexId);
            lent.restart();
            int rc = applyElement(
                key, [&](ObjectLstSet& one) { return conn->handleIndexUnderlyingConnection(LOCAL_REMOVE, one); },
                checkIndexList, place);
            if (rc == gtmCode(GTM_MEMORY_ERROR)) result = rc;
        }
    } else {
        note(TRAP_DELETE_INEXISTENT, place);
    }
    dropEnds(trap);
    return result;
}
