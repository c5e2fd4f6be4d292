// Service-access-point rows: the merge of the two ends' objects and the
// split when the access point goes.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "NotifySemaphore.h"
#include "Sap.h"
#include "vadodebug.h"

namespace {

enum : attributeBitmap { SAP_PROTOCOL_BIT = 8, SAP_ADDRESS_BIT = 16 };
enum { OTHER_SAP = 1 };

bool named(const char* n) { return n != nullptr && *n != '\0'; }
const char* textOf(OctetString* s) { return s != nullptr ? static_cast<char*>(*s) : ""; }

bool hasValue(QZwObjectId obj, Fields::findex i) {
    QZwFieldValue* v = QZwDbGetFieldValue(obj, Fields::lookupId(i));
    bool has = v != nullptr;
    QZwDbFreeFieldValue(v);
    return has;
}

std::vector<std::string> stringList(QZwObjectId obj, Fields::findex i, bool& present) {
    std::vector<std::string> out;
    QZwFieldValue* v = Fields::oGetListField(obj, i);
    present = v != nullptr && v->is_list && v->un.list_val != nullptr;
    for (int k = 0; present && k < v->un.list_val->count; ++k) {
        const char* s = v->un.list_val->list[k].un.string_val;
        out.push_back(s != nullptr ? s : "");
    }
    QZwDbFreeFieldValue(v);
    return out;
}

std::vector<int> intList(QZwObjectId obj, QZwFieldId fid, bool& present) {
    std::vector<int> out;
    QZwFieldValue* v = fid != 0 ? Fields::oGetListField(obj, fid) : nullptr;
    present = v != nullptr && v->is_list && v->un.list_val != nullptr;
    for (int k = 0; present && k < v->un.list_val->count; ++k) out.push_back(v->un.list_val->list[k].un.int_val);
    QZwDbFreeFieldValue(v);
    return out;
}

}  // namespace

Sap::Sap(Entry* e)
    : TableRow(e),
      vertexProtocol(static_cast<int>(e->getRow().sapEntry.sapVertexProtocol)),
      sapProtocol(static_cast<int>(e->getRow().sapEntry.sapProtocol)),
      isProvided(e->getRow().sapEntry.sapServiceType == PROVIDED_7603) {
    static const char* const fn = "Sap::Sap";
    attributeBitmap mask = e->getValidAttributes();
    if (!named(vertexProtocol) || !named(sapProtocol)) {
        refuse(fn, notConfigured);
        return;
    }
    if (!(mask & (SAP_PROTOCOL_BIT | SAP_ADDRESS_BIT))) {
        refuse(fn, "Sap Protocol and/or Sap Address not set.");
        return;
    }
    if (row().sapVertexName == nullptr || row().sapVertexName->getLen() == 0 || row().sapAddress == nullptr ||
        row().sapAddress->getLen() == 0) {
        refuse(fn, "The name of the object is blank.");
        return;
    }
    if (!_isGTM && !holdNotifySemaphore()) {
        refuse(fn, "Error in semaphore handling.");
        return;
    }
    nameFieldId = GetFid(vertexProtocol.ProtocolFieldName());
    name = textOf(row().sapVertexName);
    objectId = applVar(entry);
    char* sel = objectId != 0 && !refused(entry) ? QZwDbObjectIdToSelectionName(objectId) : nullptr;
    if (sel == nullptr) {
        objectId = nameFieldId != 0 ? QZwDbNameToObjectId(nameFieldId, name) : 0;
        if (objectId == 0 && isDelete() && !refused(entry)) objectId = applVar(entry);
    }
    free(sel);
    sapNameFieldId = GetFid(sapProtocol.ProtocolFieldName(), Selection_Name_index);
    sapAddress = textOf(row().sapAddress);
    sapObjectId = QZwDbNameToObjectId(sapNameFieldId, sapAddress);
    if (!_isGTM && !releaseNotifySemaphore()) {
        refuse(fn, "Error in semaphore handling");
        return;
    }
    if (isDelete() && sapObjectId == 0) sapObjectId = searchSapObject();
    if (objectId == 0 || (isDelete() && sapObjectId == 0) ||
        (!isDelete() && !oGetBoolField(objectId, XXMAP_isMerged_index) &&
         IsInList(objectId, static_cast<const char*>(vertexProtocol), Protocol_List_index) < 0))
        refuse(fn, "Using/providing vertex not found.");
}

QZwObjectId Sap::searchSapObject() {
    return sapNumber() == OTHER_SAP ? interfaceByPhysAddr(sapAddress) : interfaceBySap(sapAddress, sapProtocol);
}

void Sap::recordSap(QZwObjectId obj) {
    if (isProvided)
        AppendValToList(obj, sapNumber(), null_index, vertexProtocol.SAPProtocolsProvidedListFieldName(),
                        SAP_List_index, 0, qzwIntField);
    else
        addProtocol(obj, vertexProtocol, sapNumber());
}

QZwObjectId Sap::createOrChange() {
    if (!isProvided) {
        int at = IsInList(objectId, static_cast<const char*>(vertexProtocol), Protocol_List_index);
        bool present;
        std::vector<int> used = intList(objectId, lookupId(SAP_List_index), present);
        if (at >= 0 && at < static_cast<int>(used.size()) && used[at] > 0 && used[at] != sapNumber()) {
            Dbg(__FILE__, __LINE__, "Sap::createOrChange", "A vertex may not use more than one SAP.", 4);
            return static_cast<QZwObjectId>(-1);
        }
    }
    if (objectId == sapObjectId) {
        recordSap(objectId);
        return 0;
    }
    if (sapObjectId == 0) sapObjectId = searchSapObject();
    if (sapObjectId == 0 || sapObjectId == objectId) {
        if (QZwDbSetFieldStringValue(objectId, sapNameFieldId, sapAddress) < 0) QZwDebug(__FILE__, __LINE__);
        recordSap(objectId);
        return 0;
    }
    if (QZwDbSetFieldStringValue(sapObjectId, sapNameFieldId, sapAddress) < 0) QZwDebug(__FILE__, __LINE__);
    QZwObjectId survivor = objectId, absorbed = sapObjectId;
    // The object that carries the IP address survives.
    if (hasValue(sapObjectId, IP_Subnet_Mask_index)) std::swap(survivor, absorbed);
    int n1 = oGetIntField(survivor, TopM_Node_ID_index), n2 = oGetIntField(absorbed, TopM_Node_ID_index);
    if (n1 > 0 && n2 > 0 && n1 != n2) {
        QZwObjectId gone = mergeObjects(static_cast<QZwObjectId>(n1), static_cast<QZwObjectId>(n2));
        if (gone != 0) AppendValToList(survivor, static_cast<int>(gone), XXMAP_Merged_index);
    }
    mergeObjects(survivor, absorbed);
    objectId = survivor;
    recordSap(survivor);
    return absorbed;
}

void Sap::collectConnected(QZwObjectId obj, const std::string& p, std::set<std::string>& out) {
    if (!out.insert(p).second) return;
    Protocol proto(_VERTEX_NAME_BINDING, p.c_str());
    bool present;
    for (int v : intList(obj, GetFid(proto.SAPProtocolsProvidedListFieldName()), present)) {
        const char* n = Protocol::protocolToString(static_cast<vertexProtocol7603Type>(v));
        if (named(n)) collectConnected(obj, n, out);
    }
    std::vector<std::string> protos = stringList(obj, Protocol_List_index, present);
    std::vector<int> used = intList(obj, lookupId(SAP_List_index), present);
    for (size_t i = 0; i < protos.size() && i < used.size(); ++i)
        if (protos[i] == p && used[i] > 0) {
            const char* n = Protocol::protocolToString(static_cast<vertexProtocol7603Type>(used[i]));
            if (named(n)) collectConnected(obj, n, out);
        }
}

QZwObjectId Sap::splitObject(Protocol& p) {
    static const char* const fn = "Sap::splitObject";
    bool hasP, hasU;
    std::vector<std::string> protos = stringList(objectId, Protocol_List_index, hasP);
    if (!hasP) {
        Dbg(__FILE__, __LINE__, fn, "XXMAP Protocol List is not found.", 4);
        return static_cast<QZwObjectId>(-1);
    }
    std::vector<int> used = intList(objectId, lookupId(SAP_List_index), hasU);
    if (!hasU) {
        Dbg(__FILE__, __LINE__, fn, "XXMAP SAPs Used List is not found.", 4);
        return static_cast<QZwObjectId>(-1);
    }
    if (protos.size() != used.size()) {
        Dbg(__FILE__, __LINE__, fn, "Synchronization error between protocols and SAPs.", 4);
        return static_cast<QZwObjectId>(-1);
    }
    std::set<std::string> s;
    collectConnected(objectId, static_cast<char*>(p), s);
    std::string ipName = static_cast<char*>(*correlationVertexProtocol);
    bool ip = s.count(ipName) > 0;
    bool coversAll = true;
    for (const std::string& n : protos) coversAll = coversAll && s.count(n) > 0;
    if (coversAll) return static_cast<QZwObjectId>(-1);
    std::vector<std::string> moving;
    if (ip) {
        for (const std::string& n : protos)
            if (!s.count(n)) moving.push_back(n);
    } else {
        moving.assign(s.begin(), s.end());
    }
    const char* newName = ip ? static_cast<const char*>(sapAddress) : static_cast<const char*>(name);
    if (!ip && oGetEnumField(objectId, SNMP_ifType_index) == -1) oSetSelectionName(objectId, sapAddress);
    QZwObjectId fresh = oCreateObject(lookupId(Selection_Name_index), newName, nullptr);
    if (fresh == 0) return static_cast<QZwObjectId>(-1);
    InitFBL();
    SetBoolField(1, isXXMAP_index);
    SetBoolField(1, isInterface_index);
    SetBoolField(1, isVertex_index);
    oUpdateFields(fresh);
    FreeFBL();
    copyField(nullptr, Location_index, objectId, fresh);
    copyField(nullptr, TopM_Node_ID_index, objectId, fresh);
    oUnsetField(objectId, XXMAP_Merged_index);
    for (const std::string& n : moving) {
        Protocol q(_VERTEX_NAME_BINDING, n.c_str());
        transferField(q.ProtocolFieldName(), null_index, objectId, fresh);
        uncache(objectId);
        uncache(fresh);
        int at = IsInList(objectId, n.c_str(), Protocol_List_index);
        if (at >= 0) {
            for (char* f : {q.IsProtocolFieldName(), q.ManagementExtensionFieldName(), q.ManagementAddressFieldName(),
                            q.OperationalStateFieldName(), q.UnknownStatusFieldName(),
                            q.AvailabilityStatusFieldName(), q.AlarmStatusFieldName(), q.StatusFieldName(),
                            q.SAPProtocolsProvidedListFieldName()})
                transferField(f, null_index, objectId, fresh);
            int sap = removeProtocol(objectId, q);
            addProtocol(fresh, q, sap);
        }
        int number = static_cast<vertexProtocol7603Type>(q);
        if (IsInList(objectId, number, Protocol_Members_index) >= 0) {
            copyField(nullptr, TopM_Node_ID_index, objectId, fresh);
            if (RemoveValFromList(objectId, number, Protocol_Members_index) == 0 &&
                oGetEnumField(objectId, SNMP_ifType_index) == -1)
                oUnsetField(objectId, TopM_Node_ID_index);
            AppendValToList(fresh, number, Protocol_Members_index);
        }
    }
    return ip ? objectId : fresh;
}

QZwObjectId Sap::remove() {
    static const char* const fn = "Sap::remove";
    if (objectId != sapObjectId) {
        Dbg(__FILE__, __LINE__, fn, "Sap was previously removed.", 2);
        return static_cast<QZwObjectId>(-1);
    }
    if (isProvided) {
        QZwFieldId provided = GetFid(vertexProtocol.SAPProtocolsProvidedListFieldName());
        if (provided == 0 || IsInList(objectId, sapNumber(), provided) < 0) {
            Dbg(__FILE__, __LINE__, fn, "Sap not found.", 4);
            return static_cast<QZwObjectId>(-1);
        }
        RemoveValFromList(objectId, sapNumber(), provided);
    } else {
        if (IsInList(objectId, sapNumber(), SAP_List_index) < 0) return static_cast<QZwObjectId>(-1);
        addProtocol(objectId, vertexProtocol, 0);
    }
    if (IsInList(objectId, static_cast<const char*>(sapProtocol), Protocol_List_index) < 0) {
        if (sapNumber() == OTHER_SAP) {
            char* phys = oGetStringField(objectId, SNMP_ifPhysAddr_index);
            SString hex;
            hex.Equals("0x", static_cast<char*>(sapAddress), nullptr);
            bool differs = phys == nullptr || strcmp(hex, phys) != 0;
            free(phys);
            if (differs) {
                oUnsetField(objectId, sapNameFieldId);
                return static_cast<QZwObjectId>(-1);
            }
        } else if (!providesProtocol(objectId, sapProtocol)) {
            oUnsetField(objectId, sapNameFieldId);
            return static_cast<QZwObjectId>(-1);
        }
    }
    QZwObjectId result = splitObject(vertexProtocol);
    if (!(sapProtocol == *correlationVertexProtocol) && oGetEnumField(objectId, SNMP_ifType_index) != -1 &&
        GetListLength(objectId, Protocol_List_index) == 1) {
        addProtocol(objectId, *correlationVertexProtocol, 0);
        oUnsetField(objectId, sapNameFieldId);
        oUnsetField(objectId, Location_index);
    }
    return result;
}
