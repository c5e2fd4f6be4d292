// The list entries of a graph's change builder: member arcs, attached arcs,
// members, the members' additional information and the additional graph
// information, one entry per changed row.
#include <new>

#include "gtmconv.h"
#include "notifutil.h"

using namespace gtmnotif;

namespace {

// Turns the list changes held by a graph's change builder into table entries. For each list whose
// mask bit is set, buildListEntries asks getDN for the changed element and its kind, has
// graphListEntry add an entry keyed by the graph, and copies in the fields the element's flags
// mark. A field counts only when its bit is among the entry's valid attributes, so value and bit
// are set together. Names are converted separately, and one that does not convert leaves its bits
// off while the entry stays in the list. Texts are passed by address, so the elements must outlast
// the use of the entries.
const char kLabel[] = "Graph7603AVC : buildTrap";

// An entry of one of the graph's list tables keyed by the graph: every
// such row starts with the graph's protocol and name.
Entry* graphListEntry(EntryLst& list, tableIds table, Dn* graph, gtmNotification kind) {
    // The entry is in the list from here on. If the graph's name does not convert, it stays there
    // with the invalid binding and without the two key bits.
    Entry* e = newEntry(list, table, kLabel);
    if (e == nullptr) return nullptr;
    graphEntryType& key = e->getRowAddr()->graphEntry;
    graphProtocol7603Type* protocol = nullptr;
    OctetString* name = nullptr;
    if (DnToIndexGraphTable(graph, &protocol, &name) == 0) {
        key.graphProtocol = protocol;
        key.graphName = name;
        addBits(*e, 0x3);
        e->setNameBinding(GRAPH_NAME_BINDING);
    } else {
        e->setNameBinding(INVALID_NAME_BINDING);
        GtmForwardError(kLabel);
    }
    e->setNotifId(kind);
    return e;
}

// The arc an element names, into the six arc fields of a member-arc or
// attached-arc row (laid out alike).
bool arcFields(Entry& e, const Dn* arc, maGraphEntryType& row) {
    if (DnToIndexArcTable(arc, &row.maAendpointProtocol, &row.maAendpointName, &row.maZendpointProtocol,
                          &row.maZendpointName, &row.maArcIndexId, &row.maNameBinding) != 0) {
        GtmForwardError(kLabel);
        return false;
    }
    // The six bits from 0x10 to 0x200, one for each field filled above. They are added together,
    // since the conversion gives all six or fails.
    addBits(e, 0x3f0);
    return true;
}

}  // namespace

// Selectors 1 to 5 follow the order of this table. The kind starts as gtmAVC and changedElement
// may alter it after looking at the old and new lists. A selector out of range and a list pair
// with no element both end in null and an internal error.
void* Graph7603AVC::getDN(int selector, gtmNotification& kind) const {
    const ObjectLstSet* lists[][2] = {{&memberArcs.oldList, &memberArcs.newList},
                                      {&attachedArcs.oldList, &attachedArcs.newList},
                                      {&members.oldList, &members.newList},
                                      {&memberAddInfo.oldList, &memberAddInfo.newList},
                                      {&graphAddInfo.oldList, &graphAddInfo.newList}};
    void* element = nullptr;
    kind = gtmAVC;
    if (selector >= 1 && selector <= 5) element = changedElement(*lists[selector - 1][0], *lists[selector - 1][1], kind);
    if (element == nullptr) GtmError(gtmCode(GTM_INTERNAL_ERROR), "Graph7603AVC : getDN");
    return element;
}

// Each block stands alone, so a missing element or entry in one does not keep the others from
// being built.
void Graph7603AVC::buildListEntries(EntryLst& list) {
    gtmNotification kind;
    if (mask & GRAPH_MEMBER_ARCS_CHANGED) {
        if (auto* el = static_cast<IndexElement*>(getDN(1, kind))) {
            if (Entry* e = graphListEntry(list, maGraphTableId, builderLink, kind)) {
                maGraphEntryType& row = e->getRowAddr()->maGraphEntry;
                // An element with only an index id and a type gives 0x3 for the key, 0x4 and 0x8,
                // together 0xf.
                if (el->flags & INDEX_ID) { row.maIndexId = el->indexId; addBits(*e, 0x4); }
                // Performance bits are taken from the arc and added only when its name converted.
                if ((el->flags & INDEX_DN) && arcFields(*e, el->dn, row)) addBits(*e, SetPerformanceBits(el->dn));
                if (el->flags & INDEX_TYPE) { row.maType = el->type; addBits(*e, 0x8); }
                // The row points at the label inside the element; nothing is copied.
                if (el->flags & INDEX_LABEL) { row.maLabel = &el->label; addBits(*e, 0x400); }
                if (el->flags & INDEX_ICON) { row.maIcon = &el->icon; addBits(*e, 0x800); }
            }
        }
    }
    if (mask & GRAPH_ATTACHED_ARCS_CHANGED) {
        if (auto* el = static_cast<IndexElement*>(getDN(2, kind))) {
            if (Entry* e = graphListEntry(list, aaGraphTableId, builderLink, kind)) {
                aaGraphEntryType& row = e->getRowAddr()->aaGraphEntry;
                // For attached arcs the index id is filled in and marked without looking at
                // INDEX_ID. These rows also carry no label, icon or performance bits.
                row.aaIndexId = el->indexId;
                addBits(*e, 0x4);
                // The attached-arc row lays its arc fields out as the
                // member-arc row does.
                if (el->flags & INDEX_DN) arcFields(*e, el->dn, e->getRowAddr()->maGraphEntry);
                if (el->flags & INDEX_TYPE) { row.aaType = el->type; addBits(*e, 0x8); }
            }
        }
    }
    if (mask & GRAPH_MEMBERS_CHANGED) {
        if (auto* el = static_cast<IndexElement*>(getDN(3, kind))) {
            if (Entry* e = graphListEntry(list, membersTableId, builderLink, kind)) {
                membersEntryType& row = e->getRowAddr()->membersEntry;
                if (el->flags & INDEX_ID) { row.memberIndexId = el->indexId; addBits(*e, 0x4); }
                if (el->flags & INDEX_DN) {
                    // The three component fields share the bits 0x70. If the conversion fails they
                    // stay unmarked, but the entry keeps the binding set from the graph's name.
                    if (DnToComponentMembersTable(el->dn, &row.memberComponentProtocol, &row.memberComponentName,
                                                  &row.memberNameBinding) == 0)
                        addBits(*e, 0x70 | SetPerformanceBits(el->dn));
                    else
                        GtmForwardError(kLabel);
                }
                if (el->flags & INDEX_TYPE) { row.memberType = el->type; addBits(*e, 0x8); }
                if (el->flags & INDEX_LABEL) { row.memberLabel = &el->label; addBits(*e, 0x80); }
                if (el->flags & INDEX_ICON) { row.memberIcon = &el->icon; addBits(*e, 0x100); }
            }
        }
    }
    if (mask & GRAPH_MEMBER_ADDINFO_CHANGED) {
        if (auto* el = static_cast<IndexElement*>(getDN(4, kind))) {
            if (Entry* e = graphListEntry(list, addMembersTableId, builderLink, kind)) {
                addMembersEntryType& row = e->getRowAddr()->addMembersEntry;
                if (el->flags & INDEX_ID) { row.aMemberIndexId = el->indexId; addBits(*e, 0x4); }
                if (el->flags & INDEX_DN) {
                    if (DnToComponentMembersTable(el->dn, &row.aMemberComponentProtocol,
                                                  &row.aMemberComponentName, &row.aMemberNameBinding) == 0) {
                        // The component fields sit at 0x700 in this table, because 0x10 to 0x80
                        // belong to the coordinates and grid values below.
                        addBits(*e, 0x700);
                    } else {
                        // Unlike the members table above, a component name that does not convert
                        // makes the whole row's binding invalid.
                        e->setNameBinding(INVALID_NAME_BINDING);
                        GtmForwardError(kLabel);
                    }
                }
                if (el->flags & INDEX_TYPE) { row.aMemberType = el->type; addBits(*e, 0x8); }
                // Each coordinate has its own flag, so a change of one alone does not mark the
                // other.
                if (el->flags & INDEX_X) { row.xCoordinate = el->xCoordinate; addBits(*e, 0x10); }
                if (el->flags & INDEX_Y) { row.yCoordinate = el->yCoordinate; addBits(*e, 0x20); }
                if (el->flags & INDEX_X_GRID) { row.xGrid = el->xGrid; addBits(*e, 0x40); }
                if (el->flags & INDEX_Y_GRID) { row.yGrid = el->yGrid; addBits(*e, 0x80); }
            }
        }
    }
    if (mask & GRAPH_ADDINFO_CHANGED) {
        if (auto* el = static_cast<AddInfoElement*>(getDN(5, kind))) {
            if (Entry* e = graphListEntry(list, addGraphTableId, builderLink, kind)) {
                addGraphEntryType& row = e->getRowAddr()->addGraphEntry;
                // The index id is always sent for these rows; the remaining fields depend on their
                // flags.
                row.addGraphIndexId = el->indexId;
                addBits(*e, 0x4);
                if (el->flags & ADDINFO_TYPE) { row.addGraphType = el->type; addBits(*e, 0x8); }
                if (el->flags & ADDINFO_ROOT_INDEX) { row.graphRootIndexId = el->rootIndexId; addBits(*e, 0x10); }
                if (el->flags & ADDINFO_DESCRIPTION) { row.graphDesc1 = &el->description; addBits(*e, 0x20); }
                if (el->flags & ADDINFO_DESCR_X) { row.graphDescrX = el->descrX; addBits(*e, 0x40); }
                if (el->flags & ADDINFO_DESCR_Y) { row.graphDescrY = el->descrY; addBits(*e, 0x80); }
                if (el->flags & ADDINFO_ROOT_LABEL) { row.rootGraphLabel = &el->rootLabel; addBits(*e, 0x400); }
                if (el->flags & ADDINFO_ROOT_ICON) { row.rootGraphIcon = &el->rootIcon; addBits(*e, 0x800); }
                if (el->flags & ADDINFO_ROOT_DN) {
                    // A flagged but null root name is itself a value: both fields get the null
                    // string and are marked valid, so a reader can tell "no root" from "root not
                    // given". With a description as well, the bits are 0x3, 0x4, 0x20 and 0x300,
                    // together 0x327.
                    if (el->rootDn == nullptr) {
                        row.graphRootProtocol = nullOctetString();
                        row.graphRootName = nullOctetString();
                        addBits(*e, 0x300);
                    } else if (DnToIndexGraphTable(el->rootDn, &row.graphRootProtocol, &row.graphRootName) == 0) {
                        addBits(*e, 0x300);
                    } else {
                        // The two root fields stay unmarked here, and the rest of the row is still
                        // sent.
                        GtmForwardError(kLabel);
                    }
                }
            }
        }
    }
}
