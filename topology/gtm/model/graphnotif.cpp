// The graph's builders: its creation, attribute change and deletion entries
// of the graph table.
#include "gtmconv.h"
#include "gtmnotif.h"
#include "notifutil.h"

namespace {

// Builds the graph table's entries for a graph's creation, change and deletion, and resets the
// three builders afterwards. Each buildTrap does nothing when notification is off; otherwise
// graphEntry appends a row keyed by builderLink and the builder adds what it holds. The change
// builder makes a main entry only for changed attributes and then goes on to its list entries. The
// builders differ in what they own, and each restart must match that: creation frees no layout
// texts, change frees replaced ones, and deletion frees all three and releases its name.
constexpr CommonRowBits kGraphCommonBits = {0x4, 0x800, 0x200, 0x80, 0x100};

// A new entry of the graph table keyed by the builder's graph, appended
// even when the key does not convert (then with binding 12).
Entry* graphEntry(EntryLst& list, Dn* dn, const char* label) {
    Entry* e = gtmnotif::newEntry(list, graphTableId, label);
    if (e == nullptr) return nullptr;
    graphEntryType& row = e->getRowAddr()->graphEntry;
    graphProtocol7603Type* protocol = nullptr;
    OctetString* name = nullptr;
    if (DnToIndexGraphTable(dn, &protocol, &name) == 0) {
        row.graphProtocol = protocol;
        row.graphName = name;
        e->setValidAttributes(e->getValidAttributes() | 0x3);
        e->setNameBinding(GRAPH_NAME_BINDING);
    } else {
        e->setNameBinding(INVALID_NAME_BINDING);
        GtmForwardError(label);
    }
    return e;
}

// The values are reset after the deletes so that a second call finds no stale pointers.
void freeGraphTexts(Graph7603Values& v) {
    delete v.userDefinedLayout;
    delete v.graphLocation;
    delete v.backgroundMap;
    v = Graph7603Values();
}

}  // namespace

void Graph7603OC::buildTrap(EntryLst& list) {
    if (!attrNotifEnabled(this)) return;
    Entry* e = graphEntry(list, builderLink, "Graph7603OC: buildTrap");
    if (e == nullptr) return;
    // A creation fills all ten attributes, the bits 0x4 to 0x800; with the key's 0x3 that makes
    // 0xfff.
    e->setValidAttributes(e->getValidAttributes() | 0xffc);
    graphEntryType& row = e->getRowAddr()->graphEntry;
    int type = 0;
    common.setRowValues(type, row.label, row.icon, row.managementExtension, row.managementAddr);
    row.type = ObjectStatusTypeToGraph7603Type(type);
    row.layoutAlgorithm = values.layoutAlgorithm;
    row.userDefinedLayout = values.userDefinedLayout;
    row.graphLocation = values.graphLocation;
    row.backgroundMap = values.backgroundMap;
    row.isRoot = values.isRoot;
    e->setNotifId(gtmCreate);
    e->setValidAttributes(e->getValidAttributes() | SetPerformanceBits(builderLink));
}

void Graph7603OC::restart() {
    common.restart();
    // The texts are only dropped, not deleted, because layoutText stored the addresses of the
    // graph's own strings.
    values = Graph7603Values();
    builderLink = nullptr;
}

void Graph7603AVC::buildTrap(EntryLst& list) {
    if (!attrNotifEnabled(this)) return;
    buildMainEntry(list);
    buildListEntries(list);
}

void Graph7603AVC::buildMainEntry(EntryLst& list) {
    // With none of these bits set there is no main entry; buildTrap still builds the list entries.
    if ((mask & 0x40f) == 0 && (common.mask & 0x1f) == 0) return;
    Entry* e = graphEntry(list, builderLink, "Graph7603AVC : buildTrap");
    if (e == nullptr) return;
    graphEntryType& row = e->getRowAddr()->graphEntry;
    int type = 1;
    common.setRowValues(type, row.label, row.icon, row.managementExtension, row.managementAddr, *e,
                        kGraphCommonBits);
    // When no type change was recorded and type still has its starting 1, that 1 goes in as it is.
    // Otherwise the type is converted.
    row.type = type == 1 && (common.mask & COMMON_TYPE_CHANGED) == 0 ? 1 : ObjectStatusTypeToGraph7603Type(type);
    attributeBitmap valid = e->getValidAttributes();
    if (mask & GRAPH_LAYOUT_CHANGED) { row.layoutAlgorithm = newValues.layoutAlgorithm; valid |= 0x8; }
    if (mask & GRAPH_USER_LAYOUT_CHANGED) { row.userDefinedLayout = newValues.userDefinedLayout; valid |= 0x10; }
    if (mask & GRAPH_LOCATION_CHANGED) { row.graphLocation = newValues.graphLocation; valid |= 0x20; }
    if (mask & GRAPH_BACKGROUND_CHANGED) { row.backgroundMap = newValues.backgroundMap; valid |= 0x40; }
    // If isRoot alone changed and the key converted, the bits are 0x3 and 0x400, so 0x403 before
    // the performance bits.
    if (mask & GRAPH_ISROOT_CHANGED) { row.isRoot = newValues.isRoot; valid |= 0x400; }
    valid |= SetPerformanceBits(builderLink);
    if (common.mask & COMMON_PROPAGATED) valid |= 0x2000000;
    e->setValidAttributes(valid);
    e->setNotifId(gtmAVC);
}

void Graph7603AVC::restart() {
    common.restart();
    // Only the replaced texts were handed over; the new ones are the graph's.
    if (mask & GRAPH_LOCATION_CHANGED) delete oldValues.graphLocation;
    if (mask & GRAPH_USER_LAYOUT_CHANGED) delete oldValues.userDefinedLayout;
    if (mask & GRAPH_BACKGROUND_CHANGED) delete oldValues.backgroundMap;
    // This must follow the deletes above, which need the old pointers, and the mask that guides
    // them is cleared last.
    oldValues = Graph7603Values();
    newValues = Graph7603Values();
    memberAddInfo.restart();
    members.restart();
    attachedArcs.restart();
    memberArcs.restart();
    graphAddInfo.restart();
    mask = 0;
    builderLink = nullptr;
}

// A deletion carries only the key and its kind; no other attribute is marked valid.
void Graph7603OD::buildTrap(EntryLst& list) {
    if (!attrNotifEnabled(this)) return;
    Entry* e = graphEntry(list, builderLink, "Graph7603OD : buildTrap");
    if (e != nullptr) e->setNotifId(gtmDelete);
}

void Graph7603OD::restart() {
    releaseCommonValues(common);
    freeGraphTexts(values);
    // This builder gives its name back through releaseDn, while the other two restarts only set
    // the link to null.
    if (builderLink != nullptr) releaseDn(builderLink);
    builderLink = nullptr;
}
