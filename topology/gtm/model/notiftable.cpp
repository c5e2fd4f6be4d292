// The table of current builders and how a handler finds the part of the
// builder that carries its class's attributes.
#include "gtmnotif.h"

NotifBuilder* _notifTable[NOTIF_SLOTS];

void InitNotifTable() {
    // Slots 6, 16, 17 and 18 stay null: graphs have no state change, SAPs
    // only a deletion.
    static const int kOrder[] = {13, 12, 15, 14, 5, 4, 7, 1, 0, 3, 2, 9, 8, 11, 10, 19};
    for (int slot : kOrder)
        if (_notifTable[slot] == nullptr) _notifTable[slot] = NewNotifBuilder(slot);
}

int GetClassName(ObjectLstSet& objectClass) {
    if (objectClass.length() == 0) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), "HandleNotif: GetClassName");
        return UNKNOWN_CLASS_ID;
    }
    // The set holds each class code in the element pointer itself.
    return static_cast<int>(reinterpret_cast<intptr_t>(objectClass.getFirst()));
}

NotifBuilder* GetNotifPtr(int slot, Dn* dn) {
    if (slot < 0 || slot >= NOTIF_SLOTS || _notifTable[slot] == nullptr) return nullptr;
    NotifBuilder* b = _notifTable[slot];
    if (b->builderLink != nullptr && b->builderLink != dn) {
        pushNotifObject(slot);
        b = _notifTable[slot];
        // A push that found no memory for a fresh builder leaves the
        // holding one in place: the change is not recorded rather than
        // mixed with another object's.
        if (b == nullptr || b->builderLink != nullptr) return nullptr;
    }
    b->builderLink = dn;
    return b;
}

namespace {

typedef void* (*CastFn)(void*, int);

// Per row, the cast of each kind; null where the row has no builder.
const CastFn kCasts[5][4] = {
    {OCCastVertex, AVCCastVertex, SCCastVertex, ODCastVertex},
    {OCCastGraph, AVCCastGraph, nullptr, ODCastGraph},
    {OCCastSimpleConnection, AVCCastSimpleConnection, SCCastSimpleConnection, ODCastSimpleConnection},
    {OCCastArc, AVCCastArc, SCCastArc, ODCastArc},
    {nullptr, nullptr, nullptr, ODCastSap},
};

int rowOf(int classCode) {
    switch (classCode) {
        case VERTEX7603_ID: return NOTIF_VERTEX_ROW;
        case GRAPH7603_ID: return NOTIF_GRAPH_ROW;
        case SIMPLE_CONNECTION7603_ID: return NOTIF_SIMPLE_CONN_ROW;
        case ARC7603_ID: return NOTIF_ARC_ROW;
        case SAP2_ID: return NOTIF_SAP_ROW;
        default: return -1;
    }
}

void* failed() {
    GtmError(0, "HandleNotif: GetNotifPtr");
    return nullptr;
}

template <class Root>
void* partFor(int kind, Root* object, int classCode, bool held = false) {
    if (_notifTable[notifSlot(NOTIF_VERTEX_ROW, NOTIF_AVC)] == nullptr || object == nullptr) return failed();
    ObjectLstSet classes;
    object->handleObjectClass(GET, classes);
    int objectClass = GetClassName(classes);
    // The codes stay the object's.
    classes.restart();
    Dn* dn = GetDN(object);
    int row = rowOf(objectClass);
    if (row < 0) return failed();
    if (kind < NOTIF_OC || kind > NOTIF_OD || kCasts[row][kind] == nullptr) return nullptr;
    NotifBuilder* b = held ? _notifTable[row * 4 + kind] : GetNotifPtr(row * 4 + kind, dn);
    // The name is only compared: a part asking as its object goes may hold
    // a name already released.
    if (b == nullptr || (held && (dn == nullptr || b->builderLink != dn))) return nullptr;
    // The cast takes the builder as its most derived class.
    return kCasts[row][kind](dynamic_cast<void*>(b), classCode);
}

}  // namespace

void* GetNotifPtr(int kind, Top* object, int classCode) { return partFor(kind, object, classCode); }
void* GetNotifPtr(int kind, CTop* object, int classCode) { return partFor(kind, object, classCode); }
void* HeldNotifPtr(int kind, Top* object, int classCode) { return partFor(kind, object, classCode, true); }
