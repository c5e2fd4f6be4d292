// The common attributes' share of the builders.
#include <cstdlib>
#include <new>

#include "gtmnotif.h"

// Copies the common attributes from the builders into table rows, makes builders by slot number
// and empties them again. A change builder fills only the columns in its mask and adds their valid
// bits, with type falling back to 1, while a creation builder fills all five. Rows receive
// pointers, not copies of the texts, so the texts must outlive the use of the row. The old texts
// belong to the change builder, the new ones to the object.
void Common7603AVC::setRowValues(int& type, OctetString*& label, OctetString*& icon, OctetString*& extension,
                                 OctetString*& addr, Entry& e, const CommonRowBits& bits) const {
    attributeBitmap valid = e.getValidAttributes();
    type = 1;
    if (mask & COMMON_TYPE_CHANGED) { type = newValues.type; valid |= bits.type; }
    if (mask & COMMON_LABEL_CHANGED) { label = newValues.label; valid |= bits.label; }
    if (mask & COMMON_ICON_CHANGED) { icon = newValues.icon; valid |= bits.icon; }
    if (mask & COMMON_EXTENSION_CHANGED) { extension = newValues.managementExtension; valid |= bits.extension; }
    if (mask & COMMON_ADDR_CHANGED) { addr = newValues.managementAddr; valid |= bits.addr; }
    e.setValidAttributes(valid);
}

// Only for values that own their texts, such as a change builder's oldValues. A newValues pointer
// leads to a member of the object and must never be deleted. Null texts are fine, and the final
// reset makes a repeated call harmless.
void releaseCommonValues(Common7603Values& v) {
    delete v.label;
    delete v.icon;
    delete v.managementExtension;
    delete v.managementAddr;
    v = Common7603Values();
}

void Common7603AVC::restart() {
    // The new texts stay the object's; the replaced ones were handed over.
    releaseCommonValues(oldValues);
    newValues = Common7603Values();
    mask = 0;
}

void Common7603OC::setRowValues(int& type, OctetString*& label, OctetString*& icon, OctetString*& extension,
                                OctetString*& addr) const {
    type = values.type;
    label = values.label;
    icon = values.icon;
    extension = values.managementExtension;
    addr = values.managementAddr;
}

// All callers share this one object, so none may delete it or write to it.
OctetString* nullOctetString() {
    static OctetString empty;
    return &empty;
}

// A slot is four times the row plus the kind of notification. Null means either that memory ran
// out or that the pair has no builder, as for a graph's state change.
NotifBuilder* NewNotifBuilder(int slot) {
    switch (slot) {
    case NOTIF_VERTEX_ROW * 4 + NOTIF_OC: return new (std::nothrow) Vertex7603OC;
    case NOTIF_VERTEX_ROW * 4 + NOTIF_AVC: return new (std::nothrow) Vertex7603AVC;
    case NOTIF_VERTEX_ROW * 4 + NOTIF_SC: return new (std::nothrow) Vertex7603SC;
    case NOTIF_VERTEX_ROW * 4 + NOTIF_OD: return new (std::nothrow) Vertex7603OD;
    case NOTIF_GRAPH_ROW * 4 + NOTIF_OC: return new (std::nothrow) Graph7603OC;
    case NOTIF_GRAPH_ROW * 4 + NOTIF_AVC: return new (std::nothrow) Graph7603AVC;
    case NOTIF_GRAPH_ROW * 4 + NOTIF_OD: return new (std::nothrow) Graph7603OD;
    case NOTIF_ARC_ROW * 4 + NOTIF_OC: return new (std::nothrow) Arc7603OC;
    case NOTIF_ARC_ROW * 4 + NOTIF_AVC: return new (std::nothrow) Arc7603AVC;
    case NOTIF_ARC_ROW * 4 + NOTIF_SC: return new (std::nothrow) Arc7603SC;
    case NOTIF_ARC_ROW * 4 + NOTIF_OD: return new (std::nothrow) Arc7603OD;
    case NOTIF_SIMPLE_CONN_ROW * 4 + NOTIF_OC: return new (std::nothrow) SimpleConnection7603OC;
    case NOTIF_SIMPLE_CONN_ROW * 4 + NOTIF_AVC: return new (std::nothrow) SimpleConnection7603AVC;
    case NOTIF_SIMPLE_CONN_ROW * 4 + NOTIF_SC: return new (std::nothrow) SimpleConnection7603SC;
    case NOTIF_SIMPLE_CONN_ROW * 4 + NOTIF_OD: return new (std::nothrow) SimpleConn7603OD;
    case NOTIF_SAP_ROW * 4 + NOTIF_OD: return new (std::nothrow) Sap2OD;
    default: return nullptr;
    }
}

// The id is freed as C memory and the name through releaseDn; nulling both lets restart run again.
void Sap2OD::restart() {
    free(sapId);
    sapId = nullptr;
    if (builderLink != nullptr) releaseDn(builderLink);
    builderLink = nullptr;
}
