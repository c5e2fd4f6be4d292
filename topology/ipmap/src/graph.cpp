// Graph-table rows.
#include <cstdlib>
#include <vector>

#include "Graph.h"
#include "NotifySemaphore.h"
#include "vadodebug.h"

namespace {

enum : attributeBitmap {
    LAYOUT_BIT = 8, LOCATION_BIT = 32, MGMT_EXT_BIT = 128, MGMT_ADDR_BIT = 256, ROOT_BIT = 1024, LABEL_BIT = 2048
};

bool hasHostname(QZwObjectId obj) {
    char* h = QZwDbObjectIdToHostname(obj);
    bool has = h != nullptr;
    free(h);
    return has;
}

bool nonEmpty(OctetString* s) { return s != nullptr && s->getLen() > 0; }

}  // namespace

const char* Graph::entryLabel(Entry* e) {
    static SString* text = new SString;
    graphEntryType& g = e->getRow().graphEntry;
    OctetString* s = (e->getValidAttributes() & LABEL_BIT) && nonEmpty(g.label) ? g.label : g.graphName;
    *text = s != nullptr ? static_cast<char*>(*s) : "";
    return static_cast<char*>(*text);
}

Graph::Graph(Entry* e) : TableRow(e), protocol(e->getRow().graphEntry.graphProtocol) {
    static const char* const fn = "Graph::Graph";
    // An entry without its name (or without the name's valid bit) names no
    // object: one made under an empty name would collect every such entry.
    if (refuseUnnamed(fn, protocol, row().graphName)) return;
    if (_isGTM && !holdNotifySemaphore()) {
        refuse(fn, "Error in semaphore handling");
        return;
    }
    QZwFieldId fid = GetFid(protocol.ProtocolFieldName(), Selection_Name_index);
    if (isGraph()) {
        resolveObjectId(fid, row().graphName);
    } else {
        nameFieldId = fid;
        name = row().graphName != nullptr ? static_cast<char*>(*row().graphName) : "";
        objectId = find(nameFieldId, name);
        if (objectId == 0 && isDelete() && !refused(entry)) objectId = applVar(entry);
    }
    if (objectId != 0 && isCreate()) oUnsetField(objectId, XXMAP_isDeleted_index);
    if (_isGTM && !releaseNotifySemaphore()) {
        refuse(fn, "Error in semaphore handling");
        return;
    }
    if (objectId == 0 && !isCreate()) refuse(fn, isDelete() ? nullptr : "Graph object not found.");
}

QZwObjectId Graph::createOrChange() {
    if (objectId == 0) {
        objectId = createObject();
        if (objectId == 0) return static_cast<QZwObjectId>(-1);
    }
    attributeBitmap mask = entry->getValidAttributes();
    InitFBL();
    if (isCreate()) {
        bool box = !isGraph();
        SetBoolField(1, isXXMAP_index);
        SetBoolField(box, isNode_index);
        SetBoolField(box, isBox_index);
        SetBoolField(!box, isGraph_index);
        if (!box) {
            SetStringField(static_cast<char*>(protocol), XXMAP_Protocol_index);
        } else {
            AppendValToList(objectId, static_cast<const char*>(protocol), Protocol_List_index);
            if (protocol == *correlationBoxProtocol) SetBoolField(1, XXMAP_isIP_index);
        }
        SetBoolField(1, protocol.IsProtocolFieldName(), isSNMPSupported_index);
    }
    oUnsetField(objectId, XXMAP_isDeleted_index);
    if (mask & LABEL_BIT) {
        const char* label = octetStringText(row().label, name, 1);
        if (row().type != BOX_7603 || !hasHostname(objectId)) setSelectionName(label);
    }
    // The texts stay alive in these until the list is written.
    SString ext, addr, loc;
    if ((mask & MGMT_EXT_BIT) && nonEmpty(row().managementExtension)) {
        ext = static_cast<char*>(*row().managementExtension);
        SetStringField(ext, protocol.ManagementExtensionFieldName(), Location_index);
    }
    if ((mask & MGMT_ADDR_BIT) && nonEmpty(row().managementAddr)) {
        addr = static_cast<char*>(*row().managementAddr);
        SetStringField(addr, protocol.ManagementAddressFieldName(), Location_index);
    }
    if (mask & ROOT_BIT) {
        if (row().isRoot == TRUE_7603)
            SetBoolField(1, isRootGraph_index);
        else
            oUnsetField(objectId, isRootGraph_index);
    }
    if ((mask & LOCATION_BIT) && nonEmpty(row().graphLocation)) {
        loc = static_cast<char*>(*row().graphLocation);
        SetStringField(loc, Location_index);
    }
    if (mask & LAYOUT_BIT) {
        int stored = oGetEnumField(objectId, XXMAP_Layout_Algorithm_index);
        if (stored <= 0 || stored == row().layoutAlgorithm)
            SetEnumField(static_cast<int>(row().layoutAlgorithm), XXMAP_Layout_Algorithm_index);
        else
            Dbg(__FILE__, __LINE__, "Graph::createOrChange",
                "Cannot change the layout algorithm of a Graph.  Changing layout algorithms is not supported.", 4);
    }
    updateFields();
    FreeFBL();
    return objectId;
}

QZwObjectId Graph::remove() {
    removeFromObject(objectId, protocol);
    return objectId;
}

void Graph::removeFromObject(QZwObjectId obj, Protocol& p) {
    bool ip = p == *correlationVertexProtocol;
    std::vector<QZwFieldId> unset;
    auto collect = [&unset](QZwFieldId id) {
        if (id != 0) unset.push_back(id);
    };
    if (!hasHostname(obj)) {
        if (RemoveValFromList(obj, static_cast<const char*>(p), Protocol_List_index, null_index) == 0) {
            oKillObject(obj);
            return;
        }
        collect(GetFid(p.ProtocolFieldName()));
        collect(GetFid(p.IsProtocolFieldName()));
    } else if (GetListLength(obj, Protocol_List_index) > 1) {
        for (findex i : {isXXMAP_index, XXMAP_isMerged_index, XXMAP_isDeleted_index, XXMAP_Merged_index,
                         XXMAP_Protocol_index, XXMAP_Layout_Algorithm_index, XXMAP_Merged_By_IP_index, isBox_index,
                         isGraph_index, Location_index})
            collect(lookupId(i));
        if (!ip) {
            collect(GetFid(p.ProtocolFieldName()));
            collect(GetFid(p.IsProtocolFieldName()));
        }
    }
    if (ip) collect(lookupId(XXMAP_isIP_index));
    collect(GetFid(p.ManagementExtensionFieldName()));
    collect(GetFid(p.ManagementAddressFieldName()));
    collect(GetFid(p.BogusFieldName()));
    RemoveValFromList(obj, static_cast<const char*>(p), Protocol_List_index, null_index);
    uncache(obj);
    QZwFieldIdList ids{static_cast<int>(unset.size()), unset.data()};
    if (!unset.empty() && QZwDbUnsetFieldValues(obj, &ids) != 1) QZwDebug(__FILE__, __LINE__);
}
