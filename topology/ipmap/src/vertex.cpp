// Vertex-table rows.
#include <arpa/inet.h>

#include <cstdlib>
#include <vector>

#include "NotifySemaphore.h"
#include "vadodebug.h"
#include "xVertex.h"

namespace {

// Applies vertex-table rows to the objects that stand for the vertices. The constructor settles
// the protocol, name and object, or refuses the row; createOrChange() then finds or makes the
// object, writes the fields the row marks as valid and ends in changeStatus(). remove() takes one
// protocol off the object and deletes the object only when it has no interface type and no
// protocol left.
enum : attributeBitmap {
    LABEL_BIT = 8, LOCATION_BIT = 32, MGMT_EXT_BIT = 64, MGMT_ADDR_BIT = 128, OP_BIT = 512, UNKNOWN_BIT = 1024,
    AVAIL_BIT = 2048, ALARM_BIT = 4096
};

bool nonEmpty(OctetString* s) { return s != nullptr && s->getLen() > 0; }

// Tests presence, not content: a field stored as false still counts as having a value.
bool hasValue(QZwObjectId obj, QZwFieldId fid) {
    QZwFieldValue* v = QZwDbGetFieldValue(obj, fid);
    bool has = v != nullptr;
    QZwDbFreeFieldValue(v);
    return has;
}

}  // namespace

xVertex::xVertex(Entry* e) : TableRow(e), protocol(static_cast<int>(e->getRow().vertexEntry.vertexProtocol)) {
    static const char* const fn = "xVertex::xVertex";
    if (refuseUnnamed(fn, protocol, row().vertexName)) return;
    nameFieldId = GetFid(protocol.ProtocolFieldName(), Selection_Name_index);
    name = static_cast<char*>(*row().vertexName);
    // With _isGTM set, the semaphore is held just for the lookup by name. Failing to take or
    // release it refuses the row.
    if (_isGTM && !holdNotifySemaphore()) {
        refuse(fn, "Error in semaphore handling");
        return;
    }
    objectId = find(nameFieldId, name);
    if (_isGTM && !releaseNotifySemaphore()) {
        refuse(fn, "Error in semaphore handling");
        return;
    }
    // A delete whose name finds nothing falls back on the id carried by the entry, unless the
    // entry was refused.
    if (objectId == 0 && isDelete() && !refused(entry)) objectId = applVar(entry);
    if (objectId != 0 || isCreate()) {
        statusFieldId = GetFid(protocol.StatusFieldName(), Status_index);
        return;
    }
    // A delete without an object is refused without a log line; a change without one is logged. A
    // create never gets here, since it may make its object later.
    refuse(fn, isDelete() ? nullptr : "Vertex object not found.");
}

// An interface already known by this name and protocol is reused, so that no second object is
// created for it.
QZwObjectId xVertex::interfaceOrNew() {
    QZwObjectId obj = interfaceBySap(name, protocol);
    return obj != 0 ? obj : createObject();
}

QZwObjectId xVertex::createOrChange() {
    // The old object has to give up its name before interfaceOrNew() runs, since the replacement
    // is looked up or created under that same name.
    if (objectId != 0 && hasValue(objectId, lookupId(XXMAP_isDeleted_index))) {
        // The old object keeps its history under a name of its own; the name
        // goes to the object that stands for the vertex now.
        oSetSelectionName(objectId, "Garbage");
        char* garbage = QZwDbGetUniqObjectName(nameFieldId, "Garbage");
        if (garbage != nullptr) {
            if (QZwDbSetFieldStringValue(objectId, nameFieldId, garbage) < 0) QZwDebug(__FILE__, __LINE__);
            free(garbage);
        }
        uncache(objectId);
        objectId = interfaceOrNew();
    } else if (objectId == 0) {
        objectId = interfaceOrNew();
    }
    // process() stores this value in the entry, which gives it the same mark as refuse().
    if (objectId == 0) return static_cast<QZwObjectId>(-1);
    attributeBitmap mask = entry->getValidAttributes();
    InitFBL();
    if (isCreate()) {
        SetBoolField(1, isXXMAP_index);
        SetBoolField(1, protocol.IsProtocolFieldName(), isSNMPSupported_index);
        if (protocol == *correlationVertexProtocol) SetBoolField(1, XXMAP_isIP_index);
        SetBoolField(1, isInterface_index);
        SetBoolField(1, isVertex_index);
    }
    // The field is unset, not written as false, because hasValue() would take a stored false for a
    // deleted object.
    oUnsetField(objectId, XXMAP_isDeleted_index);
    // The label becomes the selection name only for an object with no interface type, where the
    // field reads -1. An empty label falls back on the vertex name.
    if ((mask & LABEL_BIT) && oGetEnumField(objectId, SNMP_ifType_index) == -1)
        setSelectionName(octetStringText(row().label, name, 1));
    // Declared outside the blocks below so that the texts still exist when updateFields() runs.
    SString ext, addr, loc;
    if ((mask & MGMT_EXT_BIT) && nonEmpty(row().managementExtension)) {
        ext = static_cast<char*>(*row().managementExtension);
        SetStringField(ext, protocol.ManagementExtensionFieldName(), Location_index);
    }
    if ((mask & MGMT_ADDR_BIT) && nonEmpty(row().managementAddr)) {
        addr = static_cast<char*>(*row().managementAddr);
        SetStringField(addr, protocol.ManagementAddressFieldName(), Location_index);
        // An address the device is reached by is its "IP Address", as the IP
        // map's objects carry theirs: what its events are found by.
        in_addr dotted{};
        if (inet_pton(AF_INET, static_cast<char*>(addr), &dotted) == 1)
            SetStringField(addr, GetFid("IP Address"));
    }
    if ((mask & LOCATION_BIT) && nonEmpty(row().vertexLocation)) {
        loc = static_cast<char*>(*row().vertexLocation);
        SetStringField(loc, Location_index);
    }
    updateFields();
    FreeFBL();
    // With -1 a newly listed protocol gets access point 0, while one already listed keeps what it
    // has.
    addProtocol(objectId, protocol, -1);
    return changeStatus();
}

QZwObjectId xVertex::changeStatus() {
    vertexEntryType& r = row();
    return setStatusFields(protocol, static_cast<int>(r.operationalState), static_cast<int>(r.unknownStatus),
                           static_cast<int>(r.availabilityStatus), static_cast<int>(r.alarmStatus),
                           entry->getValidAttributes(), OP_BIT, UNKNOWN_BIT, AVAIL_BIT, ALARM_BIT);
}

// The id is returned even if the object has just been deleted, so the entry still tells which one
// it was.
QZwObjectId xVertex::remove() {
    removeVertexProtocol(objectId, protocol);
    return objectId;
}

void xVertex::removeVertexProtocol(QZwObjectId obj, Protocol& p) {
    std::vector<QZwFieldId> unset;
    // An id of 0 means the field is not known and must not reach the unset call.
    auto collect = [&unset](QZwFieldId id) {
        if (id != 0) unset.push_back(id);
    };
    bool ip = p == *correlationVertexProtocol;
    if (oGetEnumField(obj, SNMP_ifType_index) == -1) {
        removeProtocol(obj, p);
        // The protocol is already off the list here, so a length of 0 means it was the last one.
        // The object then goes as a whole and no field needs unsetting.
        if (GetListLength(obj, Protocol_List_index) == 0) {
            oKillObject(obj);
            return;
        }
        if (RemoveValFromList(obj, static_cast<int>(static_cast<vertexProtocol7603Type>(p)),
                              Protocol_Members_index) == 0)
            collect(lookupId(TopM_Node_ID_index));
        // The name field stays while a remaining protocol still provides this one. The test relies
        // on removeProtocol() having run, or the protocol's own entries would be searched too.
        if (!providesProtocol(obj, p)) collect(GetFid(p.ProtocolFieldName()));
        collect(GetFid(p.StatusFieldName()));
        collect(GetFid(p.IsProtocolFieldName()));
    } else if (GetListLength(obj, Protocol_List_index) == 1) {
        for (findex i : {isXXMAP_index, XXMAP_isMerged_index, XXMAP_isDeleted_index, XXMAP_Merged_index,
                         XXMAP_Merged_By_IP_index, Location_index})
            collect(lookupId(i));
        // For the correlation protocol these three fields stay on the interface; only its IP mark
        // and the fields collected below go.
        if (!ip) {
            collect(GetFid(p.StatusFieldName()));
            collect(GetFid(p.IsProtocolFieldName()));
            collect(GetFid(p.ProtocolFieldName()));
        }
    }
    if (ip) collect(lookupId(XXMAP_isIP_index));
    for (char* n : {p.SAPProtocolsProvidedListFieldName(), p.ManagementExtensionFieldName(),
                    p.ManagementAddressFieldName(), p.OperationalStateFieldName(), p.UnknownStatusFieldName(),
                    p.AvailabilityStatusFieldName(), p.AlarmStatusFieldName(), p.BogusFieldName()})
        collect(GetFid(n));
    QZwFieldIdList ids{static_cast<int>(unset.size()), unset.data()};
    // All collected fields go in one call, which is skipped when there are none.
    if (!unset.empty() && QZwDbUnsetFieldValues(obj, &ids) != 1) QZwDebug(__FILE__, __LINE__);
}
