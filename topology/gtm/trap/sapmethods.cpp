// The SAP table's trap methods: a row says that a vertex uses or provides
// a service access point, which the vertex keeps as an element of its SAP
// index; the SAP itself is an instance named by its protocol and address.
#include "gtmcast.h"
#include "gtmtrapmethod.h"

using namespace trapmethod;

namespace {

enum : attributeBitmap {
    S_INDEX = 0x4, S_PROTOCOL = 0x8, S_ADDRESS = 0x10, S_SERVICE = 0x20, S_TYPE = 0x40,
    S_NAMED = S_PROTOCOL | S_ADDRESS | S_SERVICE,
};

// The row names its SAP in full: protocol, address and a service type the
// vertex can take it by.
bool namesSap(const sapEntryType& row, attributeBitmap mask) {
    return (mask & S_NAMED) == S_NAMED && row.sapAddress != nullptr &&
           (row.sapServiceType == USED_7603 || row.sapServiceType == PROVIDED_7603);
}

// The vertex of the row, found or made (a note when made); its name is
// deleted. 5 after a failure forwarded.
int vertexOf(sapEntryType& row, Vertex7603*& vertex, const char* place) {
    vertex = nullptr;
    if (row.sapVertexName == nullptr) {
        GtmError(gtmCode(TRAP_INVALID), place);
        return 5;
    }
    Top* t = nullptr;
    int rc = _rootName.createOrGetInstance(row.sapVertexProtocol, row.sapVertexName, t);
    if (rc == 5 || t == nullptr || (vertex = modelCast<Vertex7603>(t)) == nullptr) {
        GtmForwardError(place);
        return 5;
    }
    if (rc == 2) note(TRAP_NEW_ELEMENT, place);
    dropString(row.sapVertexName);
    return rc;
}

// The SAP the row names, found or made; its address is deleted. The SAP's
// name, or null after the failure forwarded.
Dn* sapNamed(sapEntryType& row, const char* place) {
    Top* sap = nullptr;
    int rc = _rootName.createOrGetInstance(SAP_NAME_BINDING, row.sapProtocol, row.sapAddress, sap);
    if (rc == 5 || sap == nullptr) {
        GtmForwardError(place);
        return nullptr;
    }
    dropString(row.sapAddress);
    Dn* dn = GetDN(sap);
    if (dn == nullptr) GtmForwardError(place);
    return dn;
}

int applyToIndex(Vertex7603* vertex, IndexElement* el, operationType op, const char* place) {
    return applyElement(el, [&](ObjectLstSet& one) { return vertex->handleIndexLocalSapNames(op, one); },
                        checkIndexList, place);
}

}  // namespace

int NewSap(Entry& trap) {
    const char* place = "NewSap";
    sapEntryType& row = trap.getRow().sapEntry;
    attributeBitmap mask = trap.getValidAttributes();
    Vertex7603* vertex = nullptr;
    if (vertexOf(row, vertex, place) == 5) return currentFailure();
    if (!namesSap(row, mask)) {
        GtmError(gtmCode(TRAP_INVALID), place);
        return gtmCode(TRAP_INVALID);
    }
    Dn* dn = sapNamed(row, place);
    if (dn == nullptr) return currentFailure();
    IndexElement* el = rowElement(mask & S_INDEX, row.sapVertexIndexId, mask & S_TYPE, row.sapType, dn, place);
    if (el == nullptr) return gtmCode(GTM_MEMORY_ERROR);
    el->serviceType = static_cast<int>(row.sapServiceType);
    el->flags |= INDEX_SERVICE_TYPE;
    if (!(mask & S_TYPE)) note(TRAP_CREATE_INCOMPLETE, place);
    int rc = applyToIndex(vertex, el, LOCAL_ADD, place);
    return rc == gtmCode(GTM_MEMORY_ERROR) ? rc : 0;
}

int SapVariableValueChange(Entry& trap) {
    const char* place = "SapVariableValueChange";
    sapEntryType& row = trap.getRow().sapEntry;
    attributeBitmap mask = trap.getValidAttributes();
    Vertex7603* vertex = nullptr;
    if (vertexOf(row, vertex, place) == 5) return currentFailure();
    Dn* dn = nullptr;
    int service = 0;
    if (namesSap(row, mask)) {
        dn = sapNamed(row, place);
        if (dn == nullptr) return currentFailure();
        service = static_cast<int>(row.sapServiceType);
    } else {
        // Named by its index alone: the SAP the vertex keeps there.
        dn = dnAtIndex([&](ObjectLstSet& lent) { return vertex->handleIndexLocalSapNames(GET, lent); },
                       (mask & S_INDEX) != 0, static_cast<int32_t>(row.sapVertexIndexId), place);
        if (dn == nullptr) return noSuchRow(place);
    }
    IndexElement* el = rowElement(mask & S_INDEX, row.sapVertexIndexId, mask & S_TYPE, row.sapType, dn, place);
    if (el == nullptr) return gtmCode(GTM_MEMORY_ERROR);
    if (service != 0) {
        el->serviceType = service;
        el->flags |= INDEX_SERVICE_TYPE;
    }
    int rc = applyToIndex(vertex, el, LOCAL_REPLACE, place);
    return rc == gtmCode(GTM_MEMORY_ERROR) ? rc : 0;
}

int DeleteSap(Entry& trap) {
    const char* place = "DeleteSap";
    sapEntryType& row = trap.getRow().sapEntry;
    attributeBitmap mask = trap.getValidAttributes();
    Top* t = row.sapVertexName != nullptr ? _rootName.getInstance(VERTEX_NAME_BINDING, row.sapVertexProtocol, row.sapVertexName) : nullptr;
    dropString(row.sapVertexName);
    Vertex7603* vertex = t != nullptr ? modelCast<Vertex7603>(t) : nullptr;
    int result = 0;
    if (vertex == nullptr) {
        int e = GtmGetError();
        if (e != 0) {
            GtmForwardError(place);
            return e;
        }
        note(TRAP_DELETE_INEXISTENT, place);
    } else if (IndexElement* key = newIndexElement(place)) {
        if ((mask & 0x7) == 0x7) {
            key->indexId = static_cast<int32_t>(row.sapVertexIndexId);
            key->flags = INDEX_ID;
        } else if ((mask & 0x1B) == 0x1B) {
            Top* sap = row.sapAddress != nullptr ? _rootName.getInstance(SAP_NAME_BINDING, row.sapProtocol, row.sapAddress)
                                                 : nullptr;
            if (sap != nullptr) {
                key->dn = GetDN(sap);
                if (key->dn == nullptr) {
                    delete key;
                    GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
                    return gtmCode(GTM_INTERNAL_ERROR);
                }
                key->flags = INDEX_DN;
            } else {
                note(TRAP_DELETE_INEXISTENT, place);
            }
        }
        if (key->flags != 0) {
            if (applyToIndex(vertex, key, LOCAL_REMOVE, place) == gtmCode(GTM_MEMORY_ERROR))
                result = gtmCode(GTM_MEMORY_ERROR);
        } else {
            delete key;
        }
    } else {
        result = gtmCode(GTM_MEMORY_ERROR);
    }
    dropString(row.sapAddress);
    if (mask & (S_SERVICE | S_TYPE)) note(TRAP_DELETE_EXTRA, place);
    return result;
}
