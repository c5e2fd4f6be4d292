// The additional-graph table's trap methods: a row is presentation data of
// one graph, numbered within it, kept in the graph's additional-graph list.
#include <new>

#include "gtmcast.h"
#include "gtmtrapmethod.h"
#include "gtmtrapshared.h"

using namespace trapmethod;

namespace {

// Turns one trap row into a flagged AddInfoElement and hands it to the graph's handler to be
// added, replaced or removed. Create and change share one path: find or make the graph, build the
// element from the attributes that the trap's mask marks as valid, then apply it. Delete only
// looks the graph up and passes an element that carries the index alone. The flags tell which
// fields of the element hold a value, so a field and its flag are set together. A find-or-make
// function reports failure as 5, and the error code then comes from currentFailure().
enum : attributeBitmap {
    AG_TYPE = 0x8, AG_ROOT_INDEX = 0x10, AG_DESCRIPTION = 0x20, AG_DESCR_X = 0x40, AG_DESCR_Y = 0x80,
    AG_ROOT_PROTOCOL = 0x100, AG_ROOT_NAME = 0x200, AG_ROOT_LABEL = 0x400, AG_ROOT_ICON = 0x800,
    AG_ROOT_NAMED = AG_ROOT_PROTOCOL | AG_ROOT_NAME,
};

// The row's string is dereferenced unchecked, so callers test it for null first. Its text must be
// copied before the string is released.
void moveText(OctetString*& row, OctetString& into) {
    into.copy(*row);
    row->restart();
    dropString(row);
}

// The element of a create (notes for what it lacks) or a change (the trap's
// attributes only); null after a failure, whose code is in result.
AddInfoElement* buildElement(addGraphEntryType& row, attributeBitmap mask, Graph7603* g, bool create,
                             const char* place, int& result) {
    // A change may carry just some of the attributes, so what it lacks is passed on as
    // TRAP_SILENT.
    uint32_t missing = create ? TRAP_CREATE_INCOMPLETE : TRAP_SILENT;
    auto* el = new (std::nothrow) AddInfoElement;
    if (el == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), place);
        result = gtmCode(GTM_MEMORY_ERROR);
        return nullptr;
    }
    el->indexId = static_cast<int32_t>(row.addGraphIndexId);
    el->flags = ADDINFO_INDEX;
    if (mask & AG_TYPE) {
        el->type = static_cast<int>(row.addGraphType);
        el->flags |= ADDINFO_TYPE;
    } else {
        noteMissing(missing, place);
    }
    // The index wins when the mask holds both an index and a name: with 0x310 the protocol and
    // name are not looked at. An index for which no member DN is found is kept without one.
    if (mask & AG_ROOT_INDEX) {
        el->rootIndexId = static_cast<int32_t>(row.graphRootIndexId);
        el->flags |= ADDINFO_ROOT_INDEX;
        if (Dn* dn = Trap_Method::GetMemberDnByIndex(g, el->rootIndexId)) {
            el->rootDn = dn;
            el->flags |= ADDINFO_ROOT_DN;
        }
    } else if ((mask & AG_ROOT_NAMED) == AG_ROOT_NAMED && row.graphRootProtocol != nullptr &&
               row.graphRootName != nullptr) {
        // If no graph has this name, the element stays without a root DN, with no note and no
        // failure.
        Top* t = graphNamed(row.graphRootProtocol, row.graphRootName);
        if (t != nullptr) {
            el->rootDn = _rootName.GetDN(GRAPH_NAME_BINDING, t);
            if (el->rootDn == nullptr) {
                GtmError(gtmCode(GTM_INTERNAL_ERROR), place);
                // The element is still filled and returned, so a non-null return can come with a
                // non-zero result.
                result = gtmCode(GTM_INTERNAL_ERROR);
            } else {
                el->flags |= ADDINFO_ROOT_DN;
            }
        }
    } else {
        noteMissing(missing, place);
    }
    if ((mask & AG_DESCRIPTION) && row.graphDesc1 != nullptr) {
        moveText(row.graphDesc1, el->description);
        el->flags |= ADDINFO_DESCRIPTION;
    } else if (!(mask & AG_DESCRIPTION)) {
        noteMissing(missing, place);
    }
    // Each pair ties a mask bit to its field. With 0x40 but not 0x80, descrX is set and flagged
    // while descrY goes to noteMissing.
    for (auto f : {std::make_pair(AG_DESCR_X, &AddInfoElement::descrX), std::make_pair(AG_DESCR_Y, &AddInfoElement::descrY)}) {
        if (!(mask & f.first)) {
            noteMissing(missing, place);
            continue;
        }
        el->*f.second = static_cast<int>(f.first == AG_DESCR_X ? row.graphDescrX : row.graphDescrY);
        el->flags |= f.first == AG_DESCR_X ? ADDINFO_DESCR_X : ADDINFO_DESCR_Y;
    }
    // Only a root graph's rows take root texts; another's leave them in
    // the row, to go with it.
    int root = FALSE_7603;
    if (g->handleIsRoot(GET, root) != HANDLER_DONE || root != TRUE_7603) return el;
    Top* self = static_cast<Top*>(g);
    if ((mask & AG_ROOT_LABEL) && row.rootGraphLabel != nullptr) {
        moveText(row.rootGraphLabel, el->rootLabel);
        el->flags |= ADDINFO_ROOT_LABEL;
    } else {
        // When the trap brings no label, the graph's present one is read, for a change as well as
        // for a create. A failed read leaves the flag unset and its code in result, which a failed
        // icon read below overwrites.
        int rc = Trap_Method::GetLabel(GRAPH_NAME_BINDING, self, el->rootLabel);
        if (rc == 0) el->flags |= ADDINFO_ROOT_LABEL;
        else result = rc;
    }
    if ((mask & AG_ROOT_ICON) && row.rootGraphIcon != nullptr) {
        moveText(row.rootGraphIcon, el->rootIcon);
        el->flags |= ADDINFO_ROOT_ICON;
    } else {
        int rc = Trap_Method::GetIcon(GRAPH_NAME_BINDING, self, el->rootIcon);
        if (rc == 0) el->flags |= ADDINFO_ROOT_ICON;
        else result = rc;
    }
    return el;
}

// Callers give el up here: neither of them uses or deletes it afterwards.
int apply(Graph7603* g, operationType op, AddInfoElement* el, const char* place) {
    return applyElement(el, [&](ObjectLstSet& one) { return g->handleGraphAddInfo(op, one); }, checkAddInfoList,
                        place);
}

int change(Entry& trap, bool create, const char* place) {
    addGraphEntryType& row = trap.getRow().addGraphEntry;
    Top* t = nullptr;
    if (FindOrCreateFatherGraph(row, t) == 5) return currentFailure();
    Graph7603* g = modelCast<Graph7603>(t);
    int result = 0;
    AddInfoElement* el = buildElement(row, trap.getValidAttributes(), g, create, place, result);
    if (el == nullptr) return result;
    int rc = apply(g, create ? LOCAL_ADD : LOCAL_REPLACE, el, place);
    // A failure from applying comes first. Otherwise a code left by buildElement is returned, even
    // though the element went to the handler.
    return rc != 0 ? rc : result;
}

}  // namespace

int FindOrCreateFatherGraph(addGraphEntryType& row, Top*& graph) {
    return findOrCreateGraph(row.addGraphProtocol, row.addGraphName, graph, "FindOrCreateFatherGraph");
}

int NewAddGraph(Entry& trap) { return change(trap, true, "NewAddGraph"); }

int AddGraphVariableValueChange(Entry& trap) { return change(trap, false, "AddGraphVariableValueChange"); }

int DeleteAddGraph(Entry& trap) {
    const char* place = "DeleteAddGraph";
    addGraphEntryType& row = trap.getRow().addGraphEntry;
    // Extra attributes are only noted; the row is removed all the same.
    if (trap.getValidAttributes() & (AG_TYPE | AG_ROOT_INDEX | AG_DESCRIPTION | AG_DESCR_X | AG_DESCR_Y))
        note(TRAP_DELETE_EXTRA, place);
    int result = 0;
    Top* t = graphNamed(row.addGraphProtocol, row.addGraphName);
    Graph7603* g = t != nullptr ? modelCast<Graph7603>(t) : nullptr;
    // An unknown graph is noted and the result stays 0, so deleting a row of a graph that is not
    // there succeeds.
    if (g == nullptr) {
        note(TRAP_DELETE_INEXISTENT, place);
    } else {
        auto* key = new (std::nothrow) AddInfoElement;
        if (key == nullptr) {
            GtmError(gtmCode(GTM_MEMORY_ERROR), place);
            result = gtmCode(GTM_MEMORY_ERROR);
        } else {
            key->indexId = static_cast<int32_t>(row.addGraphIndexId);
            key->flags = ADDINFO_INDEX;
            result = apply(g, LOCAL_REMOVE, key, place);
        }
    }
    dropString(row.addGraphProtocol);
    dropString(row.addGraphName);
    return result;
}
