// The arc's builders: its creation, attribute change, state change and
// deletion entries of the arc table.
#include "gtmconv.h"
#include "gtmnotif.h"
#include "notifutil.h"

namespace {

// Turns an arc's builders into entries of the arc table. Each buildTrap shown first asks
// attrNotifEnabled, then has arcEntry append an entry keyed from builderLink, fills the columns
// its notification carries and ORs their bits into the valid attributes. The bits are added, not
// assigned, because arcEntry may already have set those of the key. The restart methods ready a
// builder for reuse: creation and change builders just forget the names they point to, while the
// deletion builder releases its own.
constexpr CommonRowBits kArcCommonBits = {0x20, 0x40, 0x800, 0x200, 0x400};
constexpr FunctionRowBits kArcFunctionBits = {0x1000, 0x4000, 0x8000, 0x2000};

// A new entry of the arc table keyed by the builder's arc, appended even
// when the key does not convert (then with binding 12).
Entry* arcEntry(EntryLst& list, Dn* dn, const char* label) {
    Entry* e = gtmnotif::newEntry(list, arcTableId, label);
    if (e == nullptr) return nullptr;
    arcEntryType& row = e->getRowAddr()->arcEntry;
    long index = 0;
    long binding = INVALID_NAME_BINDING;
    if (DnToIndexArcTable(dn, &row.aEndpointProtocol, &row.aEndpointName, &row.zEndpointProtocol,
                          &row.zEndpointName, &index, &binding) == 0) {
        // The five bits of 0x1f match the four endpoint columns and the index id, and are added
        // only when the key converted. After a failure the entry stays in the list without them.
        row.arcIndexId = index;
        e->setValidAttributes(e->getValidAttributes() | 0x1f);
        e->setNameBinding(static_cast<nameBinding7603Type>(binding));
    } else {
        e->setNameBinding(INVALID_NAME_BINDING);
        GtmForwardError(label);
    }
    return e;
}

// The index id of a details connection: -1 for none, and -1 traced for a
// name that is neither a connection nor an arc. Its bit is set in every
// case.
long detailsIndex(const Dn* dn, const char* label) {
    long index = -1;
    if (DnToIndexId(dn, &index) != 0) GtmForwardError(label);
    return index;
}

}  // namespace

void Arc7603OC::buildTrap(EntryLst& list) {
    static const char kLabel[] = "Arc7603OC: buildTrap";
    if (!attrNotifEnabled(this)) return;
    Entry* e = arcEntry(list, builderLink, kLabel);
    if (e == nullptr) return;
    // 0xfe60 is kArcCommonBits (together 0xe60) plus kArcFunctionBits (together 0xf000), and 0x180
    // is the pair of details bits 0x80 and 0x100. A creation entry reports all these columns, so a
    // bit changed in either table must change here too.
    e->setValidAttributes(e->getValidAttributes() | 0xfe60 | 0x180);
    arcEntryType& row = e->getRowAddr()->arcEntry;
    putStates(row, function.rowValues());
    int type = 0;
    common.setRowValues(type, row.label, row.icon, row.managementExtension, row.managementAddr);
    row.type = ObjectStatusTypeToArc7603Type(type);
    row.aDetailsIndexId = detailsIndex(details.aDetails, kLabel);
    row.zDetailsIndexId = detailsIndex(details.zDetails, kLabel);
    e->setNotifId(gtmCreate);
    e->setValidAttributes(e->getValidAttributes() | SetPerformanceBits(builderLink));
}

void Arc7603OC::restart() {
    function.restart();
    common.restart();
    details = ArcDetailsValues();
    builderLink = nullptr;
}

void Arc7603AVC::buildTrap(EntryLst& list) {
    if (!attrNotifEnabled(this)) return;
    // Only the five low bits of the common mask count here, so a higher bit alone makes no main
    // entry. A component index change is handled separately, and one builder can yield both kinds.
    if ((detailsMask & (ARC_ADETAILS_CHANGED | ARC_ZDETAILS_CHANGED)) != 0 || (common.mask & 0x1f) != 0)
        buildMainEntry(list);
    if (mask & ARC_COMPONENT_INDEX_CHANGED) buildListEntry(list);
}

void Arc7603AVC::buildMainEntry(EntryLst& list) {
    static const char kLabel[] = "Arc7603AVC: buildTrap";
    Entry* e = arcEntry(list, builderLink, kLabel);
    if (e == nullptr) return;
    arcEntryType& row = e->getRowAddr()->arcEntry;
    int type = 1;
    common.setRowValues(type, row.label, row.icon, row.managementExtension, row.managementAddr, *e, kArcCommonBits);
    row.type = (common.mask & COMMON_TYPE_CHANGED) == 0 ? 1 : ObjectStatusTypeToArc7603Type(type);
    // Read only after setRowValues has stored the common bits in the entry: a copy taken earlier
    // would wipe them when valid is written back below.
    attributeBitmap valid = e->getValidAttributes();
    if (detailsMask & ARC_ADETAILS_CHANGED) {
        row.aDetailsIndexId = detailsIndex(newDetails.aDetails, kLabel);
        valid |= 0x80;
    }
    if (detailsMask & ARC_ZDETAILS_CHANGED) {
        row.zDetailsIndexId = detailsIndex(newDetails.zDetails, kLabel);
        valid |= 0x100;
    }
    e->setValidAttributes(valid | SetPerformanceBits(builderLink));
    e->setNotifId(gtmAVC);
}

void Arc7603AVC::restart() {
    common.restart();
    // The details names belong to the arcs and connections they name.
    oldDetails = ArcDetailsValues();
    newDetails = ArcDetailsValues();
    detailsMask = 0;
    components.restart();
    mask = 0;
    builderLink = nullptr;
}

void Arc7603SC::buildTrap(EntryLst& list) {
    if (!attrNotifEnabled(this)) return;
    Entry* e = arcEntry(list, builderLink, "Arc7603SC: buildTrap");
    if (e == nullptr) return;
    arcEntryType& row = e->getRowAddr()->arcEntry;
    // Seeded from the row because putStates is handed all four states: setRowValues replaces the
    // changed ones, and the rest go back as they were.
    Function7603Row states = {row.operationalState, row.availabilityStatus, row.alarmStatus, row.unknownStatus};
    setRowValues(states, *e, kArcFunctionBits);
    putStates(row, states);
    e->setNotifId(gtmStatus);
}

void Arc7603OD::buildTrap(EntryLst& list) {
    static const char kLabel[] = "Arc7603OD: buildTrap";
    if (!attrNotifEnabled(this)) return;
    Entry* e = arcEntry(list, builderLink, kLabel);
    if (e == nullptr) return;
    arcEntryType& row = e->getRowAddr()->arcEntry;
    row.aDetailsIndexId = detailsIndex(details.aDetails, kLabel);
    row.zDetailsIndexId = detailsIndex(details.zDetails, kLabel);
    e->setValidAttributes(e->getValidAttributes() | 0x180);
    e->setNotifId(gtmDelete);
}

void Arc7603OD::restart() {
    // This builder owns its texts and names, so they are released, not just forgotten. Each
    // pointer is reset afterwards, which keeps a second restart from releasing it again.
    releaseCommonValues(common);
    function.restart();
    if (details.aDetails != nullptr) releaseDn(details.aDetails);
    if (details.zDetails != nullptr) releaseDn(details.zDetails);
    details = ArcDetailsValues();
    if (builderLink != nullptr) releaseDn(builderLink);
    builderLink = nullptr;
}
