// Member-table rows and the merge of two boxes that are one device.
#include <cstdlib>

#include "Member.h"
#include "vadodebug.h"

namespace {

enum : attributeBitmap { LABEL_BIT = 128 };

bool hasHostname(QZwObjectId obj) {
    char* h = QZwDbObjectIdToHostname(obj);
    bool has = h != nullptr;
    free(h);
    return has;
}

bool named(Protocol& p) {
    const char* n = p;
    return n != nullptr && *n != '\0';
}

}  // namespace

Member::Member(Entry* e)
    : TableRow(e),
      protocol(e->getRow().membersEntry.memberProtocol),
      componentProtocol(static_cast<nameBinding7603Type>(e->getRow().membersEntry.memberNameBinding),
                        e->getRow().membersEntry.memberComponentProtocol) {
    static const char* const fn = "Member::Member";
    if (!named(protocol) || !named(componentProtocol)) {
        refuse(fn, notConfigured);
        return;
    }
    if (row().memberName == nullptr || row().memberName->getLen() == 0 || row().memberComponentName == nullptr ||
        row().memberComponentName->getLen() == 0) {
        refuse(fn, "The name of the object is blank.");
        return;
    }
    resolveObjectId(GetFid(protocol.ProtocolFieldName()), row().memberName);
    if (objectId != 0) {
        componentFieldId = GetFid(componentProtocol.ProtocolFieldName());
        componentName = row().memberComponentName != nullptr ? static_cast<char*>(*row().memberComponentName) : "";
        componentId = find(componentFieldId, componentName);
    }
    if (objectId == 0 || componentId == 0)
        refuse(fn, isDelete() ? nullptr : "Member or Member Component object not found.");
}

QZwObjectId Member::createOrChange() {
    if (oGetBoolField(objectId, isBox_index) && oGetBoolField(componentId, isVertex_index)) {
        int node = oGetIntField(componentId, TopM_Node_ID_index);
        AppendValToList(componentId, static_cast<int>(static_cast<vertexProtocol7603Type>(componentProtocol)),
                        Protocol_Members_index);
        if (node > 0) {
            if (static_cast<QZwObjectId>(node) != objectId) mergeBoxes(static_cast<QZwObjectId>(node), objectId);
            return objectId;
        }
        oSetIntFieldI(componentId, static_cast<int>(objectId), TopM_Node_ID_index);
    }
    if ((entry->getValidAttributes() & LABEL_BIT) && row().memberLabel != nullptr && row().memberLabel->getLen() > 0)
        oSetSelectionName(componentId, static_cast<char*>(*row().memberLabel));
    return objectId;
}

QZwObjectId Member::remove() {
    int node = oGetIntField(componentId, TopM_Node_ID_index);
    if (node > 0 && oGetBoolField(objectId, isBox_index)) {
        if (static_cast<QZwObjectId>(node) != objectId) {
            Dbg(__FILE__, __LINE__, "Member::remove",
                "Member Component was not added correctly.  Attempting to recover.", 2);
            mergeBoxes(static_cast<QZwObjectId>(node), objectId);
        }
        int left = RemoveValFromList(componentId,
                                     static_cast<int>(static_cast<vertexProtocol7603Type>(componentProtocol)),
                                     Protocol_Members_index);
        if (left == 0 && oGetEnumField(componentId, SNMP_ifType_index) == -1)
            oUnsetField(componentId, TopM_Node_ID_index);
    }
    return objectId;
}

QZwObjectId Member::mergeBoxes(QZwObjectId a, QZwObjectId b) {
    bool bHost = hasHostname(b);
    QZwObjectId target = bHost ? b : a;
    QZwObjectId source = bHost ? a : b;
    if (bHost) {
        QZwFieldId boxName = GetFid(correlationBoxProtocol->ProtocolFieldName());
        char* v = boxName != 0 ? oGetStringField(source, null_index, nullptr, boxName) : nullptr;
        if (v != nullptr) oUnsetField(target, boxName);
        free(v);
    }
    QZwObjectId merged = mergeObjects(target, source);
    if (merged == source) {
        QZwObjectIdList* l = SearchForObjects(1, TopM_Node_ID_index, static_cast<int>(source));
        for (int i = 0; l != nullptr && i < l->count; ++i)
            oSetIntFieldI(l->object_ids[i], static_cast<int>(target), TopM_Node_ID_index);
        QZwDbFreeObjectIdList(l);
    }
    return merged;
}
