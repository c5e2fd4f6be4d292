// The simple connection's builders: its creation, attribute change, state
// change and deletion entries of the simple-connection table.
#include "gtmconv.h"
#include "gtmnotif.h"
#include "notifutil.h"

namespace {

// These two sets of bits together make up the 0x7f18 that the creation entry marks at once: the
// common ones add up to 0x718 and the function ones to 0x7800. A new column bit has to go into
// both places.
constexpr CommonRowBits kConnCommonBits = {0x8, 0x10, 0x400, 0x100, 0x200};
constexpr FunctionRowBits kConnFunctionBits = {0x800, 0x2000, 0x4000, 0x1000};

// A new entry of the simple-connection table keyed by the builder's
// connection, appended even when the key does not convert (then with
// binding 12, traced unless the caller says not to).
Entry* connEntry(EntryLst& list, Dn* dn, const char* label, bool traceFailure = true) {
    Entry* e = gtmnotif::newEntry(list, simpleConnTableId, label);
    if (e == nullptr) return nullptr;
    simpleConnectionEntryType& row = e->getRowAddr()->simpleConnectionEntry;
    long index = 0;
    long binding = INVALID_NAME_BINDING;
    // The index and the three key bits are set only after a successful conversion, so a row
    // without a usable key never claims one. Callers get the entry either way and need to test
    // only for null.
    if (DnToIndexSimpleConnTable(dn, &row.localEndpointProtocol, &row.localEndpointName, &index, &binding) == 0) {
        row.simpleConnIndexId = index;
        e->setValidAttributes(e->getValidAttributes() | 0x7);
        e->setNameBinding(static_cast<nameBinding7603Type>(binding));
    } else {
        e->setNameBinding(INVALID_NAME_BINDING);
        if (traceFailure) GtmForwardError(label);
    }
    return e;
}

// The partner fields of a named partner: their bits on success, a trace on
// failure.
void putPartner(Entry& e, const Dn* partner, const char* label) {
    simpleConnectionEntryType& row = e.getRowAddr()->simpleConnectionEntry;
    long binding = 0;
    if (DnToConnectionPartnerTable(partner, &row.connectionPartnerProtocol, &row.connectionPartnerName, &binding) ==
        0) {
        // The binding passes through a local and reaches the row together with the 0xe0 bits, so a
        // failed conversion leaves the partner fields unmarked.
        row.connectionNameBinding = binding;
        e.setValidAttributes(e.getValidAttributes() | 0xe0);
    } else {
        GtmForwardError(label);
    }
}

}  // namespace

void SimpleConnection7603OC::buildTrap(EntryLst& list) {
    static const char kLabel[] = "SimpleConnection7603OC: buildTrap";
    if (!attrNotifEnabled(this)) return;
    Entry* e = connEntry(list, builderLink, kLabel);
    if (e == nullptr) return;
    // Unlike a change entry, a creation entry marks all common and state fields, changed or not.
    // With the key (0x7) and the partner (0xe0) converted, the bits come to 0x7 + 0x7f18 + 0xe0 =
    // 0x7fff.
    e->setValidAttributes(e->getValidAttributes() | 0x7f18);
    simpleConnectionEntryType& row = e->getRowAddr()->simpleConnectionEntry;
    putStates(row, function.rowValues());
    int type = 0;
    common.setRowValues(type, row.label, row.icon, row.managementExtension, row.managementAddr);
    row.type = ObjectStatusTypeToSimpleConn7603Type(type);
    putPartner(*e, partner, kLabel);
    e->setNotifId(gtmCreate);
    e->setValidAttributes(e->getValidAttributes() | SetPerformanceBits(builderLink));
}

// The pointers are dropped and not released: the partner name and the connection's own name are
// still in use by the model when a creation is reported.
void SimpleConnection7603OC::restart() {
    function.restart();
    common.restart();
    partner = nullptr;
    builderLink = nullptr;
}

// One request gives at most one main entry and one list entry. A new partner and a new label share
// the main entry; a change of the underlying index alone writes just the list entry. The test
// against 0x1f covers the five low bits of the common mask.
void SimpleConnection7603AVC::buildTrap(EntryLst& list) {
    if (!attrNotifEnabled(this)) return;
    if ((mask & CONN_PARTNER_CHANGED) != 0 || (common.mask & 0x1f) != 0) buildMainEntry(list);
    if (mask & CONN_UNDERLYING_INDEX_CHANGED) buildListEntry(list);
}

void SimpleConnection7603AVC::buildMainEntry(EntryLst& list) {
    static const char kLabel[] = "SimpleConnection7603AVC: buildTrap";
    Entry* e = connEntry(list, builderLink, kLabel);
    if (e == nullptr) return;
    simpleConnectionEntryType& row = e->getRowAddr()->simpleConnectionEntry;
    int type = 1;
    common.setRowValues(type, row.label, row.icon, row.managementExtension, row.managementAddr, *e,
                        kConnCommonBits);
    // The converter is used only when the type really changed; otherwise the row gets a plain 1,
    // whatever setRowValues left in the local.
    row.type = (common.mask & COMMON_TYPE_CHANGED) == 0 ? 1 : ObjectStatusTypeToSimpleConn7603Type(type);
    if (mask & CONN_PARTNER_CHANGED) {
        if (newPartner != nullptr) {
            putPartner(*e, newPartner, kLabel);
        } else {
            // A connection that lost its partner reports an empty vertex end.
            row.connectionNameBinding = VERTEX_NAME_BINDING;
            row.connectionPartnerProtocol.vertex = 0;
            row.connectionPartnerName = nullOctetString();
            e->setValidAttributes(e->getValidAttributes() | 0xe0);
        }
    }
    e->setValidAttributes(e->getValidAttributes() | SetPerformanceBits(builderLink));
    e->setNotifId(gtmAVC);
}

// The mask has to go back to 0 along with the pointers: handlePartnerEndpoint records an old
// partner only while CONN_PARTNER_CHANGED is clear, so a bit left set would keep the next
// request's old partner out.
void SimpleConnection7603AVC::restart() {
    common.restart();
    oldPartner = nullptr;
    newPartner = nullptr;
    underlying.restart();
    mask = 0;
    builderLink = nullptr;
}

void SimpleConnection7603SC::buildTrap(EntryLst& list) {
    if (!attrNotifEnabled(this)) return;
    Entry* e = connEntry(list, builderLink, "SimpleConnection7603SC: buildTrap");
    if (e == nullptr) return;
    simpleConnectionEntryType& row = e->getRowAddr()->simpleConnectionEntry;
    // The states start from what the row holds, so one that setRowValues does not touch is written
    // back by putStates unchanged.
    Function7603Row states = {row.operationalState, row.availabilityStatus, row.alarmStatus, row.unknownStatus};
    setRowValues(states, *e, kConnFunctionBits);
    putStates(row, states);
    e->setNotifId(gtmStatus);
}

// A deletion entry carries the key and the notification id and no other fields. A key that no
// longer converts is not traced here, and the entry is still sent with the invalid binding.
void SimpleConn7603OD::buildTrap(EntryLst& list) {
    if (!attrNotifEnabled(this)) return;
    Entry* e = connEntry(list, builderLink, "SimpleConn7603OD: buildTrap", false);
    if (e != nullptr) e->setNotifId(gtmDelete);
}

// Here builderLink is released, unlike in the creation and change builders, because the destructor
// handed the name over to this one. buildTrap reads that name for the key, so it must run before
// this.
void SimpleConn7603OD::restart() {
    releaseCommonValues(common);
    function.restart();
    if (builderLink != nullptr) releaseDn(builderLink);
    builderLink = nullptr;
}
