// The graph table's trap methods.
#include "gtmcast.h"
#include "gtmconv.h"
#include "gtmtrapmethod.h"
#include "gtmtrapshared.h"

using namespace trapmethod;

namespace {

enum : attributeBitmap {
    G_TYPE = 0x4, G_LAYOUT = 0x8, G_USER_LAYOUT = 0x10, G_LOCATION = 0x20, G_BACKGROUND = 0x40, G_EXTENSION = 0x80,
    G_ADDR = 0x100, G_ICON = 0x200, G_ROOT = 0x400, G_LABEL = 0x800,
};

// The attributes of a graph, in their order. Traps never change the type
// or the layout algorithm of a graph that exists.
void SetGraphAttributes(graphEntryType& row, attributeBitmap mask, Graph7603* g, const char* place, operationType op,
                        uint32_t missing) {
    // Each attribute below follows one pattern: a set bit applies the value, a clear bit calls
    // noteMissing() with the caller's code. A string whose bit is set but whose pointer is null is
    // skipped without a note.
    if (mask & G_TYPE) {
        if (op == LOCAL_REPLACE) {
            GtmError(gtmCode(TRAP_INVALID), place);
        } else {
            int t = Graph7603TypeToObjectStatusType(static_cast<graph7603Type>(row.type));
            checkPlain(g->handleType(op, t), place);
        }
    } else {
        noteMissing(missing, place);
    }
    if (mask & G_LAYOUT) {
        if (op == LOCAL_REPLACE) {
            GtmError(gtmCode(TRAP_INVALID), place);
        } else {
            int layout = static_cast<int>(row.layoutAlgorithm);
            checkPlain(g->handleLayoutAlgorithm(op, layout), place);
        }
    } else {
        noteMissing(missing, place);
    }
    using Text = handlerReturnCode (Graph7603::*)(operationType, OctetString&);
    // The value member is a reference to the row's own pointer, so checkString() is given the
    // row's field itself and not a copy of it.
    const struct {
        attributeBitmap bit;
        OctetString*& value;
        Text handler;
    } texts[] = {
        {G_USER_LAYOUT, row.userDefinedLayout, &Graph7603::handleUserDefinedLayout},
        {G_LOCATION, row.graphLocation, &Graph7603::handleLocation},
        {G_BACKGROUND, row.backgroundMap, &Graph7603::handleBackground},
    };
    for (const auto& t : texts) {
        if ((mask & t.bit) && t.value != nullptr) checkString((g->*t.handler)(op, *t.value), t.value, place);
        else if (!(mask & t.bit)) noteMissing(missing, place);
    }
    if ((mask & G_EXTENSION) && row.managementExtension != nullptr)
        checkString(g->handleManagementExtension(op, *row.managementExtension), row.managementExtension, place);
    else if (!(mask & G_EXTENSION))
        noteMissing(missing, place);
    if ((mask & G_ADDR) && row.managementAddr != nullptr)
        checkString(g->handleManagementAddr(op, *row.managementAddr), row.managementAddr, place);
    else if (!(mask & G_ADDR))
        noteMissing(missing, place);
    // The root flag has to be applied before the GET below, which decides where a new icon or
    // label is shown.
    if (mask & G_ROOT) {
        int root = static_cast<int>(row.isRoot);
        checkPlain(g->handleIsRoot(op, root), place);
    } else {
        noteMissing(missing, place);
    }
    unsigned char quiet = (mask & TRAP_NO_PROPAGATION) ? 1 : 0;
    // A new label or icon shows first in the graphs that hold this one, or,
    // for a root graph, in its root information: the graph's own flag, as
    // the trap just left it, says which.
    int flag = FALSE_7603;
    // A graph whose flag cannot be read is treated as not being a root.
    if (g->handleIsRoot(GET, flag) != HANDLER_DONE) flag = FALSE_7603;
    bool root = flag != FALSE_7603;
    Top* self = static_cast<Top*>(g);
    // A graph this trap has just made (INITIALIZE) is held by no other yet;
    // only a root graph's own information takes the text.
    if (!quiet && (root || op != INITIALIZE)) {
        // A replaced root goes to ChangeRootIcon(), a replaced ordinary graph to
        // ChangeMemberIcon(), and a new ordinary graph to neither. A failure is forwarded, and the
        // graph's own icon and label are still set below.
        if ((mask & G_ICON) && row.icon != nullptr &&
            (root ? Trap_Method::ChangeRootIcon(self, *row.icon)
                  : Trap_Method::ChangeMemberIcon(GRAPH_NAME_BINDING, self, *row.icon)) != 0)
            GtmForwardError(place);
        if ((mask & G_LABEL) && row.label != nullptr &&
            (root ? Trap_Method::ChangeRootLabel(self, *row.label)
                  : Trap_Method::ChangeMemberLabel(GRAPH_NAME_BINDING, self, *row.label)) != 0)
            GtmForwardError(place);
    }
    if ((mask & G_ICON) && row.icon != nullptr) checkString(g->handleIcon(op, *row.icon, quiet), row.icon, place);
    else if (!(mask & G_ICON)) noteMissing(missing, place);
    if ((mask & G_LABEL) && row.label != nullptr) checkString(g->handleLabel(op, *row.label, quiet), row.label, place);
    else if (!(mask & G_LABEL)) noteMissing(missing, place);
}

// Looks the graph up by name and makes it if needed. A null name, a failed lookup or an instance
// that is not a Graph7603 all come back as 5, with g null.
int findOrCreate(graphEntryType& row, Graph7603*& g, const char* place) {
    g = nullptr;
    if (row.graphProtocol == nullptr || row.graphName == nullptr) {
        GtmError(gtmCode(TRAP_INVALID), place);
        return 5;
    }
    Top* t = nullptr;
    int rc = _rootName.createOrGetInstance(row.graphProtocol, row.graphName, t);
    if (rc == 5 || t == nullptr || (g = modelCast<Graph7603>(t)) == nullptr) {
        GtmForwardError(place);
        return 5;
    }
    return rc;
}

// Shared by create and change traps, each of which tolerates the other's case. A create for an
// existing graph is noted and applied as LOCAL_REPLACE; a change for an unknown graph makes it,
// notes that and applies INITIALIZE. Once the graph is at hand the result is 0, even if single
// attributes were reported as errors.
int change(Entry& trap, const char* place, bool create) {
    graphEntryType& row = trap.getRow().graphEntry;
    Graph7603* g = nullptr;
    int rc = findOrCreate(row, g, place);
    if (rc == 5) return currentFailure();
    // Result 2 means that the graph was made just now.
    operationType op = rc == 2 ? INITIALIZE : LOCAL_REPLACE;
    if (create && rc != 2) note(TRAP_CREATE_EXISTENT, place);
    if (!create && rc == 2) note(TRAP_NEW_ELEMENT, place);
    // The names have served the lookup and are not needed for the attributes.
    dropString(row.graphProtocol);
    dropString(row.graphName);
    SetGraphAttributes(row, trap.getValidAttributes(), g, place, op, create ? TRAP_CREATE_INCOMPLETE : TRAP_SILENT);
    return 0;
}

}  // namespace

int NewGraph(Entry& trap) { return change(trap, "NewGraph", true); }

int GraphVariableValueChange(Entry& trap) { return change(trap, "GraphVariableValueChange", false); }

// Deletes a graph by name. The mask 0xBFC tested below is every attribute bit from G_TYPE to
// G_LABEL, 0xFFC, less G_ROOT, 0x400.
int DeleteGraph(Entry& trap) {
    const char* place = "DeleteGraph";
    graphEntryType& row = trap.getRow().graphEntry;
    if (row.graphProtocol == nullptr || row.graphName == nullptr) {
        GtmError(gtmCode(TRAP_INVALID), place);
        return gtmCode(TRAP_INVALID);
    }
    // The root flag alone is not an attribute a delete ignores.
    if (trap.getValidAttributes() & 0xBFC) note(TRAP_DELETE_EXTRA, place);
    endpointProtocol7603Type p;
    // p refers to the row's protocol string, so that string must outlive deleteInstance(); it is
    // dropped only afterwards.
    p.graph = row.graphProtocol;
    int rc = _rootName.deleteInstance(GRAPH_NAME_BINDING, p, row.graphName);
    if (rc == 5) {
        GtmForwardError(place);
        return currentFailure();
    }
    // Result 4, no such graph, is noted but still counts as success.
    if (rc == 4) note(TRAP_DELETE_INEXISTENT, place);
    dropString(row.graphProtocol);
    dropString(row.graphName);
    return 0;
}
