// The list entries of the vertex, connection and arc change builders: a
// vertex's SAP rows, a connection's underlying connections and an arc's
// components, one entry per changed element.
#include <new>

#include "gtmconv.h"
#include "notifutil.h"

using namespace gtmnotif;

namespace {

// The element and the notification of a list entry; an internal error
// when the bit is set with both lists empty.
IndexElement* listElement(const IndexChange& change, gtmNotification& kind, const char* label) {
    auto* el = static_cast<IndexElement*>(changedElement(change.oldList, change.newList, kind));
    if (el == nullptr) GtmError(gtmCode(GTM_INTERNAL_ERROR), label);
    return el;
}

Entry* listEntry(EntryLst& list, tableIds table, gtmNotification kind, const char* label) {
    Entry* e = newEntry(list, table, label);
    if (e == nullptr) return nullptr;
    e->setNotifId(kind);
    return e;
}

}  // namespace

void Vertex7603AVC::buildListEntry(EntryLst& list) {
    static const char kLabel[] = "Vertex7603AVC: buildTrap";
    gtmNotification kind;
    IndexElement* el = listElement(sapIndex, kind, kLabel);
    if (el == nullptr) return;
    Entry* e = listEntry(list, sapTableId, kind, kLabel);
    if (e == nullptr) return;
    e->setNameBinding(SAP_NAME_BINDING);
    sapEntryType& row = e->getRowAddr()->sapEntry;
    if (DnToIndexVertexTable(builderLink, &row.sapVertexProtocol, &row.sapVertexName) == 0) addBits(*e, 0x3);
    else GtmForwardError(kLabel);
    if (el->flags & INDEX_ID) { row.sapVertexIndexId = el->indexId; addBits(*e, 0x4); }
    if (el->flags & INDEX_DN) {
        if (DnToIndexSapTable(el->dn, &row.sapProtocol, &row.sapAddress) == 0) addBits(*e, 0x18);
        else GtmForwardError(kLabel);
    }
    if (el->flags & INDEX_TYPE) { row.sapType = el->type; addBits(*e, 0x40); }
    if (el->flags & INDEX_SERVICE_TYPE) { row.sapServiceType = el->serviceType; addBits(*e, 0x20); }
}

void SimpleConnection7603AVC::buildListEntry(EntryLst& list) {
    static const char kLabel[] = "SimpleConnection7603AVC: buildTrap";
    gtmNotification kind;
    IndexElement* el = listElement(underlying, kind, kLabel);
    if (el == nullptr) return;
    Entry* e = listEntry(list, ulConnectionTableId, kind, kLabel);
    if (e == nullptr) return;
    ulConnectionEntryType& row = e->getRowAddr()->ulConnectionEntry;
    long binding = INVALID_NAME_BINDING;
    if (DnToIndexSimpleConnTable(builderLink, &row.ulcEndpointProtocol, &row.ulcEndpointName, &row.ulcEndpointId,
                                 &binding) == 0)
        addBits(*e, 0x7);
    else
        GtmForwardError(kLabel);
    e->setNameBinding(static_cast<nameBinding7603Type>(binding));
    row.ulcIndexId = el->indexId;
    addBits(*e, 0x8);
    if (el->flags & INDEX_TYPE) { row.ulcType = el->type; addBits(*e, 0x10); }
    if (el->flags & INDEX_KIND) { row.underlyingConnectionKind = el->kind; addBits(*e, 0x20); }
    if (el->flags & INDEX_DN) {
        if (DnToIndexSimpleConnTable(el->dn, &row.uconnEndpointProtocol, &row.uconnEndpointName,
                                     &row.uconnSimpleConnId, &row.uconnNameBinding) == 0)
            addBits(*e, 0x3c0);
        else
            GtmForwardError(kLabel);
    }
    if (el->flags & INDEX_NEXT_SERIAL) { row.nextSerialulcIndexId = el->nextSerialIndexId; addBits(*e, 0x400); }
    // A next connection whose name does not convert leaves its fields
    // unmarked: no empty name goes out as valid.
    if (el->flags & INDEX_NEXT_SERIAL_DN) {
        if (DnToIndexSimpleConnTable(el->nextSerialDn, &row.nextSerialEndpointProtocol, &row.nextSerialEndpointName,
                                     &row.nextSerialSimpleConnId, &row.nextSerialNameBinding) == 0)
            addBits(*e, 0x7800);
        else
            GtmForwardError(kLabel);
    }
    if (el->flags & INDEX_LABEL) { row.ulcLabel = &el->label; addBits(*e, 0x8000); }
    if (el->flags & INDEX_ICON) { row.ulcIcon = &el->icon; addBits(*e, 0x10000); }
}

void Arc7603AVC::buildListEntry(EntryLst& list) {
    static const char kLabel[] = "Arc7603AVC: buildTrap";
    gtmNotification kind;
    IndexElement* el = listElement(components, kind, kLabel);
    if (el == nullptr) return;
    Entry* e = listEntry(list, ulArcTableId, kind, kLabel);
    if (e == nullptr) return;
    ulArcEntryType& row = e->getRowAddr()->ulArcEntry;
    long binding = INVALID_NAME_BINDING;
    if (DnToIndexArcTable(builderLink, &row.ulaAendpointProtocol, &row.ulaAendpointName, &row.ulaZendpointProtocol,
                          &row.ulaZendpointName, &row.ulaArcIndexId, &binding) == 0)
        addBits(*e, 0x1f);
    else
        GtmForwardError(kLabel);
    e->setNameBinding(static_cast<nameBinding7603Type>(binding));
    if (el->flags & INDEX_ID) { row.ulaIndexId = el->indexId; addBits(*e, 0x20); }
    if (el->flags & INDEX_DN) {
        if (DnToIndexArcTable(el->dn, &row.uconnAendpointProtocol, &row.uconnAendpointName,
                              &row.uconnZendpointProtocol, &row.uconnZendpointName, &row.uconnArcIndexId,
                              &row.uconnNameBinding) == 0)
            addBits(*e, 0x39c0);
        else
            GtmForwardError(kLabel);
    }
    if (el->flags & INDEX_KIND) { row.underlyingArcKind = el->kind; addBits(*e, 0x400); }
    if (el->flags & INDEX_NEXT_SERIAL) { row.nextSerialUlaIndexId = el->nextSerialIndexId; addBits(*e, 0x4000); }
    // As for connections: an unconverted next arc is not marked valid.
    if (el->flags & INDEX_NEXT_SERIAL_DN) {
        if (DnToIndexArcTable(el->nextSerialDn, &row.nextSerialAendpointProtocol, &row.nextSerialAendpointName,
                              &row.nextSerialZendpointProtocol, &row.nextSerialZendpointName,
                              &row.nextSerialArcIndexId, &row.nextSerialNameBinding) == 0)
            addBits(*e, 0x1f8000);
        else
            GtmForwardError(kLabel);
    }
    if (el->flags & INDEX_LABEL) { row.ulaLabel = &el->label; addBits(*e, 0x200000); }
    if (el->flags & INDEX_ICON) { row.ulaIcon = &el->icon; addBits(*e, 0x400000); }
    if (el->flags & INDEX_TYPE) { row.ulaType = el->type; addBits(*e, 0x200); }
    addBits(*e, SetPerformanceBits((el->flags & INDEX_DN) ? el->dn : nullptr));
}
